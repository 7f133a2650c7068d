// The pipe indexes: rotation through a square's pipes, lazy dropping of destroyed pipes,
// and the exact and storm traces with their counts.
#include "world/pipe_grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "world/map_items.h"

namespace tolvane {
namespace {

// Checks two indexes from map squares to the pipes that cross them, one filled by an exact trace
// and one by a storm trace that may enter a square several times. Add_Pipe walks the traced path
// and appends the pipe to each square, and Get_Pipe_Rotate hands out a square's pipes in turn.
// Destroyed pipes leave a square only when a later call touches it, so the tests read the lists
// with Get_Pipes, which shows them as stored. Pipes here join nodes made on the spot and belong to
// no network.
std::shared_ptr<Pipe> Pipe_Between(GridPosition a, GridPosition b) {
    return std::make_shared<Pipe>(std::make_shared<Node>(a), std::make_shared<Node>(b), 1.0);
}

// A square not yet in the map starts at 0, so each visit adds one. The order of the path is lost,
// so tests that care about order compare the path itself.
std::map<GridPosition, int> Counts(const std::vector<GridPosition>& path) {
    std::map<GridPosition, int> counts;
    for (GridPosition p : path) counts[p] += 1;
    return counts;
}

// Looking up an unknown square must not create an entry for it, as operator[] on a map would.
TEST(PipeGridTest, SquareWithNoEntryHasNoPipes) {
    Pipe_Grid grid;
    EXPECT_TRUE(grid.Get_Pipes({5, 5}).empty());
    EXPECT_EQ(grid.Get_Pipe_Rotate({5, 5}), nullptr);
    EXPECT_FALSE(grid.pipe_grid.contains({5, 5}));
}

TEST(PipeGridTest, RotationReturnsLivePipesInTurnAndDropsDestroyedOnes) {
    Pipe_Grid grid;
    auto a = Pipe_Between({5, 2}, {5, 8});
    auto b = Pipe_Between({2, 5}, {8, 5});
    grid.Add_Pipe(a);
    grid.Add_Pipe(b);
    // Turns start with the pipe added first and wrap round: a, b, then a again.
    EXPECT_EQ(grid.Get_Pipe_Rotate({5, 5}), a);
    EXPECT_EQ(grid.Get_Pipe_Rotate({5, 5}), b);
    EXPECT_EQ(grid.Get_Pipe_Rotate({5, 5}), a);

    b->Prepare_To_Die();
    a->Prepare_To_Die();
    auto c = Pipe_Between({3, 3}, {7, 7});
    // Adding c drops the destroyed pipes only from the squares of c's path.
    grid.Add_Pipe(c);
    EXPECT_EQ(grid.Get_Pipes({5, 5}), (std::vector<std::shared_ptr<Pipe>>{c}));
    // c runs along the diagonal from {3,3} to {7,7} and never touches {5,2}, so the destroyed a is
    // still listed there.
    EXPECT_EQ(grid.Get_Pipes({5, 2}), (std::vector<std::shared_ptr<Pipe>>{a}));
    EXPECT_EQ(grid.Get_Pipes({2, 5}), (std::vector<std::shared_ptr<Pipe>>{b}));
}

// The destroyed pipe is the one next in turn. The call drops it and returns b at once instead of
// nullptr, and b then comes up every time as the only one left.
TEST(PipeGridTest, RotationSkipsAPipeDestroyedInBetween) {
    Pipe_Grid grid;
    auto a = Pipe_Between({5, 2}, {5, 8});
    auto b = Pipe_Between({2, 5}, {8, 5});
    grid.Add_Pipe(a);
    grid.Add_Pipe(b);
    a->Prepare_To_Die();
    EXPECT_EQ(grid.Get_Pipe_Rotate({5, 5}), b);
    EXPECT_EQ(grid.Get_Pipes({5, 5}), (std::vector<std::shared_ptr<Pipe>>{b}));
    EXPECT_EQ(grid.Get_Pipe_Rotate({5, 5}), b);
}

TEST(PipeGridTest, SquareOfOnlyDestroyedPipesIsEmptiedButKept) {
    Pipe_Grid grid;
    auto a = Pipe_Between({5, 2}, {5, 8});
    auto b = Pipe_Between({2, 5}, {8, 5});
    grid.Add_Pipe(a);
    grid.Add_Pipe(b);
    a->Prepare_To_Die();
    b->Prepare_To_Die();
    EXPECT_EQ(grid.Get_Pipe_Rotate({5, 5}), nullptr);
    // The search ends once the last destroyed pipe is dropped, leaving an empty list under the
    // key, unlike a square that never had a pipe.
    ASSERT_TRUE(grid.pipe_grid.contains({5, 5}));
    EXPECT_TRUE(grid.Get_Pipes({5, 5}).empty());
}

TEST(PipeGridTest, ExactPathEntersEachCrossedSquareOnce) {
    Pipe_Grid grid;
    auto p = Pipe_Between({25, 25}, {30, 22});
    grid.Add_Pipe(p);
    // The squares are compared in the order the trace yields them, which does not run from one end
    // to the other.
    const std::vector<GridPosition> expected = {{27, 23}, {29, 22}, {30, 22}, {28, 23}, {29, 23},
                                                {26, 24}, {27, 24}, {25, 25}, {26, 25}, {28, 24}};
    EXPECT_EQ(grid.Get_Path(*p->n1, *p->n2), expected);
    // As many grid entries as path squares means that no square repeats and none was added outside
    // the path.
    EXPECT_EQ(grid.pipe_grid.size(), expected.size());
    for (GridPosition square : expected) EXPECT_EQ(grid.Get_Pipes(square).size(), 1u);
}

TEST(PipeGridTest, StormPathsEnterSquaresWithTheirCounts) {
    struct Case {
        GridPosition a, b;
        std::vector<GridPosition> path;
    };
    const Case cases[] = {
        {{0, 0}, {3, 0}, {{0, 0}, {0, 0}, {1, 0}, {1, 0}, {2, 0}, {2, 0}, {3, 0}, {3, 0}}},
        {{0, 0}, {1, 1}, {{0, 0}, {0, 1}, {1, 1}, {1, 2}, {1, 1}}},
        // Ending on the last row or column, a diagonal pipe has an entry one square off the map.
        {{48, 48}, {49, 49}, {{48, 48}, {48, 49}, {49, 49}, {49, 50}, {49, 49}}},
        {{43, 40},
         {49, 47},
         {{43, 40},
          {44, 40},
          {44, 41},
          {45, 41},
          {45, 42},
          {45, 42},
          {46, 43},
          {46, 43},
          {47, 44},
          {47, 44},
          {48, 45},
          {48, 45},
          {48, 46},
          {49, 46},
          {49, 47},
          {50, 47},
          {49, 47}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.a.x) + "," + ::testing::PrintToString(c.b.x));
        // A new grid for each case, since the cases share squares such as {0,0} and their counts
        // would add up.
        Storm_Pipe_Grid grid;
        EXPECT_EQ(grid.Get_Path(c.a, c.b), c.path);
        auto p = Pipe_Between(c.a, c.b);
        grid.Add_Pipe(p);
        for (const auto& [square, count] : Counts(c.path)) {
            EXPECT_EQ(grid.Get_Pipes(square).size(), static_cast<std::size_t>(count));
        }
    }

    Storm_Pipe_Grid grid;
    // Between the same ends the exact trace crosses ten squares; this one visits seven, leaving
    // out {27,23}, {28,24} and {29,22}, and counts the end {30,22} three times.
    const std::map<GridPosition, int> expected = {{{25, 25}, 2}, {{26, 25}, 1}, {{26, 24}, 1}, {{27, 24}, 2},
                                                  {{28, 23}, 2}, {{29, 23}, 2}, {{30, 22}, 3}};
    const std::vector<GridPosition> forward = grid.Get_Path({25, 25}, {30, 22});
    std::vector<GridPosition> backward = grid.Get_Path({30, 22}, {25, 25});
    EXPECT_EQ(Counts(forward), expected);
    std::reverse(backward.begin(), backward.end());
    // Tracing from the other end gives the same visits in reverse, so for this pair the counts do
    // not depend on which node is n1.
    EXPECT_EQ(backward, forward);
}

}  // namespace
}  // namespace tolvane
