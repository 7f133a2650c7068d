// The one screen-height notification: every module whose drawing depends on the height of
// the usable window area learns a new height through it.
#pragma once

#include <functional>
#include <string>

namespace tolvane {

// Tells every listener the new height, in this order: fonts, the map grid, the tutorial,
// the storm season, the drawing helpers, the messages. Called by the program entry once
// right after the window opens and by `resurface` every time it runs.
void Set_Screen_Height(int height);

// The fixed places in the notification order where modules outside the screen basics join.
// Fonts and the grid come before Tutorial; the drawing helpers come between Storms and
// Messages.
enum class Screen_Height_Slot : int { Tutorial, Storms, Messages };

// Connects a listener to its slot, replacing any earlier one there (an empty function
// disconnects it). Returns the listener it replaces.
using Screen_Height_Listener = std::function<void(int height)>;
Screen_Height_Listener Join_Screen_Height(Screen_Height_Slot slot, Screen_Height_Listener listener);

}  // namespace tolvane
