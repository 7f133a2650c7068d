// Segment crossing, distance from a point to a line, and the map squares a segment crosses.
#include "world/intersect.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace tolvane {

namespace {

int Floor_Half(int a, int b) {
    // (a + b) // 2 with floor division, also for negative squares off the map.
    const long long sum = static_cast<long long>(a) + b;
    // C++ division truncates toward zero, so a negative sum is negated, rounded up and negated
    // back: -3 gives -((3 + 1) / 2) = -2. This matters for a square from -1 to 0: the middle must
    // be -1, because 0 would make Subdivide build an empty half and the constructor would throw.
    return static_cast<int>(sum >= 0 ? sum / 2 : -((-sum + 1) / 2));
}

}  // namespace

// The arithmetic is spelt out step by step, in this order, because recordings compare the
// damage that follows from these results exactly.
bool Lines_Intersect(const FloatGridLine& a, const FloatGridLine& b) {
    const double xa1 = a.a.x, ya1 = a.a.y, xa2 = a.b.x, ya2 = a.b.y;
    const double xb1 = b.a.x, yb1 = b.a.y, xb2 = b.b.x, yb2 = b.b.y;
    const double xa = xa2 - xa1;
    const double ya = ya2 - ya1;
    const double xb = xb2 - xb1;
    const double yb = yb2 - yb1;

    // The cross product of the two directions. It is zero for parallel segments and for a segment
    // of zero length, so the divisions below never meet a zero divisor.
    const double den = xa * yb - xb * ya;
    if (den == 0.0) return false;

    // tb is the crossing's position along b, from 0 at its start to 1 at its end. For a =
    // (0,0)-(2,0) and b = (1,-1)-(1,1), den is 4 and num is 2, so tb is 0.5.
    const double num = xa * ya1 + xb1 * ya - xa1 * ya - xa * yb1;
    const double tb = num / den;
    if (tb <= 0.0 || tb >= 1.0) return false;

    double ta;
    // The position along a comes from its x extent, or from y when a is vertical. Both extents
    // cannot be zero here, since den would have been zero too.
    if (xa == 0.0) {
        ta = (yb1 + yb * tb - ya1) / ya;
    } else {
        ta = (xb1 + xb * tb - xa1) / xa;
    }
    return !(ta <= 0.0 || ta >= 1.0);
}

double Distance_From_Point_To_Line(FloatGridPosition p, const GridLine& ab) {
    const double x0 = p.x, y0 = p.y;
    const double x1 = ab.a.x, y1 = ab.a.y, x2 = ab.b.x, y2 = ab.b.y;
    return std::fabs((x2 - x1) * (y1 - y0) - (x1 - x0) * (y2 - y1)) / std::hypot(x2 - x1, y2 - y1);
}

// The line is taken as infinite, so a point far beyond the ends can also pass: for ab =
// (0,0)-(4,0), both (1, 0.4) and (10, 0.4) lie 0.4 away.
bool Intersects_Node(FloatGridPosition p, const GridLine& ab) { return Distance_From_Point_To_Line(p, ab) < 0.5; }

void GridRectList::push_back(const GridRect& rect) {
    // Checked before the write, so the array is never overrun. Subdivide considers at most four
    // parts and stays within the limit.
    if (count == storage.size()) throw std::length_error("GridRectList holds at most four rectangles");
    storage[count++] = rect;
}

GridRect::GridRect(GridPosition topleft, GridPosition bottomright)
    : left(topleft.x), top(topleft.y), right(bottomright.x), bottom(bottomright.y) {
    if (!(left < right && top < bottom)) {
        throw std::invalid_argument("GridRect needs left < right and top < bottom, not (" + std::to_string(left) +
                                    ", " + std::to_string(top) + ")-(" + std::to_string(right) + ", " +
                                    std::to_string(bottom) + ")");
    }
}

