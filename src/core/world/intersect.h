// Segment crossing, distance from a point to a line, and the map squares a segment crosses.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "base/game_types.h"

namespace tolvane {

// How far each side of a rectangle reaches past its corners when testing for a crossing,
// so that a segment through (or very near) a corner crosses every square meeting there.
inline constexpr double EPSILON = 0.0625;

// True when the two segments cross at a point strictly inside both: segments that share
// an end, touch, overlap collinearly or have zero length never cross.
bool Lines_Intersect(const FloatGridLine& a, const FloatGridLine& b);

// Distance from p to the infinite line through the two ends of ab (which must differ).
double Distance_From_Point_To_Line(FloatGridPosition p, const GridLine& ab);

// True when p lies closer than half a square to the line through ab.
bool Intersects_Node(FloatGridPosition p, const GridLine& ab);

class GridRectList;

// A rectangle of whole squares; right and bottom are exclusive.
class GridRect {
  public:
    // The single square (0, 0).
    GridRect() = default;
    // Throws std::invalid_argument unless left < right and top < bottom.
    GridRect(GridPosition topleft, GridPosition bottomright);

    // The parts (quadrants, halves or the square itself) whose boundary the segment crosses,
    // in the order top-left, top-right, bottom-left, bottom-right.
    GridRectList Subdivide(const FloatGridLine& line) const;
    // True when the segment crosses the rectangle's boundary (sides stretched by EPSILON).
    // A segment wholly inside does not count.
    bool Intersects(const FloatGridLine& line) const;
    bool IsMinimum() const { return right - left == 1 && bottom - top == 1; }
    GridPosition Position() const { return {left, top}; }
    // The single squares the segment crosses, in depth-first quadrant order.
    std::vector<GridPosition> RecursiveSubdivide(const FloatGridLine& line) const;
    // The same, appended to `out`, so that callers can reuse one buffer.
    void RecursiveSubdivide(const FloatGridLine& line, std::vector<GridPosition>& out) const;

    bool operator==(const GridRect&) const = default;

    int left = 0, top = 0, right = 1, bottom = 1;
};

// The parts of a rectangle that a segment crosses: at most four, held without allocating.
class GridRectList {
  public:
    std::size_t size() const { return count; }
    bool empty() const { return count == 0; }
    const GridRect& operator[](std::size_t i) const;
    const GridRect* begin() const;
    const GridRect* end() const;
    // At most four; a fifth is a programming error (std::length_error).
    void push_back(const GridRect& rect);

  private:
    std::array<GridRect, 4> storage;
    std::size_t count = 0;
};

inline const GridRect& GridRectList::operator[](std::size_t i) const { return begin()[i]; }
inline const GridRect* GridRectList::begin() const { return storage.data(); }
inline const GridRect* GridRectList::end() const { return begin() + count; }

// The squares that the segment between the two squares' centres crosses, each once, in
// depth-first quadrant order (not along the segment). The same squares whichever end comes
// first; empty for a square to itself.
std::vector<GridPosition> Line_To_Grid_Positions(const GridLine& line);
// The same, appended to `out`.
void Line_To_Grid_Positions(const GridLine& line, std::vector<GridPosition>& out);

// True when the segment ab crosses the boundary of the square gpos.
bool Intersects_Grid_Square(GridPosition gpos, const GridLine& ab);

}  // namespace tolvane
