// A short soak: chained expert games with the scripted builder leave nothing behind.
#include "game/soak.h"

#include <gtest/gtest.h>

#include "core/game/recording_tools.h"

namespace tolvane {
namespace {

TEST(Soak, ExpertGamesThatKeepRebuildingFreeEverythingTheyMade) {
    const Soak_Report report = Run_Soak(1000.0);
    EXPECT_GE(report.days, 1000.0);
    EXPECT_GE(report.games, 1);
    EXPECT_GE(report.frames, 1000 * 35);
    EXPECT_EQ(report.items_left, 0u);
}

TEST(Soak, RecordedSoakGamesPlayBack) {
    const std::string file = testing_support::Scratch_File("soak.rec");
    const Soak_Report report = Run_Soak(120.0, file);
    EXPECT_EQ(report.items_left, 0u);
    // The last game's recording is complete and plays back.
    testing_support::Play_Back(file);
}

}  // namespace
}  // namespace tolvane
