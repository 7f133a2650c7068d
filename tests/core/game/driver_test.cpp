// The headless driver: set-up per play mode, the test keys, and where the script may act.
#include "game/driver.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/game/recording_tools.h"
#include "core/seasons/season_fixtures.h"
#include "game/scripted_player.h"

namespace tolvane {
namespace {

using namespace testing_support;

TEST(Driver, TheSeasonKeyActsInRecordedAndUnrecordedGames) {
    Feedback_Recorder rec;
    for (PlayMode mode : {PlayMode::OFF, PlayMode::RECORD}) {
        Driver_Options options;
        options.mode = mode;
        options.seed = 5;
        options.record_file = Scratch_File("advance.rec");
        Driver driver(options);
        driver.Run_Until_Day(2.0);
        // The game must still be in its quiet season here, or the change below could not be put
        // down to the key.
        ASSERT_EQ(driver.Game().season, Season::QUIET);
        driver.Special_Key("ADVANCE");
        // The season is checked after one more frame has run, not straight after the key press.
        driver.Frame();
        EXPECT_EQ(driver.Game().season, Season::ALIEN);
    }
    EXPECT_TRUE(rec.Posted("SEASON ADVANCE CHEAT"));
}

// Ends a recorded game by key shortly after day 1.5, then plays the file back and compares the
// result and the exact clock time.
TEST(Driver, TheEndKeysAreRecordedAndEndThePlayedBackGameTheSameWay) {
    struct Case {
        const char* key;
        bool win;
        const char* message;
    };
    for (const Case& c :
         {Case{"WIN", true, "GAME END CHEAT (WIN)"}, Case{"LOSE", false, "GAME END CHEAT (LOSE)"}}) {
        SCOPED_TRACE(c.key);
        Feedback_Recorder rec;
        Driver_Options options;
        options.mode = PlayMode::RECORD;
        options.seed = 7;
        options.record_file = Scratch_File(std::string("end-") + c.key + ".rec");
        // Kept outside the block because the recording driver is destroyed before the replay opens
        // its file.
        double ended_on = 0;
        {
            Driver driver(options);
            driver.Run_Until_Day(1.5);
            driver.Special_Key(c.key);
            driver.Run(5);
            ASSERT_FALSE(driver.Running());
            EXPECT_EQ(driver.Game().win, c.win);
            ended_on = driver.Game().game_time.time();
        }
        EXPECT_TRUE(rec.Posted(c.message));

        Driver_Options playback;
        playback.mode = PlayMode::PLAYBACK;
        playback.playback_file = options.record_file;
        Driver replay(playback);
        // The replay may stop because the game ends or because the packets run out, which throws
        // PlaybackEOF; either is accepted. The 1000 frames are only an upper bound, as day 1.5
        // comes after some 53 frames at 35 a day.
        try {
            replay.Run(1000);
        } catch (const PlaybackEOF&) {
        }
        EXPECT_FALSE(replay.Running());
        EXPECT_EQ(replay.Game().win, c.win);
        // Exact equality of doubles is meant: the clock is a sum of frame steps, so one frame more
        // or less in the replay would show.
        EXPECT_EQ(replay.Game().game_time.time(), ended_on);
    }
}

TEST(Driver, AFixedSeedMakesTheSameRecordingEveryTime) {
    Driver_Options options;
    options.mode = PlayMode::RECORD;
    options.level = MenuCommand::EXPERT;
    options.seed = 0x12345678;
    std::vector<std::vector<Packet>> recordings;
    for (const char* name : {"fixed-seed-1.rec", "fixed-seed-2.rec"}) {
        options.record_file = Scratch_File(name);
        {
            Driver driver(options);
            driver.Run_Until_Day(3.0);
        }
        // Read only after the block above has destroyed the driver that wrote the file.
        recordings.push_back(Read_Packets(options.record_file));
    }
    // More than two packets means the comparison below covers something beyond the opening packet
    // and the seed at index 1.
    ASSERT_GT(recordings[0].size(), 2u);
    ASSERT_EQ(recordings[0][1].name, "SEED");
    // The seed packet holds the seed given, least significant byte first.
    EXPECT_EQ(
        std::vector<std::uint8_t>(recordings[0][1].payload.begin(), recordings[0][1].payload.begin() + 4),
        (std::vector<std::uint8_t>{0x78, 0x56, 0x34, 0x12}));
    EXPECT_EQ(recordings[0], recordings[1]);

    // A SEED packet holds 32 bits: a larger seed is refused rather than cut short.
    options.seed = std::uint64_t{1} << 32;
    // 1 << 32 is the first value that does not fit; cut to 32 bits it would become seed 0.
    EXPECT_THROW(Driver{options}, std::invalid_argument);
}

TEST(Driver, RefusesUnknownSpecialActions) {
    Driver driver(Driver_Options{});
    EXPECT_THROW(driver.Special_Action("TELEPORT"), PlaybackError);
    // Set up after the refused action and before the accepted one, so it is listening when the
    // screenshot message is posted.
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
        // An open menu pauses the game, yet its frames still count: ten played and ten paused give
        // 20 frames run but only 10 script calls.
        recorder.menu_open = true;
        recorder.Run(10);
        EXPECT_EQ(calls, 10);
        EXPECT_EQ(recorder.Frames_Run(), 20);
    }
    // The same counter serves the playback, so it must start again from zero.
    calls = 0;
    Driver_Options playback;
    playback.mode = PlayMode::PLAYBACK;
    playback.playback_file = options.record_file;
    Driver player(playback);
    // The playback options name no level; it comes from the recording, already at construction.
    EXPECT_EQ(player.Level(), MenuCommand::BEGINNER);
    player.Set_Script(count);
    // 100 frames are more than the recording holds, so the run reaches its end, and the script is
    // not called once on the way.
    EXPECT_THROW(player.Run(100), PlaybackEOF);
    EXPECT_EQ(calls, 0);
}

// A player may build while the pause key holds the game: those actions land in the recording
// between two unpaused frames, and the played-back game (which never pauses) performs them at
// the same point of the game, so it goes on exactly as the recorded one.
TEST(Driver, BuildingWhilePausedByTheKeyPlaysBackTheSame) {
    Driver_Options options;
    options.mode = PlayMode::RECORD;
    options.level = MenuCommand::BEGINNER;
    options.seed = 77;
    options.record_file = Scratch_File("paused-building.rec");
    std::vector<Historical_Record> recorded;
    std::size_t nodes = 0;
    long paused_frames = 0;
    {
        Driver recorder(options);
        recorder.Set_Script(Builder_Script(false, 3));
        while (recorder.Running() && recorder.Game().game_time.time() < 40.0) {
            // 40 frames of play, then 25 held by the pause key, in which the script still builds.
            const bool pause = recorder.Frames_Run() % 65 >= 40;
            // Set before Frame so that it governs the very frame measured below.
            recorder.pauses.Set(Pause_Reason::KEY, pause);
            const std::size_t before = recorder.Game().net->node_list.size();
            const double time = recorder.Game().game_time.time();
            recorder.Frame();
            if (pause) {
                ++paused_frames;
                // A held frame must leave the clock untouched, even when the script builds in it.
                EXPECT_EQ(recorder.Game().game_time.time(), time);
                nodes += recorder.Game().net->node_list.size() - before;
            }
        }
        recorded = recorder.Game().historian;
    }
    // Forty days are about 1400 played frames, or 35 stretches of 40, with some 850 held frames
    // between them; 500 leaves room.
    EXPECT_GT(paused_frames, 500);
    EXPECT_GT(nodes, 0u) << "nothing was built while paused";

    const Game_Outcome played = Play_Back(options.record_file);
    // Must stop the test on a mismatch, since the loop indexes both histories by the same number.
    ASSERT_EQ(played.history.size(), recorded.size());
    for (std::size_t i = 0; i < played.history.size(); ++i) EXPECT_EQ(played.history[i], recorded[i]) << i;
}

TEST(Driver, AnEmptyRecordingEndsAtOnce) {
    Driver_Options playback;
    playback.mode = PlayMode::PLAYBACK;
    playback.playback_file = std::string(TOLVANE_SOURCE_DIR) + "/tests/data/recordings/empty/empty.bin";
    // The end is met while the driver is being constructed, before a single frame is asked for.
    EXPECT_THROW(Driver{playback}, PlaybackEOF);
}

}  // namespace
}  // namespace tolvane
