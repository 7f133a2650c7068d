// The installed program's outermost layer: output capture and the crash log.
#pragma once

namespace tolvane {

// Runs the game with everything it prints captured; appends the capture to the crash log
// when the run fails. Returns the process exit status.
int Installed_Main(int argc, char** argv);

}  // namespace tolvane
