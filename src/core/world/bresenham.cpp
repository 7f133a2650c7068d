// The integer line walk that the storm grid is built on.
#include "world/bresenham.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace tolvane {

namespace {

// The walk for a line that runs right and no steeper than 45 degrees.
void Walk(long long x1, long long y1, long long x2, long long y2, std::vector<GridPosition>& out) {
    long long dx = x2 - x1;
    long long dy = y2 - y1;
    int direction = 1;
    if (dy < 0) {
        direction = -1;
        dy = -dy;
    }
    long long d = 2 * dy - dx;
    const long long incr_e = 2 * dy;
    const long long incr_ne = 2 * (dy - dx);
    long long y = y1;
    out.push_back({static_cast<int>(x1), static_cast<int>(y1)});
    // The row step comes before the column's point, from x1 itself: the storm grid's
    // weights depend on this.
    for (long long x = x1; x <= x2; ++x) {
        if (d <= 0) {
            d += incr_e;
        } else {
            d += incr_ne;
            y += direction;
        }
        out.push_back({static_cast<int>(x), static_cast<int>(y)});
    }
    if (y != y2) out.push_back({static_cast<int>(x2), static_cast<int>(y2)});
}

}  // namespace

std::vector<GridPosition> Line(GridPosition start, GridPosition end) {
    long long x1 = start.x, y1 = start.y, x2 = end.x, y2 = end.y;
    const bool steep = std::llabs(x2 - x1) < std::llabs(y2 - y1);
    if (steep) {
        std::swap(x1, y1);
        std::swap(x2, y2);
    }
    std::vector<GridPosition> out;
    out.reserve(static_cast<std::size_t>(std::llabs(x2 - x1)) + 3);
    if (x2 - x1 < 0) {
        Walk(x2, y2, x1, y1, out);
        std::reverse(out.begin(), out.end());
    } else {
        Walk(x1, y1, x2, y2, out);
    }
    if (steep) {
        for (GridPosition& p : out) std::swap(p.x, p.y);
    }
    return out;
}

}  // namespace tolvane
