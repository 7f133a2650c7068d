// Watching a kept recording in the real window: pause, speeds, jumps both ways, the end,
// and a damaged recording that stops with its error in the window and no crash log entry.
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "app/program_support.h"
#include "app/window_close_support.h"
#include "base/config.h"
#include "canvas/draw.h"
#include "canvas/resource.h"
#include "canvas/screen_height.h"
#include "core/game/recording_tools.h"
#include "game/soak.h"
#include "play/key_help.h"
#include "play/watch_strip.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;
using testing::PROGRAM;
using testing::Read_File;
using testing::Spawn;
using testing::Wait;
using testing::WindowProgramTest;

const fs::path FIXTURE = fs::path(TOLVANE_SOURCE_DIR) / "tests/data/recordings/window_beginner.rec";

// A long Peaceful game recorded as the soak tool records it, then with its end record cut
// off as a crash leaves it: made once for all tests.
const fs::path& Long_Recording_Without_End() {
    static const fs::path file = [] {
        const std::string whole = testing_support::Scratch_File("watch-long.rec");
        Record_Long_Game(3000.0, whole);
        std::vector<Packet> packets = testing_support::Read_Packets(whole);
        if (!packets.empty() && packets.back().name == END_PACKET) packets.pop_back();
        const std::string cut = testing_support::Scratch_File("watch-long-no-end.rec");
        testing_support::Write_Raw(cut, testing_support::Packet_Bytes(packets));
        fs::remove(whole);
        return fs::path(cut);
    }();
    return file;
}

// Where the viewer said it stood after a key.
struct Report {
    long frame = 0;
    long last_frame = 0;
    std::string pace;
};

class WatchTest : public WindowProgramTest {
  protected:
    pid_t Start_Watching(const fs::path& file) {
        return Spawn({PROGRAM.string(), "--no-sound", "--watch", file.string()}, Env(), home / "terminal.txt",
                     home.path());
    }

    static std::vector<Report> Reports(const std::string& output) {
        static const std::regex line("Watching: frame (\\d+) of (\\d+), day \\d+, ([A-Za-z0-9 /]+)");
        std::vector<Report> reports;
        for (std::sregex_iterator it(output.begin(), output.end(), line), end; it != end; ++it) {
            reports.push_back({std::stol((*it)[1]), std::stol((*it)[2]), (*it)[3]});
        }
        return reports;
    }

    // The fixture has no end record: its length is counted as it plays, soon for its 120
    // days. Reports give the whole length from then on.
    void Wait_For_Count(pid_t pid) { ASSERT_TRUE(Wait_For_Output(pid, "Counted:")) << Output(pid); }

    // Presses `key` and gives the viewer's report of where it then stands.
    Report Press(pid_t pid, const std::string& window, const std::string& key) {
        const std::size_t before = Reports(Output(pid)).size();
        Key(window, key);
        std::optional<Report> report;
        Wait_Until([&] {
            const auto reports = Reports(Output(pid));
            if (reports.size() > before) report = reports[before];
            return report.has_value();
        });
        if (!report) ADD_FAILURE() << "no report after " << key << ": " << Output(pid);
        return report.value_or(Report{});
    }
};

