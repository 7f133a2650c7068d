// Whole games played in the real window through real input: recorded with the mouse and the
// keys, then played back in the window and headless, with the checks a player would make.
#include <SDL_ttf.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/program_support.h"
#include "base/primitives.h"
#include "canvas/draw_effects.h"
#include "canvas/menu.h"
#include "canvas/resource.h"
#include "canvas/screen_height.h"
#include "core/game/recording_tools.h"
#include "game/driver.h"
#include "play/game.h"
#include "play/ui.h"
#include "world/map_items.h"
#include "world/network.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;
using testing::Capture;
using testing::PROGRAM;
using testing::Read_File;
using testing::Spawn;
using testing::Wait;
using testing::WindowProgramTest;

constexpr std::uint32_t SEED = 4242;
const fs::path REPLAY = fs::path(TOLVANE_BINARY_DIR) / "tolvane-replay";

// A map click planned for the window: the command key to press first (none for the current
// command) and the square to click.
struct Step {
    std::optional<std::string> key;
    GridPosition square;
};

double Distance(GridPosition a, GridPosition b) { return std::hypot(a.x - b.x, a.y - b.y); }

bool Has_Node_At(Network& net, GridPosition p) {
    auto it = net.ground_grid.find(p);
    return it != net.ground_grid.end() && it->second->Is_Node();
}

bool Has_Pipe(Network& net, GridPosition a, GridPosition b) {
    return std::any_of(net.pipe_list.begin(), net.pipe_list.end(), [&](const auto& p) {
        return (p->n1->pos == a && p->n2->pos == b) || (p->n1->pos == b && p->n2->pos == a);
    });
}

// A headless Beginner game on the seeded map of the recorded games, recorded to `file`.
Driver_Options Seeded_Beginner_Game(const fs::path& file) {
    Driver_Options options;
    options.level = MenuCommand::BEGINNER;
    options.mode = PlayMode::RECORD;
    options.record_file = file.string();
    options.seed = SEED;
    options.test_mode = true;
    return options;
}

// The game of `recording` played back headless to its end.
std::unique_ptr<Driver> Played_Back(const fs::path& recording) {
    Driver_Options options;
    options.mode = PlayMode::PLAYBACK;
    options.playback_file = recording.string();
    auto d = std::make_unique<Driver>(options);
    try {
        d->Run(1'000'000);
    } catch (const PlaybackEOF&) {
    }
    return d;
}

// Plans the recorded game on the same seeded map, headless: a steam maker on a well that a
// pipe from the City can reach, a junction joined to the City and then destroyed, and an
// upgrade of the steam maker. Each step is tried on the driver, so the plan fits the map.
struct Plan {
    GridPosition city{25, 25}, well, junction;
    std::vector<Step> steps;
};

Plan Make_Plan(const fs::path& scratch) {
    Plan plan;
    for (int attempt = 0;; ++attempt) {
        Driver d(Seeded_Beginner_Game(scratch / "plan.rec"));
        Network& net = *d.Game().net;
        std::vector<GridPosition> wells;
        for (const auto& w : net.well_list) {
            if (!Has_Node_At(net, w->pos)) wells.push_back(w->pos);
        }
        std::sort(wells.begin(), wells.end(), [&](GridPosition a, GridPosition b) {
            return Distance(a, plan.city) < Distance(b, plan.city);
        });
        if (attempt >= static_cast<int>(wells.size()))
            throw std::runtime_error("no well can be joined to the City");
        plan.well = wells[attempt];
        d.Click(MenuCommand::BUILD_NODE, plan.well);
        if (!Has_Node_At(net, plan.well)) continue;
        d.Click(MenuCommand::BUILD_PIPE, plan.city);
        d.Click(MenuCommand::BUILD_PIPE, plan.well);
        if (!Has_Pipe(net, plan.city, plan.well)) continue;
        // A junction three squares off the City on the side away from the well.
        bool found = false;
        for (GridPosition j : {GridPosition{25, 29}, GridPosition{25, 21}, GridPosition{21, 25},
                               GridPosition{29, 25}, GridPosition{22, 22}, GridPosition{28, 28}}) {
            if (net.ground_grid.count(j)) continue;
            d.Click(MenuCommand::BUILD_NODE, j);
            if (!Has_Node_At(net, j)) continue;
            d.Click(MenuCommand::BUILD_PIPE, plan.city);
            d.Click(MenuCommand::BUILD_PIPE, j);
            if (Has_Pipe(net, plan.city, j)) {
                plan.junction = j;
                found = true;
                break;
            }
            d.Click(MenuCommand::DESTROY, j);
        }
        if (!found) continue;
        plan.steps = {
            {std::nullopt, plan.city},                                 // select the City
            {"n", plan.well},                                          // a steam maker on the well
            {"p", plan.city},          {std::nullopt, plan.well},      // a pipe from the City to it
            {"n", plan.junction},                                      // a junction
            {"p", plan.city},          {std::nullopt, plan.junction},  // joined to the City
            {"d", plan.junction},                                      // destroyed again
            {"u", plan.well},                                          // the steam maker upgraded
        };
        return plan;
    }
}

