# Whole-program tests: the app tests start build/tolvane as a child process, so it must be
# built (with its data directory) before they run.
if(TARGET test_app)
  add_dependencies(test_app tolvane)
  if(TARGET tolvane_data)
    add_dependencies(test_app tolvane_data)
  endif()
endif()
