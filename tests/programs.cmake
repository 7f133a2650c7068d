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