// A square in the map's top left corner, away from where menus and messages are drawn, on
// which a node can be built in the seeded game.
GridPosition Buildable_Corner_Square(const fs::path& scratch) {
    Driver d(Seeded_Beginner_Game(scratch / "corner.rec"));
    Network& net = *d.Game().net;
    for (int y = 2; y < 12; ++y) {
        for (int x = 2; x < 12; ++x) {
            if (net.ground_grid.count({x, y})) continue;
            d.Click(MenuCommand::BUILD_NODE, {x, y});
            if (Has_Node_At(net, {x, y})) return {x, y};
        }
    }
    throw std::runtime_error("no square in the corner takes a node");
}

// Where a control panel button lies in a 1024 x 768 window: the game's own layout and
// control menu, made from the built data directory.
RectType Control_Button_Rect(MenuCommand command) {
    if (TTF_WasInit() == 0 && TTF_Init() != 0) throw std::runtime_error(TTF_GetError());
    Set_DATA_DIR(PROGRAM.parent_path() / "data");
    No_Sound();
    Initialise();
    Set_Screen_Height(768);
    const SurfaceType header = Scale_Image(Load_Image(Images::headersm));
    const Game_Layout layout = Compute_Layout(1024, 768, header.width(), header.height());
    SurfaceType panel = SurfaceType::Create(layout.controls_rect.width, layout.controls_rect.height);
    auto menu = Make_Control_Panel(panel.width());
    menu->Draw(panel);
    for (const ControlRectType& button : menu->control_rects) {
        if (button.command == command) {
            RectType r = button.rect;
            r.left += layout.controls_rect.left + menu->bbox.left;
            r.top += layout.controls_rect.top + menu->bbox.top;
            return r;
        }
    }
    throw std::runtime_error("no such button");
}

SurfacePosition Control_Button_Centre(MenuCommand command) { return Control_Button_Rect(command).center(); }

class PlayTest : public WindowProgramTest {
  protected:
    // The centre of map square `g` in a 1024 x 768 window (15-pixel squares).
    static SurfacePosition Centre(GridPosition g) { return {15 * g.x + 7, 15 * g.y + 7}; }

    // Whether the game saved a screenshot whose name ends so.
    bool Screenshot(const std::string& ending) const {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(home / "tmp", ec)) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("sshot-") && name.ends_with(ending)) return true;
        }
        return false;
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> Seeded_Env() const {
        auto env = Env();
        env.push_back({"TOLVANE_TEST_SEED", std::to_string(SEED)});
        return env;
    }

    pid_t Start_Recording(const fs::path& file) {
        return Spawn({PROGRAM.string(), "--no-sound", "--is-testing", "--record", file.string(),
                      "--challenge", "beginner"},
                     Seeded_Env(), home / "terminal.txt", home.path());
    }

    pid_t Start_Playback(const fs::path& file) {
        return Spawn({PROGRAM.string(), "--no-sound", "--is-testing", "--playback", file.string()}, Env(),
                     home / "terminal.txt", home.path());
    }

    // The window's pixels in `area` as 8-bit RGB triples; empty when they cannot be read.
    static std::string Pixels(const std::string& window, const RectType& area) {
        const std::string rgb = Capture({"import", "-window", window, "-crop",
                                         std::to_string(area.width) + "x" + std::to_string(area.height) +
                                             "+" + std::to_string(area.left) + "+" + std::to_string(area.top),
                                         "-depth", "8", "rgb:-"});
        return rgb.size() == static_cast<std::size_t>(area.width) * area.height * 3 ? rgb : std::string();
    }

    // The game's day as F7 shows it in the name of the screenshot it saves (a test key, so the
    // game must run in test mode); -1 when no screenshot came.
    int Screenshot_Day(const std::string& window) {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(home / "tmp", ec)) fs::remove(entry.path(), ec);
        Key(window, "F7", {5, 5});
        std::string name;
        Wait_Until([&] {
            for (const auto& entry : fs::directory_iterator(home / "tmp", ec)) {
                const std::string n = entry.path().filename().string();
                if (n.starts_with("sshot-") && n.ends_with(".png")) name = n;
            }
            return !name.empty();
        });
        return name.empty() ? -1 : std::stoi(name.substr(6, 4));
    }

    // The days the game advances while `seconds` pass.
    int Days_Passing(const std::string& window, int seconds) {
        const int first = Screenshot_Day(window);
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        const int last = Screenshot_Day(window);
        if (first < 0 || last < 0) throw std::runtime_error("no day could be read from a screenshot");
        return last - first;
    }

    int Replay_Headless(const fs::path& file) {
        return Wait(Spawn({REPLAY.string(), file.string()}, Env(), home / "replay.txt"));
    }
};

