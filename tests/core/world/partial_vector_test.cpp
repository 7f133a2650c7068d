// Points part of the way along a segment.
#include "world/partial_vector.h"

#include <gtest/gtest.h>

namespace tolvane {
namespace {

TEST(PartialVectorTest, GridPositions) {
    struct Case {
        FloatGridPosition a, b;
        PartialFraction fraction;
        FloatGridPosition expected;
    };
    const Case cases[] = {
        {{0, 0}, {10, 4}, {1, 4}, {2.5, 1.0}},
        {{3, -2}, {7, 5}, {0, 9}, {3, -2}},    // none of the way: the first point
        {{3, -2}, {7, 5}, {9, 9}, {7, 5}},     // all of the way: the second
        {{4, 6}, {2, 2}, {0.5, 1.0}, {3, 4}},  // midpoint, running backwards
        // Multiplying before dividing: (10 * 1) / 3 is 3.3333333333333335, while
        // 10 * (1 / 3) would give 3.333333333333333.
        {{1, 1}, {11, 8}, {1, 3}, {4.333333333333334, 3.3333333333333335}},
    };
    for (const auto& c : cases) {
        const FloatGridPosition p = Partial_Vector(c.a, c.b, c.fraction);
        EXPECT_EQ(p.x, c.expected.x) << c.fraction.first << "/" << c.fraction.second;
        EXPECT_EQ(p.y, c.expected.y) << c.fraction.first << "/" << c.fraction.second;
    }
}

TEST(PartialVectorTest, SurfacePositionsForDrawing) {
    const FloatSurfacePosition p = Partial_Vector(FloatSurfacePosition{100, 201}, FloatSurfacePosition{300, 101}, {3, 8});
    EXPECT_EQ(p.x, 175.0);
    EXPECT_EQ(p.y, 163.5);
}

}  // namespace
}  // namespace tolvane
