// The screen-height notification and its fixed order of listeners.
#include "canvas/screen_height.h"

#include <array>
#include <utility>

#include "canvas/draw_effects.h"
#include "canvas/font.h"
#include "canvas/grid.h"

namespace tolvane {

namespace {

std::array<Screen_Height_Listener, 3>& Slots() {
    static std::array<Screen_Height_Listener, 3> slots;
    return slots;
}

void Call(Screen_Height_Slot slot, int height) {
    if (auto& listener = Slots()[static_cast<int>(slot)]) listener(height);
}

}  // namespace

void Set_Screen_Height(int height) {
    Set_Font_Screen_Height(height);
    Set_Grid_Screen_Height(height);
    Call(Screen_Height_Slot::Tutorial, height);
    // The storm graphics are rebuilt here, before the drawing helpers learn the new height,
    // so they are made with the height those helpers held before.
    Call(Screen_Height_Slot::Storms, height);
    Set_Drawing_Screen_Height(height);
    Call(Screen_Height_Slot::Messages, height);
}

Screen_Height_Listener Join_Screen_Height(Screen_Height_Slot slot, Screen_Height_Listener listener) {
    return std::exchange(Slots()[static_cast<int>(slot)], std::move(listener));
}

}  // namespace tolvane