TEST_F(PlayTest, RecordedGamePlaysBackInTheWindowAndHeadless) {
    const Plan plan = Make_Plan(home.path());
    const fs::path recording = home / "played.rec";
    pid_t pid = Start_Recording(recording);
    const std::string window = Find_Window(pid);
    ASSERT_FALSE(window.empty());

    for (const Step& step : plan.steps) {
        if (step.key) Key(window, *step.key);
        Click(window, Centre(step.square));
    }
    // The in-game menu opens and closes again with Escape.
    Key(window, "Escape");
    Key(window, "Escape");
    // Fast forward while the button is held: the quiet season's 120 days pass within the limit.
    const SurfacePosition ff = Control_Button_Centre(MenuCommand::FAST_FORWARD);
    Capture({"xdotool", "mousemove", "--window", window, std::to_string(ff.x), std::to_string(ff.y),
             "mousedown", "1"});
    // 120 days are 4200 frames: the bound leaves room for a slow, loaded machine.
    ASSERT_TRUE(Wait_For_Output(pid, "The Alien season has started.", std::chrono::seconds(400)));
    Capture({"xdotool", "mouseup", "1"});
    Key(window, "F10");
    ASSERT_TRUE(Wait_For_Output(pid, "The Quake season has started."));
    // A wider window is letterboxed to a 1200 x 900 area, which the screenshot's name tells.
    Resize(pid, 1600, 900);
    ASSERT_EQ(Wait_For_Size(pid, {1600, 900}), (SurfacePosition{1600, 900}));
    ASSERT_TRUE(Wait_Until([&] {
        Key(window, "F7");
        return Wait_For_Output(pid, "SCREENSHOT CHEAT", std::chrono::seconds(2)) && Screenshot("-0900.png");
    })) << "no screenshot of the 900-line area in tmp/";
    Key(window, "Escape");
    Key(window, "q");
    EXPECT_EQ(Wait(pid), 1) << "a recorded game ends with return code 1";

    // In the window: the whole recording matches to its end, through the playback's own
    // re-layouts and a resize by the player (input but closing and resizing is ignored).
    fs::remove(Crash_Log());
    fs::remove(home / ".tolvane.cfg");
    pid = Start_Playback(recording);
    const std::string playback_window = Find_Window(pid);
    ASSERT_FALSE(playback_window.empty());
    Key(playback_window, "n");
    Click(playback_window, Centre({3, 3}));
    Resize(pid, 1280, 960);
    EXPECT_EQ(Wait(pid, std::chrono::seconds(300)), 0) << Read_File(Crash_Log()).value_or("");
    EXPECT_FALSE(fs::exists(Crash_Log()));

    EXPECT_EQ(Replay_Headless(recording), 0) << Read_File(home / "replay.txt").value_or("");

    // What the player did is in the recorded game.
    const auto d = Played_Back(recording);
    Network& net = *d->Game().net;
    EXPECT_TRUE(Has_Node_At(net, plan.well));
    EXPECT_TRUE(Has_Pipe(net, plan.city, plan.well));
    EXPECT_FALSE(Has_Node_At(net, plan.junction)) << "the junction was destroyed";
    EXPECT_EQ(d->Game().season, Season::QUAKE);

    // Kept where the whole-game tests keep theirs: the source of the fixture played below.
    if (!HasFailure()) {
        const fs::path kept = fs::path(TOLVANE_BINARY_DIR) / "test-recordings";
        fs::create_directories(kept);
        fs::copy_file(recording, kept / "window.rec", fs::copy_options::overwrite_existing);
    }
}

