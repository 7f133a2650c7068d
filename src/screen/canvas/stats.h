// Stats panels and bar meters: lines of centred text and horizontal meters, drawn from the
// StatTuple lists that map items, seasons and the game describe themselves with.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/game_types.h"
#include "canvas/surface.h"

namespace tolvane {

// Draws the lines one below the other, centred across `output`, on no background; a meter's
// label is a line of its own below it. Given `back`, the colour the caller filled the panel
// with, a text whose colour would not stand out on it is drawn in a shade that does
// (Readable_On); without it, every text keeps its colour.
void Draw_Stats_Window(SurfaceType& output, std::span<const StatTuple> stats_tuple_list,
                       std::optional<Colour> back = std::nullopt);

// How far apart two colours' lightnesses are: the ratio of their relative luminances (each
// plus 0.05), from 1 for alike to 21 for black on white.
double Contrast(Colour a, Colour b);
// The least contrast that a panel's text keeps against its background: enough to read large
// text at a glance.
inline constexpr double TEXT_CONTRAST = 3.0;
// `colour` where it has TEXT_CONTRAST on `back`; otherwise the shade of it nearest to it, mixed
// toward white (or black, on a light background), that has.
Colour Readable_On(Colour colour, Colour back);

// A meter of one bar per item centred on `centre_pos`; returns the meter's rectangle. A
// positive value on a total of 0 or less shows a full bar.
// A bar's marks, if any, are drawn across it; its label is not (see Draw_Bar_Meter_Labels).
RectType Draw_Bar_Meter(SurfaceType& output, std::span<const BarMeterStatTuple> items,
                        SurfacePosition centre_pos, int width, int item_height);

// The labels of a meter drawn at `frame` (as Draw_Bar_Meter returned it), each outlined to the
// right of its bar; returns the frame joined with what the labels cover.
RectType Draw_Bar_Meter_Labels(SurfaceType& output, std::span<const BarMeterStatTuple> items,
                               const RectType& frame, int item_height);

// A meter's reading in words ("12.9 P"), or nothing.
std::string Meter_Label(const BarMeterStatTuple& bar);

// Where a bar's mark falls, in pixels from the left of a bar `inner_width` wide; none without
// a mark or when it lies off the bar.
std::optional<int> Meter_Mark_Offset(const BarMeterStatTuple& bar, int inner_width);
// Likewise for the bar's goal mark.
std::optional<int> Meter_Goal_Offset(const BarMeterStatTuple& bar, int inner_width);

// The colours of a bar's danger mark and of its goal mark.
inline constexpr Colour METER_MARK{255, 255, 255};
inline constexpr Colour METER_GOAL{0, 255, 0};

}  // namespace tolvane
