// Sizes and pictures scaled to the screen height, and the look shared by menus and panels:
// tiled textures, corner bolts and the bevelled frame.
#pragma once

#include "base/game_types.h"
#include "base/primitives.h"
#include "canvas/surface.h"

namespace tolvane {

// size_at_768 x H // 768, H being the drawing height (768 until the first notification).
int Get_Scaled_Size(int size_at_768);
// A new picture, `image` smoothly scaled by H / 768 in both directions. Nothing is cached:
// callers that draw the result every frame keep their own copy.
SurfaceType Scale_Image(const SurfaceType& image);
// Fills `rect` of `output` with copies of the picture `name`, scaled, from its top-left.
void Tile_Texture(SurfaceType& output, Images name, const RectType& rect);
// Puts the scaled corner bolt in the four corners of `rect`.
void Edge_Effect(SurfaceType& output, const RectType& rect);
// A five-line bevelled frame on the edge of `r`, growing inward if `deflate`, else outward.
void Line_Edging(SurfaceType& screen, const RectType& r, bool deflate);
void Set_Drawing_Screen_Height(int height);
int Get_Drawing_Screen_Height();

}  // namespace tolvane