// A game recorded through real input in the window and kept with the sources (a copy of
// window.rec above) still plays back in the window to its clean end. A change that alters the
// game's draws or their order breaks it on purpose; it is then recorded anew.
TEST_F(PlayTest, KeptWindowRecordingPlaysBackInTheWindow) {
    const fs::path fixture = fs::path(TOLVANE_SOURCE_DIR) / "tests/data/recordings/window_beginner.rec";
    ASSERT_TRUE(fs::exists(fixture)) << fixture;
    const pid_t pid = Start_Playback(fixture);
    ASSERT_FALSE(Find_Window(pid).empty());
    EXPECT_EQ(Wait(pid, std::chrono::seconds(300)), 0) << Read_File(Crash_Log()).value_or("");
    EXPECT_FALSE(fs::exists(Crash_Log()));
}

// Input that the game reads in one frame goes where the earlier input leads it: Escape opens
// the menu and a second Escape in the same frame closes it again, so the game goes on.
TEST_F(PlayTest, InputReadInOneFrameFollowsTheMenuAsItOpensAndCloses) {
    const GridPosition square = Buildable_Corner_Square(home.path());
    const fs::path recording = home / "one-frame.rec";
    pid_t pid = Start_Recording(recording);
    const std::string window = Find_Window(pid);
    ASSERT_FALSE(window.empty());
    // While the program is stopped the keys wait for it, and its next frame reads them all.
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    Key(window, "Escape");
    Key(window, "Escape");
    ASSERT_EQ(::kill(pid, SIGCONT), 0);
    // No menu waits on the screen: the game runs on, so the map keeps changing (its wells
    // steam). A menu left open would stop it at the picture with the menu.
    const RectType map{0, 0, 768, 768};
    std::string last = Pixels(window, map);
    int changes = 0;
    EXPECT_TRUE(Wait_Until([&] {
        std::string now = Pixels(window, map);
        changes = !now.empty() && now != last ? changes + 1 : 0;
        last = std::move(now);
        return changes >= 3;
    })) << "the game stands still after the two Escapes";
    // A screenshot taken after them tells that they have been read.
    Key(window, "F7");
    ASSERT_TRUE(Wait_For_Output(pid, "SCREENSHOT CHEAT"));
    Key(window, "n");
    Click(window, Centre(square));
    Key(window, "Escape");
    Key(window, "q");
    EXPECT_EQ(Wait(pid), 1);

    EXPECT_TRUE(Has_Node_At(*Played_Back(recording)->Game().net, square))
        << "the click after the menu closed built no node";
}

