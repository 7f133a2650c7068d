// The tutorial's box: the current lesson's title and text laid out on a metal panel at the
// top left of the window.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "base/primitives.h"
#include "canvas/surface.h"
#include "tutorial/tutor.h"

namespace tolvane {

// One layout pass: the panel `width` x `height` and the height that the text needed, with the
// rectangle of every word as placed (a word may reach beyond the panel, which cuts it off).
struct Box_Layout {
    SurfaceType image;
    int needed_height = 0;
    std::vector<RectType> words;
    // The title's lines as placed: a title wider than the panel takes a smaller font, then
    // breaks between words.
    std::vector<RectType> title;
};
Box_Layout Lay_Out_Box(std::string_view title, std::string_view text, int width, int height);

// The box for a lesson: a first pass finds the height, a second draws at that height.
Box_Layout Make_Box(std::string_view title, std::string_view text, int width);

// Draws the memory's current lesson at (30, 30) of `screen`, making its box first when the
// lesson or the screen height has changed, and returns where. Nothing before the first lesson
// or for an empty text.
std::optional<RectType> Draw_Box(Tutor_Memory& memory, SurfaceType& screen);

namespace tutor {

// Every frame, after the map, the messages and the stats panels and before any menu: the box
// of the module-wide tutorial, while it is active. Returns where it drew.
std::optional<RectType> Draw(SurfaceType& screen);

}  // namespace tutor

}  // namespace tolvane
