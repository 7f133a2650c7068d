// The game clock: game time in days.
#include "base/gametime.h"

namespace tolvane {

int Game_Time::Get_Day() const { return static_cast<int>(days); }

}  // namespace tolvane