// Space pauses and resumes, F11 switches to fullscreen and back, F toggles fast forward and a
// season's start drops it, Tab runs fast while held; the recording of all that plays back in
// the window and headless. Fast
// forward runs ten times the normal 35 frames a second: over four seconds a normal game passes
// about four days and a fast one up to forty, so the bounds below leave room for a loaded
// machine on both sides.
TEST_F(PlayTest, PauseAndFastForwardKeysAndTheirRecordingPlayingBack) {
    const GridPosition square = Buildable_Corner_Square(home.path());
    const fs::path recording = home / "paused.rec";
    pid_t pid = Start_Recording(recording);
    const std::string window = Find_Window(pid);
    ASSERT_FALSE(window.empty());

    Key(window, "space");
    EXPECT_EQ(Days_Passing(window, 4), 0) << "the day went on while paused";
    Capture({"import", "-window", window, (home / "paused.png").string()});
    // Built while paused (and screenshots taken while paused, above): the recording holds no
    // paused frames, and its playback must do all of it at the same point of the game.
    Key(window, "n");
    Click(window, Centre(square));
    // Closing the game's menu does not resume what Space paused.
    Key(window, "Escape");
    Key(window, "Escape");
    EXPECT_EQ(Days_Passing(window, 2), 0) << "closing the menu resumed the paused game";
    Key(window, "space");
    EXPECT_GT(Days_Passing(window, 3), 0) << "Space did not resume";
    // Pause, the key that laptops lack, does the same.
    Key(window, "Pause");
    EXPECT_EQ(Days_Passing(window, 2), 0) << "Pause did not pause";
    Key(window, "Pause");
    EXPECT_GT(Days_Passing(window, 3), 0) << "Pause did not resume";

    // Into fullscreen and back while recording: a resize like any other for the recording.
    std::istringstream display(Capture({"xdotool", "getdisplaygeometry"}));
    SurfacePosition desktop;
    display >> desktop.x >> desktop.y;
    Key(window, "F11");
    EXPECT_EQ(Wait_For_Size(pid, desktop), desktop);
    Key(window, "F11");
    EXPECT_EQ(Wait_For_Size(pid, {1024, 768}), (SurfacePosition{1024, 768}));

    // In the quiet season, far from its end: nothing raises an alarm while these run.
    Capture({"xdotool", "keydown", "--window", window, "Tab"});
    const int held = Days_Passing(window, 4);
    Capture({"xdotool", "keyup", "--window", window, "Tab"});
    EXPECT_GE(held, 10) << "Tab held did not run the game fast";
    EXPECT_LE(Days_Passing(window, 4), 6) << "releasing Tab left fast forward on";

    Key(window, "f");
    EXPECT_GE(Days_Passing(window, 4), 10) << "F did not run the game fast";
    Key(window, "F10");
    ASSERT_TRUE(Wait_For_Output(pid, "The Alien season has started."));
    EXPECT_LE(Days_Passing(window, 4), 6) << "the season's start left fast forward on";

    Key(window, "Escape");
    Key(window, "q");
    EXPECT_EQ(Wait(pid), 1);

    fs::remove(Crash_Log());
    pid = Start_Playback(recording);
    ASSERT_FALSE(Find_Window(pid).empty());
    EXPECT_EQ(Wait(pid, std::chrono::seconds(300)), 0) << Read_File(Crash_Log()).value_or("");
    EXPECT_EQ(Replay_Headless(recording), 0) << Read_File(home / "replay.txt").value_or("");
    EXPECT_FALSE(fs::exists(home / ".tolvane.autosave.dat")) << "a recorded game wrote an autosave";
    EXPECT_TRUE(Has_Node_At(*Played_Back(recording)->Game().net, square)) << "the node built while paused";
}

// Fast Forward lasts while its button is held; the game stands still while its window has
// no keyboard focus.
TEST_F(PlayTest, FastForwardEndsOnReleaseAndTheGameStandsStillWithoutFocus) {
    const RectType ff = Control_Button_Rect(MenuCommand::FAST_FORWARD);
    const pid_t pid = Start_Recording(home / "speed.rec");
    const std::string window = Find_Window(pid);
    ASSERT_FALSE(window.empty());
    const std::string unpressed = Pixels(window, ff);
    ASSERT_FALSE(unpressed.empty());
    Capture({"xdotool", "mousemove", "--window", window, std::to_string(ff.center().x),
             std::to_string(ff.center().y), "mousedown", "1"});
    EXPECT_TRUE(Wait_Until([&] { return Pixels(window, ff) != unpressed; })) << "Fast Forward shows no press";
    // Released away from the panel, so that no hover frame remains on the button.
    Capture({"xdotool", "mousemove", "--window", window, "700", "700", "mouseup", "1"});
    EXPECT_TRUE(Wait_Until([&] { return Pixels(window, ff) == unpressed; }, std::chrono::seconds(60)))
        << "Fast Forward still chosen after the release";

    // A day is 35 frames, a second of a running game: over ten seconds without the focus the
    // days may grow only by the seconds spent with it around them.
    using Clock = std::chrono::steady_clock;
    // The root window takes the focus: the X server has no other.
    std::smatch id;
    const std::string root_info = Capture({"xwininfo", "-root"});
    ASSERT_TRUE(std::regex_search(root_info, id, std::regex("Window id: (0x[0-9a-f]+)"))) << root_info;
    const std::string root = std::to_string(std::stoul(id[1], nullptr, 16));
    const auto t0 = Clock::now();
    const int before = Screenshot_Day(window);
    ASSERT_GE(before, 0);
    Capture({"xdotool", "windowfocus", root});
    const auto t1 = Clock::now();
    ASSERT_NE(Capture({"xdotool", "getwindowfocus"}), window + "\n") << "the window kept the focus";
    // Standing still can only be seen over a while.
    std::this_thread::sleep_for(std::chrono::seconds(10));
    const auto t2 = Clock::now();
    Capture({"xdotool", "windowfocus", window});
    const int after = Screenshot_Day(window);
    const auto focused = std::chrono::duration<double>((t1 - t0) + (Clock::now() - t2)).count();
    EXPECT_LE(after - before, std::ceil(focused) + 1) << "the game went on without the focus";
    // With the focus back it goes on.
    EXPECT_TRUE(Wait_Until([&] { return Screenshot_Day(window) > after; }));
    Key(window, "Escape");
    Key(window, "q");
    EXPECT_EQ(Wait(pid), 1);
}

