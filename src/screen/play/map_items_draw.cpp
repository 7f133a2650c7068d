// The drawing half of the map items.
#include "play/map_items_draw.h"

#include <algorithm>
#include <cmath>

#include "canvas/draw.h"
#include "canvas/draw_effects.h"
#include "canvas/draw_obj.h"
#include "canvas/grid.h"
#include "canvas/stats.h"
#include "world/partial_vector.h"

namespace tolvane {

namespace {

constexpr Colour PIPE_COLOUR{32, 128, 20};
// Pale against the pipe's green, so that the flow shows on any ground.
constexpr Colour DOT_COLOUR{190, 255, 150};
constexpr Colour BROKEN_PIPE_COLOUR{255, 0, 0};

// A pixel coordinate truncated toward zero; wild values are held where the cast is defined
// (anything that far out is clipped away anyway).
int Trunc(double v) {
    if (!(v == v)) return 0;
    return static_cast<int>(std::clamp(v, -1e6, 1e6));
}

// An s x s square centred on `at` (its left edge at x - s // 2).
void Fill_Dot(SurfaceType& output, FloatSurfacePosition at, int s, Colour colour) {
    output.Fill(colour, RectType{Trunc(at.x) - s / 2, Trunc(at.y) - s / 2, s, s});
}

RectType Draw_Node(const Node& node, SurfaceType& output) {
    return Draw_Obj(node.draw_obj).Draw(output, node.pos, {0, 0});
}

}  // namespace

RectType Draw(Pipe& pipe, SurfaceType& output) {
    if (!pipe.n1 || !pipe.n2 || !output) return {};
    const SurfacePosition p1 = Grid_To_Scr(pipe.n1->pos);
    const SurfacePosition p2 = Grid_To_Scr(pipe.n2->pos);
    const int w = Get_Scaled_Size(3);
    if (pipe.Needs_Work()) {
        pipe.dot_drawing_offset = 0;
        return Draw_Line(output, BROKEN_PIPE_COLOUR, p1, p2, w);
    }
    const RectType line = Draw_Line(output, PIPE_COLOUR, p1, p2, w);
    if (pipe.current_n1_to_n2 == 0.0) return line;
    // As large as the line holds: on its middle, a dot one pixel narrower than the line stays
    // on it at every angle.
    const int s = std::max(1, w - 1);
    for (const FloatSurfacePosition& at : pipe.dot_positions) Fill_Dot(output, at, s, PIPE_COLOUR);
    const int dots = static_cast<int>(std::clamp(pipe.length * 0.3 + 1.0, 0.0, 1e4));
    const int positions = dots * Pipe::SFACTOR;
    const FloatSurfacePosition a{double(p1.x), double(p1.y)};
    const FloatSurfacePosition b{double(p2.x), double(p2.y)};
    pipe.dot_positions.clear();
    // A phase outside 0..SFACTOR - 1 would only come from a damaged save; start from 0 then.
    const int offset =
        pipe.dot_drawing_offset >= 0 && pipe.dot_drawing_offset < Pipe::SFACTOR ? pipe.dot_drawing_offset : 0;
    for (int k = offset; k < positions; k += Pipe::SFACTOR) {
        pipe.dot_positions.push_back(Partial_Vector(a, b, {double(k), double(positions)}));
    }
    for (const FloatSurfacePosition& at : pipe.dot_positions) Fill_Dot(output, at, s, DOT_COLOUR);
    // The dots, old and new, are centred on the line's middle: its area, with a margin of a
    // dot's size, holds them.
    return line.Inflate(2 * s, 2 * s);
}

RectType Draw(Item& item, SurfaceType& output) {
    if (item.Is_Pipe()) return Draw(static_cast<Pipe&>(item), output);
    if (item.Is_Node()) return Draw_Node(static_cast<const Node&>(item), output);
    if (item.Kind() == Item_Kind::WELL) {
        // Drawn before the nodes, so that a steam maker built on the well covers it.
        return Draw_Obj(Images::well, 1).Draw(output, item.pos, {0, 0});
    }
    return {};
}

std::optional<RectType> Draw_Selected(const Item& item, SurfaceType& output, Colour highlight) {
    const int s = Get_Scaled_Size(2);
    if (item.Kind() == Item_Kind::CITY) {
        const RectType r = Grid_To_Scr_Rect(item.pos).Inflate(CITY_BOX_SIZE, CITY_BOX_SIZE);
        Draw_Rect(output, highlight, r, s);
        return r.Inflate(s, s);
    }
    if (item.Is_Node()) {
        const int ra = Get_Grid_Size() / 2 + s;
        Draw_Circle(output, highlight, Grid_To_Scr(item.pos), ra, s);
        return Grid_To_Scr_Rect(item.pos).Inflate(ra, ra);
    }
    if (item.Is_Pipe()) {
        const auto& pipe = static_cast<const Pipe&>(item);
        if (!pipe.n1 || !pipe.n2) return std::nullopt;
        const SurfacePosition p1 = Grid_To_Scr(pipe.n1->pos);
        const SurfacePosition p2 = Grid_To_Scr(pipe.n2->pos);
        const int grow = Get_Scaled_Size(7);
        return Draw_Line(output, highlight, p1, p2, Get_Scaled_Size(5))
            .Union(RectType{p1.x, p1.y, 1, 1}.Union(RectType{p2.x, p2.y, 1, 1}).Inflate(grow, grow));
    }
    return std::nullopt;
}

std::optional<RectType> Draw_Selected(const Item* item, SurfaceType& output, Colour highlight) {
    if (!item) return std::nullopt;
    return Draw_Selected(*item, output, highlight);
}

std::optional<RectType> Draw_Popup(const Item& item, SurfaceType& output) {
    if (!item.Is_Building() || item.Is_Destroyed()) return std::nullopt;
    const auto& building = static_cast<const Building&>(item);
    const SurfacePosition centre = Grid_To_Scr(item.pos);
    const std::vector<BarMeterStatTuple> items = building.Get_Popup_Items();
    const int item_height = Get_Scaled_Size(5);
    // A node's meters sit above and left of its sprite. A pipe's lie on the pipe itself, at
    // the middle of its line: its square, above, may hold a neighbouring pipe.
    SurfacePosition at{centre.x - Get_Scaled_Size(16), centre.y - Get_Scaled_Size(12)};
    if (item.Is_Pipe()) {
        const auto& pipe = static_cast<const Pipe&>(item);
        if (pipe.n1 && pipe.n2) {
            const SurfacePosition p1 = Grid_To_Scr(pipe.n1->pos), p2 = Grid_To_Scr(pipe.n2->pos);
            at = {(p1.x + p2.x) / 2, (p1.y + p2.y) / 2};
        }
    }
    const RectType frame = Draw_Bar_Meter(output, items, at, Get_Scaled_Size(32), item_height);
    return Draw_Bar_Meter_Labels(output, items, frame, item_height);
}

std::optional<RectType> Draw_Popup(const Item* item, SurfaceType& output) {
    if (!item) return std::nullopt;
    return Draw_Popup(*item, output);
}

}  // namespace tolvane