bool GridRect::Intersects(const FloatGridLine& line) const {
    // Whole coordinates are the centres of squares, so square n reaches from n - 0.5 to n + 0.5.
    // Because right and bottom are exclusive, taking 0.5 from them gives the outer edge of the
    // last square.
    const double x1 = left - 0.5;
    const double x2 = right - 0.5;
    const double y1 = top - 0.5;
    const double y2 = bottom - 0.5;
    const double e = EPSILON;
    // Without the stretch, a segment from (0,0) to (1,1) would meet the sides of these squares
    // only at their ends, at (0.5, 0.5), and Lines_Intersect rejects a touch at an end.
    return Lines_Intersect(line, {{x1, y1 - e}, {x1, y2 + e}}) ||  // left
           Lines_Intersect(line, {{x2, y1 - e}, {x2, y2 + e}}) ||  // right
           Lines_Intersect(line, {{x1 - e, y1}, {x2 + e, y1}}) ||  // top
           Lines_Intersect(line, {{x1 - e, y2}, {x2 + e, y2}});    // bottom
}

GridRectList GridRect::Subdivide(const FloatGridLine& line) const {
    const int xdiv = Floor_Half(left, right);
    const int ydiv = Floor_Half(top, bottom);
    GridRectList result;
    auto consider = [&](GridPosition topleft, GridPosition bottomright) {
        const GridRect part(topleft, bottomright);
        if (part.Intersects(line)) result.push_back(part);
    };
    // The middle equals left when the rectangle is one square wide, and then there is nothing to
    // split across. A width of 3 from 0 splits at 1, into parts of 1 and 2.
    if (xdiv > left) {
        if (ydiv > top) {
            consider({left, top}, {xdiv, ydiv});
            consider({xdiv, top}, {right, ydiv});
        }
        consider({left, ydiv}, {xdiv, bottom});
        consider({xdiv, ydiv}, {right, bottom});
    } else {
        if (ydiv > top) consider({left, top}, {right, ydiv});
        // When the height is one square as well, this part is the whole square again, which is
        // what lets the recursion recognise its end.
        consider({left, ydiv}, {right, bottom});
    }
    return result;
}

void GridRect::RecursiveSubdivide(const FloatGridLine& line, std::vector<GridPosition>& out) const {
    const GridRectList rects = Subdivide(line);
    // A single square subdivides into itself or into nothing, so the recursion ends here or with
    // an empty loop. Squares found among several parts go down one more level before they are
    // added.
    if (rects.size() == 1 && rects[0].IsMinimum()) {
        out.push_back(rects[0].Position());
        return;
    }
    for (const GridRect& rect : rects) rect.RecursiveSubdivide(line, out);
}

std::vector<GridPosition> GridRect::RecursiveSubdivide(const FloatGridLine& line) const {
    std::vector<GridPosition> out;
    RecursiveSubdivide(line, out);
    return out;
}

void Line_To_Grid_Positions(const GridLine& line, std::vector<GridPosition>& out) {
    const int x1 = line.a.x, y1 = line.a.y, x2 = line.b.x, y2 = line.b.y;
    // The + 1 makes the far corner exclusive and gives level or upright lines a thickness of one
    // square: (2,5)-(6,5) becomes (2,5)-(7,6), which the constructor accepts.
    const GridRect bounds({std::min(x1, x2), std::min(y1, y2)}, {std::max(x1, x2) + 1, std::max(y1, y2) + 1});
    const FloatGridLine segment{{static_cast<double>(x1), static_cast<double>(y1)},
                                {static_cast<double>(x2), static_cast<double>(y2)}};
    bounds.RecursiveSubdivide(segment, out);
}

std::vector<GridPosition> Line_To_Grid_Positions(const GridLine& line) {
    std::vector<GridPosition> out;
    Line_To_Grid_Positions(line, out);
    return out;
}

bool Intersects_Grid_Square(GridPosition gpos, const GridLine& ab) {
    const FloatGridLine segment{{static_cast<double>(ab.a.x), static_cast<double>(ab.a.y)},
                                {static_cast<double>(ab.b.x), static_cast<double>(ab.b.y)}};
    // A segment that starts at this square's centre and ends in another square crosses the
    // boundary too, so the squares at both ends count.
    return GridRect(gpos, {gpos.x + 1, gpos.y + 1}).Intersects(segment);
}

}  // namespace tolvane
