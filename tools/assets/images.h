// Tolvane's pictures: one maker per data file, all drawn from fixed seeds.
#pragma once

#include <string_view>

#include "assets/canvas.h"
#include "base/primitives.h"

namespace tolvane::assets {

// Sprites are drawn at this many pixels per map square, twice the square at the reference
// height, so that the game's nearest-pixel scaling keeps every lamp at least one pixel wide.
inline constexpr int SPRITE_SQUARE = 30;

// The picture of an Images member, at its own size.
Picture Make_Image(Images image);
// True when the picture's data file is a JPEG ("_jpg"); otherwise it is a PNG.
bool Is_Jpeg(Images image);
// How many map squares wide the game draws a sprite, or 0 for a picture that is not a sprite.
int Sprite_Squares(Images image);

// The makers, grouped by where the picture is seen.
Picture Make_Backdrop();
Picture Make_Node(bool finished);
Picture Make_Maker(bool finished);
Picture Make_City();
Picture Make_Well();
Picture Make_Storm_Sample();

Picture Make_Metal();
Picture Make_Green_Rust();
Picture Make_Rivets();
Picture Make_Bolt();
Picture Make_Banner(int width, int height);
Picture Make_Window_Icon();
Picture Make_Button_Icon(Images image);

Picture Make_Title_Picture();
Picture Make_Title_Lettering();

}  // namespace tolvane::assets
