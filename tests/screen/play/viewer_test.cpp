// The viewer on a long recording without its end record: it opens at once with the length
// unknown, counts it as its film prepares, answers a close in the middle of a jump that
// counts, and ends its count on the same last frame (and damage) as counting through at once.
#include "play/viewer.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "core/game/recording_tools.h"
#include "core/game/scratch_home.h"
#include "game/film.h"
#include "game/kept_games.h"
#include "game/seek.h"
#include "game/snapshot.h"
#include "game/soak.h"

namespace tolvane {
namespace {

using testing_support::Packet_Bytes;
using testing_support::Read_Packets;
using testing_support::Scratch_File;
using testing_support::Scratch_Home;
using testing_support::Write_Raw;

// A long Peaceful game as the soak tool records it, kept whole (with END), and as an older
// or cut-off recording leaves it (without END, in one stream). Made once for all tests.
struct Long_Recordings {
    std::string with_end;
    std::string without_end;
    // A copy without END whose middle action names a square off the map.
    std::string damaged;
};

const Long_Recordings& Long_Game() {
    static const Long_Recordings made = [] {
        Long_Recordings r;
        r.with_end = Scratch_File("viewer-long.rec");
        Record_Long_Game(300.0, r.with_end);
        std::vector<Packet> packets = Read_Packets(r.with_end);
        if (packets.empty() || packets.back().name != END_PACKET) throw std::runtime_error("no END recorded");
        packets.pop_back();
        r.without_end = Scratch_File("viewer-long-no-end.rec");
        Write_Raw(r.without_end, Packet_Bytes(packets));
        testing_support::Damage_Middle_Action(packets);
        r.damaged = Scratch_File("viewer-long-damaged.rec");
        Write_Raw(r.damaged, Packet_Bytes(packets));
        return r;
    }();
    return made;
}

// The play screen as far as the viewer sees it: the game shown, and the window's close.
class Fake_Host : public Viewer_Host {
  public:
    explicit Fake_Host(const std::string& file) {
        Driver_Options options;
        options.mode = PlayMode::PLAYBACK;
        options.playback_file = file;
        shown = std::make_unique<Driver>(options);
    }
    const Game_Data& Viewed_Game() const override { return adopted.game ? *adopted.game : shown->Game(); }
    void Adopt_Jump(Driver::Handover game, bool) override {
        adopted = std::move(game);
        ++jumps;
    }
    bool Close_Asked() override {
        ++close_looks;
        return close;
    }
    void Open_End_Menu() override {}
    void Silence_Alarm() override {}
    Menu* Shown_Menu() override { return nullptr; }
    void Take_Over() override {}
    void Open_Watch_Menu() override { ++menus_opened; }
    int Map_Side() const override { return 768; }

