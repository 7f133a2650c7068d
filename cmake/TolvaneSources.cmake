# Which source file belongs to which layer.
#
# The core (tolvane_core) links no SDL: everything under src/game, src/world, src/random,
# src/seasons, src/tutorial and src/review, plus the SDL-free modules of src/app listed in
# TOLVANE_APP_CORE. The screen layer (tolvane_screen) is the rest of src/app, all of
# src/screen, and every file in a core directory whose name matches TOLVANE_SCREEN_NAMES:
# the drawing halves of core modules end in "_draw", and a few modules are screens as a whole.
set(TOLVANE_APP_CORE primitives game_types version config)
set(TOLVANE_SCREEN_NAMES "_draw$|_screen$|^game$|^save_menu$|^review$")

function(tolvane_collect_sources core_var screen_var)
  file(GLOB_RECURSE all CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*.cpp)
  set(core "")
  set(screen "")
  foreach(f ${all})
    get_filename_component(stem ${f} NAME_WE)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/src ${f})
    string(REGEX MATCH "^[^/]+" dir ${rel})
    if(rel STREQUAL "app/main.cpp")
      continue()
    elseif(dir STREQUAL "screen")
      list(APPEND screen ${f})
    elseif(dir STREQUAL "app")
      if(stem IN_LIST TOLVANE_APP_CORE)
        list(APPEND core ${f})
      else()
        list(APPEND screen ${f})
      endif()
    elseif(stem MATCHES "${TOLVANE_SCREEN_NAMES}")
      list(APPEND screen ${f})
    else()
      list(APPEND core ${f})
    endif()
  endforeach()
  set(${core_var} ${core} PARENT_SCOPE)
  set(${screen_var} ${screen} PARENT_SCOPE)
endfunction()