TEST_F(WatchTest, KeptRecordingPausesSpeedsUpSeeksBothWaysAndReachesItsEnd) {
    ASSERT_TRUE(fs::exists(FIXTURE)) << FIXTURE;
    const pid_t pid = Start_Watching(FIXTURE);
    const std::string window = Find_Window(pid);
    ASSERT_FALSE(window.empty());
    Wait_For_Count(pid);

    // Paused, the day stands still: a second later the game is where it was.
    const Report paused = Press(pid, window, "space");
    EXPECT_EQ(paused.pace, "Paused");
    const long last = paused.last_frame;
    ASSERT_GT(last, 2 * 350) << "the fixture is too short to jump ten days both ways";
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const Report still = Press(pid, window, "bracketright");
    EXPECT_EQ(still.frame, paused.frame);
    EXPECT_EQ(still.pace, "Paused");

    // The speed steps up to as fast as possible and down to half speed, and no further.
    EXPECT_EQ(Press(pid, window, "space").pace, "Speed 2");
    EXPECT_EQ(Press(pid, window, "plus").pace, "Speed 4");
    EXPECT_EQ(Press(pid, window, "bracketright").pace, "Speed 10");
    EXPECT_EQ(Press(pid, window, "KP_Add").pace, "Fastest");
    EXPECT_EQ(Press(pid, window, "plus").pace, "Fastest");
    for (const char* key : {"minus", "bracketleft", "KP_Subtract", "minus"}) Press(pid, window, key);
    EXPECT_EQ(Press(pid, window, "minus").pace, "Speed 1/2");

    // Jumps while paused land exactly ten days (350 frames) away, within the recording.
    const Report here = Press(pid, window, "space");
    ASSERT_EQ(here.pace, "Paused");
    const long start = std::min(here.frame, last - 350);
    if (here.frame != start) {
        // Nearer the end than ten days: go back first.
        ASSERT_EQ(Press(pid, window, "Left").frame, std::max(here.frame - 350, 0L));
    }
    const long from = Reports(Output(pid)).back().frame;
    EXPECT_EQ(Press(pid, window, "Right").frame, std::min(from + 350, last));
    EXPECT_EQ(Press(pid, window, "Left").frame, std::min(from + 350, last) - 350);
    EXPECT_EQ(Press(pid, window, "Home").frame, 0);
    EXPECT_EQ(Press(pid, window, "Left").frame, 0);

    // A click on the bar of the paused viewer's strip seeks in proportion (the window is
    // 1024 x 768, so the map is 768 pixels square).
    const RectType bar = Strip_Bar(Strip_Area(768, 0));
    const int x = bar.left + bar.width * 3 / 4;
    const std::size_t before = Reports(Output(pid)).size();
    Click(window, {x, bar.top + bar.height / 2});
    ASSERT_TRUE(Wait_Until([&] { return Reports(Output(pid)).size() > before; })) << Output(pid);
    EXPECT_EQ(Reports(Output(pid))[before].frame, Bar_Frame_At(bar, x, last));

    // End goes to the last frame and says so.
    EXPECT_EQ(Press(pid, window, "End").frame, last);
    ASSERT_TRUE(Wait_For_Output(pid, "End of recording"));
    EXPECT_EQ(Press(pid, window, "Right").frame, last);

    // From the start again, as fast as possible: the jumps left the recording's read
    // position right, so the whole game plays on to its end without a mismatch.
    EXPECT_EQ(Press(pid, window, "Home").frame, 0);
    for (int i = 0; i < 5; ++i) Press(pid, window, "plus");
    EXPECT_EQ(Press(pid, window, "space").pace, "Fastest");
    EXPECT_TRUE(Wait_For_Output(pid, "End of recording", std::chrono::seconds(300), 2)) << Output(pid);
    EXPECT_EQ(Output(pid).find("Playback error"), std::string::npos) << Output(pid);

    // Closing the window is the normal end of watching, and it wrote no settings.
    EXPECT_EQ(Close(pid), 0);
    EXPECT_FALSE(fs::exists(Crash_Log())) << Read_File(Crash_Log()).value_or("");
    EXPECT_FALSE(fs::exists(home / ".tolvane.cfg"));
}

