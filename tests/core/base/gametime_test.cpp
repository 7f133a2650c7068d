// The game clock: accumulation of frame steps and the day taken from it.
#include "base/gametime.h"

#include <gtest/gtest.h>

namespace tolvane {
namespace {

Game_Time After_Frames(int frames) {
    Game_Time clock;
    for (int i = 0; i < frames; ++i) clock.Advance(1.0 / 35.0);
    return clock;
}

TEST(GameTimeTest, StartsAtZero) {
    const Game_Time clock;
    EXPECT_EQ(clock.time(), 0.0);
    EXPECT_EQ(clock.Get_Day(), 0);
}

// The clock accumulates frame steps; days come from the accumulated sum, which drifts
// from frames / 35 in both directions.
TEST(GameTimeTest, DaysComeFromTheAccumulatedTime) {
    struct Case {
        int frames;
        double time;
        int day;
    };
    const Case cases[] = {
        {34, 0.9714285714285716, 0},
        {35, 1.0000000000000002, 1},
        {70, 1.9999999999999967, 1},  // two days of frames, still day 1
        {71, 2.0285714285714254, 2},
    };
    for (const auto& c : cases) {
        const Game_Time clock = After_Frames(c.frames);
        EXPECT_EQ(clock.time(), c.time) << c.frames << " frames";
        EXPECT_EQ(clock.Get_Day(), c.day) << c.frames << " frames";
    }
}

TEST(GameTimeTest, RestoredClockGoesOnFromItsTime) {
    Game_Time clock(41.95);
    EXPECT_EQ(clock.Get_Day(), 41);
    clock.Advance(0.1);
    EXPECT_EQ(clock.time(), 41.95 + 0.1);
    EXPECT_EQ(clock.Get_Day(), 42);
}

}  // namespace
}  // namespace tolvane
