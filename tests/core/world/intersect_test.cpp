// Segment crossing, point-to-line distance and the squares a segment crosses.
#include "world/intersect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>
#include <string>

namespace tolvane {
namespace {

using Squares = std::vector<GridPosition>;

std::string Text(const FloatGridLine& l) {
    return "((" + std::to_string(l.a.x) + ", " + std::to_string(l.a.y) + "), (" + std::to_string(l.b.x) + ", " +
           std::to_string(l.b.y) + "))";
}

std::string Text(const GridLine& l) {
    return "((" + std::to_string(l.a.x) + ", " + std::to_string(l.a.y) + "), (" + std::to_string(l.b.x) + ", " +
           std::to_string(l.b.y) + "))";
}

TEST(IntersectTest, LinesIntersectOnlyStrictlyInsideBoth) {
    struct Case {
        FloatGridLine a, b;
        bool expected;
    };
    const Case cases[] = {
        {{{0, 0}, {2, 2}}, {{0, 2}, {2, 0}}, true},
        {{{0, 0}, {2, 2}}, {{2, 2}, {4, 0}}, false},   // a shared end
        {{{0, 0}, {4, 0}}, {{1, 0}, {3, 0}}, false},   // collinear overlap
        {{{0, 0}, {4, 0}}, {{0, 1}, {4, 1}}, false},   // parallel
        {{{0, 0}, {4, 0}}, {{2, 0}, {2, 3}}, false},   // an end lying on the other segment
        {{{0, 0}, {4, 0}}, {{2, 1}, {2, 3}}, false},   // the lines cross beyond b's end
        {{{0, 0}, {4, 0}}, {{5, -1}, {5, 1}}, false},  // ... and beyond a's end
        {{{1, 1}, {1, 1}}, {{0, 0}, {2, 2}}, false},   // zero length, on the other segment
        {{{1, 1}, {1, 1}}, {{1, 1}, {1, 1}}, false},
        // Vertical first segment: its position along it comes from the y coordinates.
        {{{2, 0}, {2, 4}}, {{0, 1}, {4, 3}}, true},
        {{{2, 0}, {2, 1}}, {{0, 1}, {4, 3}}, false},
        {{{2, 0}, {2, 4}}, {{1, 0}, {3, 4}}, true},
        // Fractional positions, as on fault lines.
        {{{0.25, 0.5}, {3.75, 2.5}}, {{1.5, 3.0}, {2.5, -0.125}}, true},
        {{{-0.5, -0.5625}, {-0.5, 0.5625}}, {{-1, 0}, {0, 1}}, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Lines_Intersect(c.a, c.b), c.expected) << Text(c.a) << " x " << Text(c.b);
        EXPECT_EQ(Lines_Intersect(c.b, c.a), c.expected) << Text(c.b) << " x " << Text(c.a);
        const FloatGridLine a_reversed{c.a.b, c.a.a};
        EXPECT_EQ(Lines_Intersect(a_reversed, c.b), c.expected) << Text(a_reversed) << " x " << Text(c.b);
    }
}

TEST(IntersectTest, DistanceIsToTheWholeLine) {
    struct Case {
        FloatGridPosition p;
        GridLine ab;
        double distance;
        bool node;
    };
    const Case cases[] = {
        {{1, 0}, {{0, 0}, {2, 1}}, 1 / std::sqrt(5.0), true},
        {{0, 1}, {{0, 0}, {2, 1}}, 2 / std::sqrt(5.0), false},
        {{5, 0}, {{0, 0}, {2, 0}}, 0.0, true},   // beyond the segment's end, on the line
        {{-3, 3}, {{0, 0}, {1, 1}}, 3 * std::sqrt(2.0), false},
        {{1, 0.5}, {{0, 0}, {2, 0}}, 0.5, false},  // exactly half a square is clear
        {{1, -0.4375}, {{2, 0}, {0, 0}}, 0.4375, true},
        {{7, 3}, {{7, -9}, {7, 30}}, 0.0, true},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(Distance_From_Point_To_Line(c.p, c.ab), c.distance)
            << "(" << c.p.x << ", " << c.p.y << ") from " << Text(c.ab);
        EXPECT_EQ(Intersects_Node(c.p, c.ab), c.node) << "(" << c.p.x << ", " << c.p.y << ") from " << Text(c.ab);
    }
}

TEST(GridRectTest, ConstructionNeedsAPositiveSize) {
    const GridRect r({2, 3}, {5, 4});
    EXPECT_EQ(r.left, 2);
    EXPECT_EQ(r.top, 3);
    EXPECT_EQ(r.right, 5);
    EXPECT_EQ(r.bottom, 4);
    EXPECT_EQ(r.Position(), (GridPosition{2, 3}));
    EXPECT_FALSE(r.IsMinimum());
    EXPECT_TRUE(GridRect({-4, 7}, {-3, 8}).IsMinimum());
    EXPECT_FALSE(GridRect({0, 0}, {1, 2}).IsMinimum());

    EXPECT_THROW(GridRect({2, 3}, {2, 4}), std::invalid_argument);
    EXPECT_THROW(GridRect({2, 3}, {3, 3}), std::invalid_argument);
    EXPECT_THROW(GridRect({2, 3}, {1, 4}), std::invalid_argument);
}

// The sides reach EPSILON past the corners: a segment through a corner crosses, one that
// passes the corner just beyond that reach does not.
TEST(GridRectTest, IntersectsTheBoundaryWithStretchedSides) {
    struct Case {
        FloatGridLine line;
        bool expected;
    };
    const GridRect square({0, 0}, {1, 1});
    const Case cases[] = {
        {{{-1, 0}, {1, 0}}, true},              // straight through
        {{{0, 0}, {3, 0}}, true},               // from the centre out
        {{{-0.25, -0.25}, {0.25, 0.25}}, false},  // wholly inside
        {{{-1, 0}, {0, 1}}, true},              // through the corner (-0.5, 0.5)
        {{{-1.55, -0.5}, {0.45, 1.5}}, true},   // 0.05 past the corner: within reach
        {{{-1.6, -0.5}, {0.4, 1.5}}, false},    // 0.1 past the corner: beyond reach
        {{{-2, 0.5}, {2, 0.5}}, true},          // along the bottom side: meets the stretched sides
        {{{-2, 0.6}, {2, 0.6}}, false},         // below their reach
        {{{-2, 2}, {2, 2}}, false},             // well clear
    };
    for (const auto& c : cases) EXPECT_EQ(square.Intersects(c.line), c.expected) << Text(c.line);
}

TEST(GridRectTest, SubdivideKeepsTheCrossedPartsInQuadrantOrder) {
    struct Case {
        GridRect rect;
        FloatGridLine line;
        std::vector<GridRect> expected;
    };
    const Case cases[] = {
        // Quadrants: a diagonal across a 4 x 4 block crosses all four (two at a corner).
        {GridRect({0, 0}, {4, 4}),
         {{0, 0}, {3, 3}},
         {GridRect({0, 0}, {2, 2}), GridRect({2, 0}, {4, 2}), GridRect({0, 2}, {2, 4}), GridRect({2, 2}, {4, 4})}},
        // A horizontal line in the top rows of a 3 x 3 block: the top quadrants only.
        {GridRect({0, 0}, {3, 3}), {{0, 0}, {2, 0}}, {GridRect({0, 0}, {1, 1}), GridRect({1, 0}, {3, 1})}},
        // One row: left and right halves, the right one wider.
        {GridRect({0, 5}, {3, 6}), {{2, 5}, {0, 5}}, {GridRect({0, 5}, {1, 6}), GridRect({1, 5}, {3, 6})}},
        // One column: top and bottom halves.
        {GridRect({7, 0}, {8, 5}), {{7, 3}, {7, 6}}, {GridRect({7, 2}, {8, 5})}},
        {GridRect({7, 0}, {8, 5}), {{7, 0}, {7, 4}}, {GridRect({7, 0}, {8, 2}), GridRect({7, 2}, {8, 5})}},
        // A single square gives itself when crossed, nothing when the segment stays inside.
        {GridRect({3, 3}, {4, 4}), {{3, 3}, {5, 3}}, {GridRect({3, 3}, {4, 4})}},
        {GridRect({3, 3}, {4, 4}), {{3, 3}, {3.25, 3.25}}, {}},
        // Off the map: rows -3 to -1 split by floor division, (-3 + 0) // 2 = -2.
        {GridRect({0, -3}, {1, 0}), {{0, -3}, {0, -1}}, {GridRect({0, -3}, {1, -2}), GridRect({0, -2}, {1, 0})}},
    };
    for (const auto& c : cases) {
        const GridRectList parts = c.rect.Subdivide(c.line);
        EXPECT_EQ(std::vector<GridRect>(parts.begin(), parts.end()), c.expected) << Text(c.line);
    }
}

struct SquaresCase {
    GridLine line;
    Squares expected;
};

const SquaresCase SQUARES_CASES[] = {
    {{{0, 0}, {3, 0}}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
    // Squares touching the diagonal only at a corner count.
    {{{0, 0}, {2, 2}}, {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {2, 1}, {1, 2}, {2, 2}}},
    {{{0, 0}, {4, 2}}, {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {3, 1}, {3, 2}, {4, 2}}},
    {{{0, 0}, {1, 3}}, {{0, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 2}, {1, 3}}},
    // Depth-first quadrant order, not order along the segment.
    {{{25, 25}, {30, 22}},
     {{27, 23}, {29, 22}, {30, 22}, {28, 23}, {29, 23}, {26, 24}, {27, 24}, {25, 25}, {26, 25}, {28, 24}}},
    {{{5, 5}, {5, 5}}, {}},
    {{{-2, 0}, {-2, 3}}, {{-2, 0}, {-2, 1}, {-2, 2}, {-2, 3}}},
    {{{-3, -1}, {0, -1}}, {{-3, -1}, {-2, -1}, {-1, -1}, {0, -1}}},
};

TEST(LineToGridPositionsTest, KnownSegmentsInEitherDirection) {
    for (const auto& c : SQUARES_CASES) {
        EXPECT_EQ(Line_To_Grid_Positions(c.line), c.expected) << Text(c.line);
        const GridLine reversed{c.line.b, c.line.a};
        EXPECT_EQ(Line_To_Grid_Positions(reversed), c.expected) << Text(reversed);
    }
}

TEST(LineToGridPositionsTest, AppendsToAReusedBuffer) {
    Squares buffer{{99, 99}};
    Line_To_Grid_Positions({{0, 0}, {3, 0}}, buffer);
    Line_To_Grid_Positions({{5, 5}, {5, 5}}, buffer);
    Line_To_Grid_Positions({{0, 0}, {1, 3}}, buffer);
    const Squares expected{{99, 99}, {0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 0},
                           {0, 1},   {1, 1}, {0, 2}, {1, 2}, {1, 3}};
    EXPECT_EQ(buffer, expected);
}

// Over every segment between squares of a small block: each crossed square comes once,
// lies in the bounding block, includes both ends, crosses the segment by itself, and the
// list is the same from either end. Squares along a straight row or column are all there.
TEST(LineToGridPositionsTest, EverySegmentOfABlock) {
    const int n = 7;
    for (int x1 = 0; x1 < n; ++x1)
        for (int y1 = 0; y1 < n; ++y1)
            for (int x2 = 0; x2 < n; ++x2)
                for (int y2 = 0; y2 < n; ++y2) {
                    const GridLine line{{x1, y1}, {x2, y2}};
                    const Squares squares = Line_To_Grid_Positions(line);
                    SCOPED_TRACE(Text(line));
                    if (line.a == line.b) {
                        EXPECT_TRUE(squares.empty());
                        continue;
                    }
                    const std::set<GridPosition> unique(squares.begin(), squares.end());
                    EXPECT_EQ(unique.size(), squares.size());
                    EXPECT_TRUE(unique.contains(line.a));
                    EXPECT_TRUE(unique.contains(line.b));
                    for (const GridPosition& s : squares) {
                        EXPECT_TRUE(s.x >= std::min(x1, x2) && s.x <= std::max(x1, x2) && s.y >= std::min(y1, y2) &&
                                    s.y <= std::max(y1, y2));
                        EXPECT_TRUE(Intersects_Grid_Square(s, line)) << "(" << s.x << ", " << s.y << ")";
                    }
                    EXPECT_EQ(Line_To_Grid_Positions({line.b, line.a}), squares);
                    if (x1 == x2 || y1 == y2) {
                        EXPECT_EQ(squares.size(), static_cast<std::size_t>(std::abs(x2 - x1) + std::abs(y2 - y1) + 1));
                    }
                }
}

TEST(IntersectsGridSquareTest, OneSquareAgainstASegment) {
    struct Case {
        GridPosition square;
        GridLine ab;
        bool expected;
    };
    const Case cases[] = {
        {{1, 0}, {{0, 0}, {2, 2}}, true},   // touched at a corner only
        {{2, 0}, {{0, 0}, {2, 2}}, false},
        {{0, 0}, {{0, 0}, {3, 0}}, true},   // the end square: the segment leaves it
        {{4, 0}, {{0, 0}, {3, 0}}, false},  // just past the end
        {{3, 3}, {{3, 3}, {3, 3}}, false},  // a point crosses nothing
    };
    for (const auto& c : cases)
        EXPECT_EQ(Intersects_Grid_Square(c.square, c.ab), c.expected)
            << "(" << c.square.x << ", " << c.square.y << ") and " << Text(c.ab);
}

}  // namespace
}  // namespace tolvane
