// The integer line walk, irregularities included: the storm grid depends on them.
#include "world/bresenham.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tolvane {
namespace {

using Points = std::vector<GridPosition>;

TEST(BresenhamTest, WalksWithTheirQuirks) {
    struct Case {
        GridPosition start, end;
        Points expected;
    };
    const Case cases[] = {
        // The start comes twice: the row step is taken before each column's point.
        {{0, 0}, {4, 2}, {{0, 0}, {0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
        {{0, 0}, {5, 1}, {{0, 0}, {0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 1}}},
        {{0, 0}, {4, -2}, {{0, 0}, {0, 0}, {1, -1}, {2, -1}, {3, -2}, {4, -2}}},
        // At 45 degrees every point after the start is a row beyond the line, and the walk
        // overshoots the end before appending it.
        {{0, 0}, {2, 2}, {{0, 0}, {0, 1}, {1, 2}, {2, 3}, {2, 2}}},
        {{0, 0}, {3, 0}, {{0, 0}, {0, 0}, {1, 0}, {2, 0}, {3, 0}}},
        // Steep lines are walked with the axes swapped.
        {{0, 0}, {0, 3}, {{0, 0}, {0, 0}, {0, 1}, {0, 2}, {0, 3}}},
        // Steep and running left: walked from the other end, so here the end comes twice.
        {{0, 0}, {2, -4}, {{0, 0}, {0, -1}, {1, -2}, {1, -3}, {2, -4}, {2, -4}}},
        {{5, 5}, {5, 5}, {{5, 5}, {5, 5}}},
        {{30, 12}, {26, 12}, {{30, 12}, {29, 12}, {28, 12}, {27, 12}, {26, 12}, {26, 12}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Line(c.start, c.end), c.expected)
            << "(" << c.start.x << ", " << c.start.y << ") to (" << c.end.x << ", " << c.end.y << ")";
    }
}

// Every walk backwards is the reverse of the walk forwards, in every octant.
TEST(BresenhamTest, BackwardsIsTheReverse) {
    const GridPosition centre{25, 25};
    for (int dx = -6; dx <= 6; ++dx) {
        for (int dy = -6; dy <= 6; ++dy) {
            const GridPosition end{centre.x + dx, centre.y + dy};
            Points backwards = Line(end, centre);
            std::reverse(backwards.begin(), backwards.end());
            EXPECT_EQ(Line(centre, end), backwards) << "offset (" << dx << ", " << dy << ")";
        }
    }
}

}  // namespace
}  // namespace tolvane
