// How map items look on the map: sprites for nodes, lines with moving dots for pipes, the
// selection highlight and the popup meters of buildings.
#pragma once

#include <optional>
#include <vector>

#include "base/game_types.h"
#include "canvas/surface.h"
#include "world/map_items.h"

namespace tolvane {

// Draws the item in its place: a node's or a well's current sprite, a pipe's line and dots
// (which moves the pipe's dot positions, drawing state only). Returns the area that the
// drawing may have changed, empty when nothing was drawn.
RectType Draw(Item& item, SurfaceType& output);
RectType Draw(Pipe& pipe, SurfaceType& output);

// Highlights a selected item: a ring round a node, a box round the City, a thick line over a
// pipe. Returns the area to refresh; none for a well, and for no item.
std::optional<RectType> Draw_Selected(const Item* item, SurfaceType& output, Colour highlight);
std::optional<RectType> Draw_Selected(const Item& item, SurfaceType& output, Colour highlight);

// A building's stack of bar meters just above and left of its square. Returns the rectangle
// drawn; none for a well, a destroyed building or no item.
std::optional<RectType> Draw_Popup(const Item* item, SurfaceType& output);
std::optional<RectType> Draw_Popup(const Item& item, SurfaceType& output);

}  // namespace tolvane
