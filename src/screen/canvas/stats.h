// Stats panels and bar meters: lines of centred text and horizontal meters, drawn from the
// StatTuple lists that map items, seasons and the game describe themselves with.
#pragma once

#include <span>
#include <vector>

#include "base/game_types.h"
#include "canvas/surface.h"

namespace tolvane {

// Draws the lines one below the other, centred across `output`, on no background.
void Draw_Stats_Window(SurfaceType& output, std::span<const StatTuple> stats_tuple_list);

// A meter of one bar per item centred on `centre_pos`; returns the meter's rectangle. A
// positive value on a total of 0 or less shows a full bar.
RectType Draw_Bar_Meter(SurfaceType& output, std::span<const BarMeterStatTuple> items,
                        SurfacePosition centre_pos, int width, int item_height);

}  // namespace tolvane
