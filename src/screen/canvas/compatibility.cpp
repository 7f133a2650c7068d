// The window-system settings the program needs, on SDL2.
#include "canvas/compatibility.h"

#include <SDL.h>

namespace tolvane {

void set_allow_screensaver(bool allow) {
    if (allow) {
        SDL_EnableScreenSaver();
    } else {
        SDL_DisableScreenSaver();
    }
}

}  // namespace tolvane
