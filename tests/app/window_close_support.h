// Closing a window as a window manager does, for the window tests: there is no window manager
// under Xvfb to send the request when asked (wmctrl needs one).
#pragma once

#include <string>

namespace tolvane::testing {

// Sends `window` (an X window id in decimal) the WM_DELETE_WINDOW message of the
// WM_PROTOCOLS; false when the display cannot be reached or the id is not a number.
bool Send_Window_Close(const std::string& window);

}  // namespace tolvane::testing
