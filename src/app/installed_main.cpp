// Placeholder entry until the command line and crash log land.
#include "app/installed_main.h"

namespace tolvane {

int Installed_Main(int, char**) { return 0; }

}  // namespace tolvane
