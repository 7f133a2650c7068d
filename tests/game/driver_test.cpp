// The headless driver: set-up per play mode, the test keys, and where the script may act.
#include "game/driver.h"

#include <gtest/gtest.h>

#include "game/recording_tools.h"
#include "seasons/season_fixtures.h"

namespace tolvane {
namespace {

using namespace testing_support;

// Runs whole games through the driver without a window, and checks which play modes let test keys
// and a script act. A key is queued by Special_Key and shows its effect once a frame has run.
// Recording and playback are tied by a file: one driver writes it, and a later one takes its level
// and frames from it until they run out.
TEST(Driver, TheSeasonKeyActsOnlyInARecordedGame) {
    Feedback_Recorder rec;
    for (PlayMode mode : {PlayMode::OFF, PlayMode::RECORD}) {
        Driver_Options options;
        options.mode = mode;
        options.record_file = Scratch_File("advance.rec");
        Driver driver(options);
        // The season is still quiet on day 2, so a change seen after the next frame comes from the
        // key and not from the calendar.
        driver.Run_Until_Day(2.0);
        ASSERT_EQ(driver.Game().season, Season::QUIET);
        driver.Special_Key("ADVANCE");
        driver.Frame();
        // The plain source neither records nor performs a test key.
        EXPECT_EQ(driver.Game().season, mode == PlayMode::RECORD ? Season::ALIEN : Season::QUIET);
    }
    EXPECT_TRUE(rec.Posted("SEASON ADVANCE CHEAT"));
}

TEST(Driver, RefusesUnknownSpecialActions) {
    Driver driver(Driver_Options{});
    EXPECT_THROW(driver.Special_Action("TELEPORT"), PlaybackError);
    Feedback_Recorder rec;
    driver.Special_Action("SCREENSHOT");
    EXPECT_TRUE(rec.Posted("SCREENSHOT CHEAT"));
}

TEST(Driver, TheScriptPlaysOnlyInUnpausedFramesOfAGameThatTakesInput) {
    int calls = 0;
    auto count = [&calls](Driver&) { ++calls; };
    Driver_Options options;
    options.mode = PlayMode::RECORD;
    options.level = MenuCommand::BEGINNER;
    options.record_file = Scratch_File("script-calls.rec");
    {
        Driver recorder(options);
        recorder.Set_Script(count);
        recorder.Run(10);
        // An open menu pauses the game: the second ten frames are counted in Frames_Run but do not
        // call the script.
        recorder.menu_open = true;
        recorder.Run(10);
        EXPECT_EQ(calls, 10);
        EXPECT_EQ(recorder.Frames_Run(), 20);
    }
    calls = 0;
    Driver_Options playback;
    playback.mode = PlayMode::PLAYBACK;
    // Only the file is named here and no level is set, so the level read below comes from the
    // recording.
    playback.playback_file = options.record_file;
    Driver player(playback);
    EXPECT_EQ(player.Level(), MenuCommand::BEGINNER);
    player.Set_Script(count);
    // The recording holds twenty frames, so asking for a hundred runs off its end. The script
    // stays silent throughout, as input comes from the file during playback.
    EXPECT_THROW(player.Run(100), PlaybackEOF);
    EXPECT_EQ(calls, 0);
}

TEST(Driver, AnEmptyRecordingEndsAtOnce) {
    Driver_Options playback;
    playback.mode = PlayMode::PLAYBACK;
    playback.playback_file = std::string(TOLVANE_SOURCE_DIR) + "/tests/data/recordings/empty/empty.bin";
    // The exception comes from the constructor, before a frame is asked for, so callers must guard
    // the construction as well as Run.
    EXPECT_THROW(Driver{playback}, PlaybackEOF);
}

}  // namespace
}  // namespace tolvane
