// Seeking in a recording lands on exactly the state a straight playback reaches, and goes on
// from there exactly as the straight playback does.
#include "game/seek.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <string>
#include <vector>

#include "core/game/recording_tools.h"
#include "game/snapshot.h"

namespace tolvane {
namespace {

using testing_support::Damage_Middle_Action;
using testing_support::Packet_Bytes;
using testing_support::Read_Packets;
using testing_support::Scratch_File;
using testing_support::Write_Raw;

std::string Kept(const std::string& name) {
    return std::string(TOLVANE_SOURCE_DIR) + "/tests/data/recordings/" + name;
}

// The game's state as a snapshot, without the line on where and when its data was made
// (a time stamp to the second, which two replays of one recording need not share).
std::vector<std::uint8_t> State_Of(Game_Data& g) {
    g.sysinfo.clear();
    return Encode_Snapshot(g);
}

// A straight playback from the start: the snapshot after each frame in `frames` (the frame
// that meets the end of the recording included), and how many frames it ran.
struct Straight_Run {
    std::map<long, std::vector<std::uint8_t>> snapshots;
    long frames = 0;
};

Straight_Run Play_Straight(const std::string& file, const std::vector<long>& frames) {
    Straight_Run run;
    Driver_Options options;
    options.mode = PlayMode::PLAYBACK;
    options.playback_file = file;
    Driver driver(options);
    auto keep = [&] {
        for (long f : frames) {
            if (f == run.frames) run.snapshots[f] = State_Of(driver.Game());
        }
    };
    keep();
    try {
        while (driver.Running()) {
            ++run.frames;
            driver.Frame();
            keep();
        }
    } catch (const PlaybackEOF&) {
        keep();
    }
    return run;
}

// Equal snapshots, or where they first differ.
::testing::AssertionResult Same_Snapshot(const std::vector<std::uint8_t>& got,
                                         const std::vector<std::uint8_t>& want) {
    if (got == want) return ::testing::AssertionSuccess();
    std::size_t at = 0;
    while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
    return ::testing::AssertionFailure()
           << "snapshots of " << got.size() << " and " << want.size() << " bytes first differ at byte " << at;
}

// Goes on `count` frames after a seek, stopping quietly where the recording ends.
void Go_On(Driver& driver, long count) {
    try {
        for (long i = 0; i < count && driver.Running(); ++i) driver.Frame();
    } catch (const PlaybackEOF&) {
    }
}

class Seek_Test : public ::testing::TestWithParam<std::string> {};

TEST_P(Seek_Test, LandsOnTheStraightPlaybacksStateAndGoesOnFromThere) {
    const std::string file = Kept(GetParam());
    const long last = Recording_Frames(file);
    ASSERT_GT(last, 100);
    const long middle = last / 2;
    const long go_on = (last - middle) / 2;
    const Straight_Run straight = Play_Straight(file, {0, 1, middle, middle + go_on, last});
    ASSERT_EQ(straight.frames, last);

    struct Case {
        const char* name;
        std::vector<long> seeks;  // done one after the other; the last one is checked
        long lands_on;
        bool at_end;
    };
    const std::vector<Case> cases = {
        {"the start", {0}, 0, false},
        {"the first frame", {1}, 1, false},
        {"the middle", {middle}, middle, false},
        {"the last frame", {last}, last, true},
        {"beyond the end", {last + 5000}, last, true},
        {"back from the end to the start", {LONG_MAX, 0}, 0, false},
        {"back from the end to the middle", {last, middle}, middle, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recording_Seek seek;
        for (long target : c.seeks) seek = Seek_Recording(file, target);
        EXPECT_EQ(seek.frame, c.lands_on);
        EXPECT_EQ(seek.at_end, c.at_end);
        EXPECT_TRUE(Same_Snapshot(State_Of(seek.driver->Game()), straight.snapshots.at(c.lands_on)));
    }

    // The seek's random source reads on from the right place: the game that goes on from a
    // seek to the middle matches the straight playback further on.
    Recording_Seek seek = Seek_Recording(file, middle);
    Go_On(*seek.driver, go_on);
    EXPECT_TRUE(Same_Snapshot(State_Of(seek.driver->Game()), straight.snapshots.at(middle + go_on)));

    // The game handed over to another frame loop is the one the seek reached.
    seek = Seek_Recording(file, middle);
    Driver::Handover handed = seek.driver->Release();
    seek.driver.reset();
    EXPECT_TRUE(Same_Snapshot(State_Of(*handed.game), straight.snapshots.at(middle)));
}

// A recording that goes on to its clean end, one whose game was lost, one made in the window.
INSTANTIATE_TEST_SUITE_P(Kept_Recordings, Seek_Test,
                         ::testing::Values("seasons_beginner.rec", "lost_expert.rec", "window_beginner.rec"),
                         [](const auto& info) {
                             std::string name = info.param;
                             return name.substr(0, name.find('.'));
                         });

TEST(Seek, DamagedRecordingPlaysUpToItsDamageAndSeeksThereFail) {
    // The middle one of the actions that name squares moved to a square outside the map: the
    // damage shows only when its frame is played.
    auto packets = Read_Packets(Kept("window_beginner.rec"));
    Damage_Middle_Action(packets);
    const std::string file = Scratch_File("seek-damaged.rec");
    Write_Raw(file, Packet_Bytes(packets));

    bool damaged = false;
    const long frames = Recording_Frames(file, &damaged);
    EXPECT_TRUE(damaged);
    EXPECT_GT(frames, 0);
    EXPECT_LT(frames, Recording_Frames(Kept("window_beginner.rec")));
    EXPECT_THROW(Recording_Frames(file), PlaybackError);
    EXPECT_NO_THROW(Seek_Recording(file, frames - 1));
    EXPECT_THROW(Seek_Recording(file, frames), PlaybackError);
}

TEST(Seek, EmptyRecordingEndsDuringTheSetUp) {
    EXPECT_THROW(Seek_Recording(Kept("empty/empty.bin"), 10), PlaybackEOF);
}

TEST(Seek, DayJumpsStayWithinTheRecording) {
    struct Case {
        long frame;
        double days;
        long last;
        long expected;
    };
    const Case cases[] = {
        {0, 10, 1000, 350},    {700, -10, 1000, 350},  {100, -10, 1000, 0},
        {900, 10, 1000, 1000}, {1000, 10, 1000, 1000}, {0, -10, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Frame_After_Days(c.frame, c.days, c.last), c.expected)
            << c.frame << " + " << c.days << " days of " << c.last;
    }
}

}  // namespace
}  // namespace tolvane