// F1 shows the viewer's own keys and holds the recording; a key only closes it. A click on
// the strip's bar while the strip is hidden shows it and jumps, as on the shown strip.
TEST_F(WatchTest, TheViewerHasItsKeyHelpAndTheHiddenStripTakesAClick) {
    ASSERT_TRUE(fs::exists(FIXTURE)) << FIXTURE;
    if (TTF_WasInit() == 0 && TTF_Init() != 0) FAIL() << TTF_GetError();
    Set_DATA_DIR(PROGRAM.parent_path() / "data");
    No_Sound();
    Initialise();
    Set_Screen_Height(768);
    const SurfaceType help = Make_Key_Help("Keys of the viewer", Watch_Key_Rows(), 768);
    const RectType box{(768 - help.width()) / 2, (768 - help.height()) / 2, help.width(), help.height()};
    const auto shows_help = [&](const std::string& window) {
        const std::string rgb = testing::Capture({"import", "-window", window, "-depth", "8", "rgb:-"});
        if (rgb.size() != 1024u * 768u * 3u) return false;
        int matching = 0, all = 0;
        for (int y = box.top; y < box.top + std::min(box.height, 60); ++y) {
            for (int x = box.left; x < box.right(); ++x) {
                const std::size_t i = (static_cast<std::size_t>(y) * 1024 + x) * 3;
                const Colour4 want = *Get_Pixel(help, {x - box.left, y - box.top});
                const int d = std::abs(static_cast<unsigned char>(rgb[i]) - want.r) +
                              std::abs(static_cast<unsigned char>(rgb[i + 1]) - want.g) +
                              std::abs(static_cast<unsigned char>(rgb[i + 2]) - want.b);
                ++all;
                matching += d <= 24;
            }
        }
        return matching >= all * 9 / 10;
    };

    const pid_t pid = Start_Watching(FIXTURE);
    const std::string window = Find_Window(pid);
    ASSERT_FALSE(window.empty());
    Wait_For_Count(pid);
    EXPECT_EQ(Press(pid, window, "Home").frame, 0);
    const Report slow = Press(pid, window, "minus");
    ASSERT_EQ(slow.pace, "Speed 1/2");
    const long last = slow.last_frame;

    Key(window, "F1");
    ASSERT_TRUE(Wait_Until([&] { return shows_help(window); })) << "F1 showed no help while watching";
    // End only closes the help: the viewer stays where it was.
    const std::size_t reports = Reports(Output(pid)).size();
    Key(window, "End");
    ASSERT_TRUE(Wait_Until([&] { return !shows_help(window); })) << "a key left the help open";
    Key(window, "question");
    ASSERT_TRUE(Wait_Until([&] { return shows_help(window); })) << "? showed no help while watching";
    Key(window, "Escape");
    ASSERT_TRUE(Wait_Until([&] { return !shows_help(window); }));
    EXPECT_EQ(Reports(Output(pid)).size(), reports) << Output(pid);
    EXPECT_EQ(Output(pid).find("End of recording"), std::string::npos);

    // Left alone, the strip hides: its bar is no longer drawn.
    const RectType bar = Strip_Bar(Strip_Area(768, 0));
    const auto bar_shown = [&] {
        for (int x : {bar.left + bar.width / 4, bar.left + bar.width / 2, bar.left + bar.width * 3 / 4}) {
            const std::optional<Colour> c = Pixel_Of(window, {x, bar.top + bar.height / 2});
            if (c && (*c == Colour{70, 70, 70} || *c == Colour{200, 150, 60})) return true;
        }
        return false;
    };
    ASSERT_TRUE(Wait_Until([&] { return !bar_shown(); })) << "the strip did not hide";
    const int x = bar.left + bar.width * 3 / 4;
    const std::size_t before = Reports(Output(pid)).size();
    Click(window, {x, bar.top + bar.height / 2});
    ASSERT_TRUE(Wait_Until([&] { return Reports(Output(pid)).size() > before; }))
        << "a click on the hidden strip did not jump: " << Output(pid);
    EXPECT_EQ(Reports(Output(pid))[before].frame, Bar_Frame_At(bar, x, last));
    EXPECT_TRUE(Wait_Until(bar_shown)) << "the click did not show the strip";

    EXPECT_EQ(Close(pid), 0);
    EXPECT_FALSE(fs::exists(Crash_Log())) << Read_File(Crash_Log()).value_or("");
}

// A long recording without its end record opens at once: its first frame shows while its
// length is still being counted, Escape gives up a jump to the end that counts on, and
// closing the window ends the run in the middle of the count, as a normal end of watching.
TEST_F(WatchTest, LongRecordingWithoutItsEndShowsAtOnceAndClosesWhileCounting) {
    const fs::path& file = Long_Recording_Without_End();
    const pid_t pid = Start_Watching(file);
    const std::string window = Find_Window(pid);
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(Wait_For_Output(pid, "no end record")) << Output(pid);
    // The first frame is up with the strip over it (the window is 1024 x 768, so the map is
    // 768 pixels square): its bar is drawn.
    const RectType bar = Strip_Bar(Strip_Area(768, 0));
    const auto bar_drawn = [&] {
        const std::optional<Colour> c =
            Pixel_Of(window, {bar.left + bar.width / 2, bar.top + bar.height / 2});
        return c && (*c == Colour{70, 70, 70} || *c == Colour{200, 150, 60});
    };
    EXPECT_TRUE(Wait_Until(bar_drawn)) << "no strip drawn while counting";
    // Where the viewer stands says the length is a lower bound so far.
    Key(window, "plus");
    ASSERT_TRUE(Wait_Until([&] {
        return std::regex_search(Output(pid), std::regex("Watching: frame \\d+ of at least \\d+, day"));
    })) << Output(pid);
    EXPECT_EQ(Output(pid).find("Counted:"), std::string::npos) << "a 3,000-day count ended at once";
    // End counts on to the last frame; Escape gives that jump up, and the viewer stays.
    Key(window, "End");
    Key(window, "Escape");
    ASSERT_TRUE(Wait_For_Output(pid, "Jump given up")) << Output(pid);
    EXPECT_EQ(Output(pid).find("Counted:"), std::string::npos) << "the jump ran to the end";
    EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), 0) << "Escape ended the run";
    ASSERT_TRUE(testing::Send_Window_Close(window));
    EXPECT_EQ(Wait(pid), 0) << Terminal();
    EXPECT_EQ(Terminal().find("Counted:"), std::string::npos) << "the close waited for the count";
    EXPECT_FALSE(fs::exists(Crash_Log())) << Read_File(Crash_Log()).value_or("");
}