TEST_F(PlayTest, WonGamePlaysBackToItsEndMenuAndEndsWhenClosed) {
    const fs::path recording = home / "won.rec";
    pid_t pid = Start_Recording(recording);
    const std::string window = Find_Window(pid);
    ASSERT_FALSE(window.empty());
    Click(window, Centre({25, 25}));
    Key(window, "F6");
    ASSERT_TRUE(Wait_For_Output(pid, "You have won the game!"));
    Key(window, "q");  // "Exit to Main Menu" in the end menu
    EXPECT_EQ(Wait(pid), 1);

    // The played-back game is won again and waits in its end menu until the window closes.
    fs::remove(Crash_Log());
    pid = Start_Playback(recording);
    ASSERT_FALSE(Find_Window(pid).empty());
    ASSERT_TRUE(Wait_For_Output(pid, "You have won the game!"));
    EXPECT_EQ(Close(pid), 1);
    const std::string log = Read_File(Crash_Log()).value_or("");
    EXPECT_NE(log.find("GAME END CHEAT (WIN)"), std::string::npos) << log;
    EXPECT_TRUE(log.ends_with("return code: 1\n")) << log;

    // A copy whose end record says the game was lost: the played-back game is won, and both
    // the window's playback and the headless one fail, naming both ends.
    auto packets = testing_support::Read_Packets(recording.string());
    ASSERT_EQ(packets.back().name, "END");
    ASSERT_EQ(packets.back().payload.at(0), 1) << "won";
    packets.back().payload[0] = 2;
    const fs::path lost = home / "said-lost.rec";
    testing_support::Write_Raw(lost.string(), testing_support::Packet_Bytes(packets));
    EXPECT_EQ(Replay_Headless(lost), 1);
    const std::string replayed = Read_File(home / "replay.txt").value_or("");
    EXPECT_NE(replayed.find("recorded game: lost on day"), std::string::npos) << replayed;
    EXPECT_NE(replayed.find("played-back game: won on day"), std::string::npos) << replayed;
    fs::remove(Crash_Log());
    EXPECT_EQ(Wait(Start_Playback(lost)), 1);
    const std::string lost_log = Read_File(Crash_Log()).value_or("");
    EXPECT_NE(lost_log.find("recorded game: lost on day"), std::string::npos) << lost_log;
    EXPECT_NE(lost_log.find("played-back game: won on day"), std::string::npos) << lost_log;

    // A damaged copy fails with the playback error that the headless replay reports too.
    std::string bytes = Read_File(recording).value_or("");
    ASSERT_GT(bytes.size(), 200u);
    for (std::size_t i = bytes.size() / 2; i < bytes.size() / 2 + 16; ++i)
        bytes[i] = static_cast<char>(~bytes[i]);
    const fs::path damaged = home / "damaged.rec";
    testing::Write_File(damaged, bytes);
    EXPECT_EQ(Replay_Headless(damaged), 1);
    const std::string reason = testing::Lines(Read_File(home / "replay.txt").value_or("")).at(0);
    fs::remove(Crash_Log());
    EXPECT_EQ(Wait(Start_Playback(damaged)), 1);
    const std::string damaged_log = Read_File(Crash_Log()).value_or("");
    EXPECT_NE(damaged_log.find("exception:"), std::string::npos) << damaged_log;
    EXPECT_NE(damaged_log.find(reason), std::string::npos) << reason << "\n" << damaged_log;
}

}  // namespace
}  // namespace tolvane