    std::unique_ptr<Driver> shown;
    Driver::Handover adopted;
    bool close = false;
    int close_looks = 0;
    int jumps = 0;
    int menus_opened = 0;
};

Event Key_Down(int key) {
    Event e;
    e.type = Event_Kind::KEY_DOWN;
    e.key = key;
    return e;
}

TEST(Viewer_Count, WithoutEndTheFirstFrameComesBeforeTheLengthIsKnown) {
    const Long_Recordings& r = Long_Game();
    Fake_Host host(r.without_end);
    Viewer viewer(host, r.without_end);
    // Open, and the strip shows the first frame with the length still being counted.
    EXPECT_TRUE(viewer.Counting());
    EXPECT_EQ(viewer.Frame(), 0);
    const std::optional<Watch_View> strip = viewer.Strip_View();
    ASSERT_TRUE(strip);
    EXPECT_TRUE(strip->counting);
    EXPECT_EQ(strip->day, 0);
    // One frame's share of preparing learns a little more, not all of a 300-day game.
    viewer.Prepare();
    EXPECT_TRUE(viewer.Counting());
    EXPECT_TRUE(viewer.Preparing());
    EXPECT_LT(viewer.Last_Frame(), 300L * FRAME_RATE);

    // The recorded game's length is the one counted through at once.
    const long counted = Recording_Frames(r.without_end);
    for (int i = 0; i < 1000000 && viewer.Counting(); ++i) viewer.Prepare(true);
    EXPECT_FALSE(viewer.Counting());
    EXPECT_EQ(viewer.Last_Frame(), counted);
    EXPECT_FALSE(viewer.Damage());
    // Paused, the strip stays up however long the count took (a slow machine outlasts its
    // few seconds of showing).
    viewer.Handle_Event(Key_Down(SDLK_SPACE));
    const std::optional<Watch_View> counted_strip = viewer.Strip_View();
    ASSERT_TRUE(counted_strip);
    EXPECT_FALSE(counted_strip->counting);
    EXPECT_EQ(counted_strip->last_frame, counted);
    EXPECT_EQ(host.jumps, 0) << "preparing moved the frame shown";
}

TEST(Viewer_Count, AJumpToTheEndCountsOnAndACloseMeanwhileEndsIt) {
    const Long_Recordings& r = Long_Game();
    {
        // The window asks to close during the jump: the viewer gives the jump up at once,
        // the count unfinished and the frame shown unchanged.
        Fake_Host host(r.without_end);
        Viewer viewer(host, r.without_end);
        host.close = true;
        viewer.Handle_Event(Key_Down(SDLK_END));
        EXPECT_EQ(host.close_looks, 1);
        EXPECT_TRUE(viewer.Counting());
        EXPECT_EQ(host.jumps, 0);
        EXPECT_EQ(viewer.Frame(), 0);
        // The count goes on in the frames' slices from where the jump left it, and no
        // jump left pending lands later on its own.
        host.close = false;
        const long counted_so_far = viewer.Last_Frame();
        for (int i = 0; i < 1000000 && viewer.Counting(); ++i) viewer.Prepare(true);
        EXPECT_GE(viewer.Last_Frame(), counted_so_far);
        EXPECT_EQ(viewer.Last_Frame(), Recording_Frames(r.without_end));
        EXPECT_EQ(host.jumps, 0);
        EXPECT_EQ(viewer.Frame(), 0);
    }
    {
        // Left alone, the same jump counts through and lands on the last frame.
        Fake_Host host(r.without_end);
        Viewer viewer(host, r.without_end);
        viewer.Handle_Event(Key_Down(SDLK_END));
        EXPECT_FALSE(viewer.Counting());
        EXPECT_EQ(viewer.Last_Frame(), Recording_Frames(r.without_end));
        EXPECT_EQ(viewer.Frame(), viewer.Last_Frame());
        EXPECT_EQ(host.jumps, 1);
        EXPECT_TRUE(viewer.At_End());
        // Forward beyond the last frame stays there; back jumps ten days.
        viewer.Handle_Event(Key_Down(SDLK_RIGHT));
        EXPECT_EQ(viewer.Frame(), viewer.Last_Frame());
        viewer.Handle_Event(Key_Down(SDLK_LEFT));
        EXPECT_EQ(viewer.Frame(), viewer.Last_Frame() - 10 * FRAME_RATE);
    }
    {
        // A jump forward while counting is not held to the frames counted so far.
        Fake_Host host(r.without_end);
        Viewer viewer(host, r.without_end);
        viewer.Handle_Event(Key_Down(SDLK_RIGHT));
        EXPECT_EQ(viewer.Frame(), 10 * FRAME_RATE);
        EXPECT_TRUE(viewer.Counting());
        EXPECT_GE(viewer.Last_Frame(), viewer.Frame());
    }
}

TEST(Viewer_Count, EndRecordAndDamageAreKnownAsBefore) {
    const Long_Recordings& r = Long_Game();
    {
        // With its end record the length is known at once.
        Fake_Host host(r.with_end);
        Viewer viewer(host, r.with_end);
        EXPECT_FALSE(viewer.Counting());
        EXPECT_EQ(viewer.Last_Frame(), Recording_Frames(r.with_end));
    }
    {
        // Damage is found by the count, which ends where the damage stops the playback.
        bool damaged = false;
        std::string text;
        const long counted = Recording_Frames(r.damaged, &damaged, &text);
        ASSERT_TRUE(damaged);
        Fake_Host host(r.damaged);
        Viewer viewer(host, r.damaged);
        EXPECT_TRUE(viewer.Counting());
        EXPECT_FALSE(viewer.Damage());
        for (int i = 0; i < 1000000 && viewer.Counting(); ++i) viewer.Prepare(true);
        EXPECT_EQ(viewer.Last_Frame(), counted);
        ASSERT_TRUE(viewer.Damage());
        EXPECT_EQ(*viewer.Damage(), text);
    }
}

// Escape opens the menu that leaves the recording wherever the viewer stands: playing,
// paused, or stopped on damage found at once (where no end menu ever comes).
TEST(Viewer_Leaving, EscapeOpensTheMenuWhereverTheViewerStands) {
    const Long_Recordings& r = Long_Game();
    const struct {
        const char* what;
        std::vector<int> keys_before;
        bool damaged;
    } cases[] = {
        {"playing", {}, false},
        {"paused", {SDLK_SPACE}, false},
        {"stopped on damage", {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fake_Host host(r.with_end);
        Viewer viewer(host, r.with_end);
        for (int key : c.keys_before) viewer.Handle_Event(Key_Down(key));
        if (c.damaged) viewer.Stop_On_Error("damaged before its first frame");
        viewer.Handle_Event(Key_Down(SDLK_q));
        EXPECT_EQ(host.menus_opened, 0) << "a key that is no command opened the menu";
        viewer.Handle_Event(Key_Down(SDLK_ESCAPE));
        EXPECT_EQ(host.menus_opened, 1);
    }
}

// A restored, continued or taken-over game's recording begins on the day it was taken from:
// the strip counts its last day on from there.
TEST(Viewer_Count, TheLastDayOfARecordingFromALaterDayCountsOnFromIt) {
    Scratch_Home home;
    Driver_Options first;
    first.seed = 91;
    Driver original(first);
    original.Run_Until_Day(20.0);
    Driver_Options options;
    options.mode = PlayMode::RECORD;
    options.record_file = Scratch_File("viewer-from-day-20.rec");
    options.kept = true;
    options.start_state = Encode_Snapshot(original.Game());
    options.origin = "Restored game";
    {
        Driver recorded(options);
        recorded.Run_Until_Day(25.5);
        Finish_Kept_Game(*recorded.Recorder(), recorded.Game());
    }
    Fake_Host host(options.record_file);
    Viewer viewer(host, options.record_file);
    for (int i = 0; i < 1000000 && viewer.Counting(); ++i) viewer.Prepare(true);
    viewer.Handle_Event(Key_Down(SDLK_SPACE));
    const std::optional<Watch_View> strip = viewer.Strip_View();
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->day, 20);
    EXPECT_EQ(strip->last_day, 25);
}

}  // namespace
}  // namespace tolvane
