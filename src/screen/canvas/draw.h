// The drawing primitives that screen code uses on surfaces: lines, circles, polygons,
// rectangles, scaling, quarter turns and mirroring, single pixels and saving as PNG.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "base/game_types.h"
#include "canvas/surface.h"

namespace tolvane {

// A drawing colour: an opaque Colour or a Colour4 whose alpha blends it over the pixels.
struct Ink {
    Ink(Colour c) : r(c.r), g(c.g), b(c.b), a(255) {}
    Ink(Colour4 c) : r(c.r), g(c.g), b(c.b), a(c.a) {}
    int r, g, b, a;
};

// Shapes are drawn crisp by default: every pixel is either the colour or untouched, as
// sprites and the map expect. Smooth drawing antialiases the edges.
enum class Edges : int { CRISP, SMOOTH };

// All shape primitives honour the surface's clip rectangle and draw straight into its pixels,
// so drawing into a sub-surface view changes the parent. Points are pixel positions; a line
// of width w is centred on the pixels between its ends (both ends included), with the extra
// pixel of an even width above or to the left. A width below 1 draws nothing.
// Lines and polygons return the area that they may have changed (it may reach beyond the
// surface), for the views that redraw only what changed; an empty area when nothing is drawn.
RectType Draw_Line(SurfaceType& surface, Ink ink, SurfacePosition from, SurfacePosition to, int width = 1,
                   Edges edges = Edges::CRISP);
// Connected lines through `points`; `closed` joins the last point back to the first (the
// outline of a polygon). Fewer than two points draw nothing.
RectType Draw_Lines(SurfaceType& surface, Ink ink, bool closed, std::span<const SurfacePosition> points,
                    int width = 1, Edges edges = Edges::CRISP);
// A filled polygon, its boundary pixels included. Fewer than three points draw nothing.
RectType Draw_Polygon(SurfaceType& surface, Ink ink, std::span<const SurfacePosition> points,
                      Edges edges = Edges::CRISP);
// A ring `width` pixels wide lying inside the circle of `radius` around `centre`.
void Draw_Circle(SurfaceType& surface, Ink ink, SurfacePosition centre, int radius, int width = 1,
                 Edges edges = Edges::CRISP);
void Draw_Filled_Circle(SurfaceType& surface, Ink ink, SurfacePosition centre, int radius,
                        Edges edges = Edges::CRISP);
// The outline of `rect`, `width` pixels wide, lying inside the rectangle.
void Draw_Rect(SurfaceType& surface, Ink ink, const RectType& rect, int width = 1);
// Fills `rect`; a colour with alpha below 255 is blended over what is there.
void Draw_Filled_Rect(SurfaceType& surface, Ink ink, const RectType& rect);

// New surfaces scaled to width x height: filtered (smooth) or by nearest pixel (plain). Both
// keep an alpha channel when the source has one (a colour key becomes alpha when smoothing).
SurfaceType Scale_Smooth(const SurfaceType& source, int width, int height);
SurfaceType Scale_Plain(const SurfaceType& source, int width, int height);
// A new surface turned by quarter_turns x 90 degrees counter-clockwise (negative: clockwise).
SurfaceType Rotate(const SurfaceType& source, int quarter_turns);
// A new surface mirrored left-right and/or top-bottom.
SurfaceType Mirror(const SurfaceType& source, bool left_right, bool top_bottom);

// One pixel's colour with its alpha (255 for a surface without alpha); none outside.
std::optional<Colour4> Get_Pixel(const SurfaceType& surface, SurfacePosition at);
// Writes one pixel as it is (no blending), unless it lies outside the clip rectangle.
void Set_Pixel(SurfaceType& surface, SurfacePosition at, Ink ink);

// Writes the surface as a PNG file. Gives none on success, otherwise the error text.
std::optional<std::string> Save_PNG(const SurfaceType& surface, const std::filesystem::path& path);

}  // namespace tolvane