TEST_F(WatchTest, DamagedRecordingShowsItsErrorAndLeavesNoCrashLog) {
    // The middle one of the actions that name squares moved off the map: the game plays up
    // to it and stops there.
    auto packets = testing_support::Read_Packets(FIXTURE.string());
    testing_support::Damage_Middle_Action(packets);
    const fs::path damaged = home / "damaged.rec";
    testing_support::Write_Raw(damaged.string(), testing_support::Packet_Bytes(packets));

    const pid_t pid = Start_Watching(damaged);
    const std::string window = Find_Window(pid);
    ASSERT_FALSE(window.empty());
    Key(window, "End");
    ASSERT_TRUE(Wait_For_Output(pid, "Playback error")) << Output(pid);
    // The window stays, with the error, until the player closes it.
    EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), 0);
    EXPECT_EQ(Close(pid), 1);
    EXPECT_FALSE(fs::exists(Crash_Log())) << Read_File(Crash_Log()).value_or("");
    EXPECT_NE(Terminal().find("Playback error"), std::string::npos) << Terminal();
}

// The damage is known from the moment it is found (here by the count of a recording without
// its end record, ahead of the frame shown): however the viewer leaves then, before the
// damage or after going back from it, the run fails.
TEST_F(WatchTest, DamagedRecordingEndsWithStatusOneHoweverTheViewerLeaves) {
    auto packets = testing_support::Read_Packets(FIXTURE.string());
    testing_support::Damage_Middle_Action(packets);
    const fs::path damaged = home / "damaged.rec";
    testing_support::Write_Raw(damaged.string(), testing_support::Packet_Bytes(packets));

    enum class Leave { SIGNAL, CLOSE, BACK_TO_THE_START_THEN_CLOSE };
    for (const Leave leave : {Leave::SIGNAL, Leave::CLOSE, Leave::BACK_TO_THE_START_THEN_CLOSE}) {
        SCOPED_TRACE(leave == Leave::SIGNAL  ? "SIGTERM before the damage"
                     : leave == Leave::CLOSE ? "window closed before the damage"
                                             : "back to the start after the damage, then closed");
        const pid_t pid = Start_Watching(damaged);
        const std::string window = Find_Window(pid);
        ASSERT_FALSE(window.empty());
        int status = -1;
        if (leave != Leave::BACK_TO_THE_START_THEN_CLOSE) {
            ASSERT_TRUE(Wait_For_Output(pid, "The recording is damaged")) << Output(pid);
            ASSERT_EQ(Output(pid).find("Playback error"), std::string::npos)
                << "the frame shown reached the damage";
        }
        switch (leave) {
            case Leave::SIGNAL:
                status = Close(pid);
                break;
            case Leave::CLOSE:
                ASSERT_TRUE(testing::Send_Window_Close(window));
                status = Wait(pid);
                break;
            case Leave::BACK_TO_THE_START_THEN_CLOSE:
                Key(window, "End");
                ASSERT_TRUE(Wait_For_Output(pid, "Playback error")) << Output(pid);
                EXPECT_EQ(Press(pid, window, "Home").frame, 0);
                ASSERT_TRUE(testing::Send_Window_Close(window));
                status = Wait(pid);
                break;
        }
        EXPECT_EQ(status, 1) << Terminal();
        EXPECT_FALSE(fs::exists(Crash_Log())) << Read_File(Crash_Log()).value_or("");
    }
}

// Watching writes no settings, and --safe does not make it: the player's file stays as it
// was, while the run itself starts from the defaults.
TEST_F(WatchTest, SafeWatchingLeavesTheSettingsFileAlone) {
    Config mine;
    mine.mute = false;
    mine.width = 1200;
    mine.height = 900;
    const std::string text = config::Encode_Settings(mine);
    testing::Write_File(home / ".tolvane.cfg", text);
    const pid_t pid = Spawn({PROGRAM.string(), "--no-sound", "--safe", "--watch", FIXTURE.string()}, Env(),
                            home / "terminal.txt", home.path());
    ASSERT_FALSE(Find_Window(pid).empty());
    // The defaults' window, not the file's.
    EXPECT_EQ(Wait_For_Size(pid, {1024, 768}), (SurfacePosition{1024, 768}));
    EXPECT_EQ(Close(pid), 0);
    EXPECT_EQ(Read_File(home / ".tolvane.cfg").value_or(""), text);
}

TEST_F(WatchTest, UnreadableRecordingShowsItsErrorInTheWindow) {
    const fs::path junk = home / "junk.rec";
    testing::Write_File(junk, "this is no recording");
    const pid_t pid = Start_Watching(junk);
    ASSERT_FALSE(Find_Window(pid).empty());
    ASSERT_TRUE(Wait_For_Output(pid, "Playback error")) << Output(pid);
    EXPECT_EQ(Close(pid), 1);
    EXPECT_FALSE(fs::exists(Crash_Log())) << Read_File(Crash_Log()).value_or("");
}

}  // namespace
}  // namespace tolvane
