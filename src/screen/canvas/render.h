// One line of text in which the character after the first "&" is shown in a second colour,
// the way menus mark a hot key.
#pragma once

#include <string_view>

#include "base/game_types.h"
#include "canvas/surface.h"

namespace tolvane {

// Without an "&" the text is rendered whole, antialiased, with per-pixel transparency.
// With one, the parts before and after the marked character are in `colour` and the marked
// character in `hcolour`, blended against black, and black is the transparent colour key.
// `size` is a legacy font size (Get_Font).
SurfaceType Render(std::string_view text, int size, Colour colour, Colour hcolour);

// One line antialiased in `colour` on a transparent background. An empty text, or one the
// font cannot render, gives an empty image one line high rather than an error.
SurfaceType Render_Text(std::string_view text, int size, Colour colour);

// Like Render_Text, ringed by a dark outline (about a sixteenth of a line wide, at least one
// pixel), so that the text reads on any map or backdrop.
SurfaceType Render_Outlined_Text(std::string_view text, int size, Colour colour,
                                 Colour outline = Colour{0, 0, 0});

// The width of the outline Render_Outlined_Text gives text of `size`.
int Outline_Width(int size);

// WCAG contrast ratio (1 to 21) between two colours.
double Contrast_Ratio(Colour a, Colour b);

}  // namespace tolvane
