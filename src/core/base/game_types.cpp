// Rectangle arithmetic.
#include "base/game_types.h"

#include <algorithm>

namespace tolvane {

// Computes new rectangles from old ones without changing the operands. Right and bottom are
// exclusive throughout, so a width is simply right minus left.
RectType RectType::Inflate(int dx, int dy) const {
    return {left - dx / 2, top - dy / 2, width + dx, height + dy};
}

RectType RectType::Clip(const RectType& other) const {
    int l = std::max(left, other.left);
    int t = std::max(top, other.top);
    int r = std::min(right(), other.right());
    int b = std::min(bottom(), other.bottom());
    // Rectangles that only share an edge have r == l and count as not meeting.
    if (r <= l || b <= t) return {left, top, 0, 0};
    return {l, t, r - l, b - t};
}

// An empty rectangle still counts by its corner: {0, 0, 0, 0} with {10, 10, 5, 5} gives {0, 0, 15,
// 15}.
RectType RectType::Union(const RectType& other) const {
    int l = std::min(left, other.left);
    int t = std::min(top, other.top);
    int r = std::max(right(), other.right());
    int b = std::max(bottom(), other.bottom());
    return {l, t, r - l, b - t};
}

namespace {

int Clamp_Axis(int pos, int size, int area_pos, int area_size) {
    // Size 10 in an area of 7 at 0 gives 0 + 3 - 5 = -2, so it overhangs both ends.
    if (size >= area_size) return area_pos + area_size / 2 - size / 2;
    if (pos < area_pos) return area_pos;
    if (pos + size > area_pos + area_size) return area_pos + area_size - size;
    return pos;
}

}  // namespace

RectType RectType::Clamp(const RectType& area) const {
    return {Clamp_Axis(left, width, area.left, area.width), Clamp_Axis(top, height, area.top, area.height),
            width, height};
}

bool RectType::Contains(SurfacePosition p) const {
    return left <= p.x && p.x < right() && top <= p.y && p.y < bottom();
}

bool RectType::Overlaps(const RectType& other) const {
    // Without the size tests, an empty rectangle inside the other would pass all four edge tests.
    return width > 0 && height > 0 && other.width > 0 && other.height > 0 && left < other.right() &&
           other.left < right() && top < other.bottom() && other.top < bottom();
}

}  // namespace tolvane
