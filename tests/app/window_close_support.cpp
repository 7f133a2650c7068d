// Kept apart from the tests: the X headers define macros (None, Status, True) that clash
// with other code.
#include "app/window_close_support.h"

#include <X11/Xlib.h>

#include <exception>

namespace tolvane::testing {

bool Send_Window_Close(const std::string& window) {
    unsigned long id = 0;
    try {
        id = std::stoul(window);
    } catch (const std::exception&) {
        return false;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = id;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(display, id, False, NoEventMask, &event) != 0;
    XFlush(display);
    XCloseDisplay(display);
    return sent;
}

}  // namespace tolvane::testing
