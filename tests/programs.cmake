# Whole-program tests: the app tests start build/tolvane as a child process, so it must be
# built (with its data directory) before they run.
if(TARGET test_app)
  add_dependencies(test_app tolvane)
  if(TARGET tolvane_data)
    add_dependencies(test_app tolvane_data)
  endif()
endif()

# The window tests close windows as a window manager does, through the X library.
if(TARGET test_app)
  find_package(X11 REQUIRED)
  target_sources(test_app PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/app/window_close_support.cpp)
  target_link_libraries(test_app PRIVATE X11::X11)
endif()

# The metainfo's releases made from the changelog, and the metainfo and the menu entry under
# the strictest checks of their validators.
add_test(NAME metainfo_from_changelog
         COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR} -DWORK=${CMAKE_CURRENT_BINARY_DIR}/metainfo_test
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/dist/metainfo_test.cmake)
find_program(TOLVANE_APPSTREAMCLI appstreamcli)
find_program(TOLVANE_DESKTOP_FILE_VALIDATE desktop-file-validate)
if(TOLVANE_APPSTREAMCLI AND TOLVANE_DESKTOP_FILE_VALIDATE)
  add_test(NAME metainfo_and_menu_entry_validate
           COMMAND ${CMAKE_SOURCE_DIR}/scripts/check-metadata ${CMAKE_BINARY_DIR}/org.example.tolvane.metainfo.xml
                   ${CMAKE_SOURCE_DIR}/dist/tolvane.desktop)
endif()
