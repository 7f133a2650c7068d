// The window-system settings the program needs: the activity state values and the screen saver.
#pragma once

namespace tolvane {

// Activity event states, as bit values. Only keyboard focus is tested by the program.
inline constexpr int APPMOUSEFOCUS = 1;
inline constexpr int APPINPUTFOCUS = 2;
inline constexpr int APPACTIVE = 4;

// Lets the desktop's screen saver start (or not) while the window is open.
void set_allow_screensaver(bool allow);

}  // namespace tolvane
