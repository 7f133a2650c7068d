// No game lost to a closed window: a game closed as a window manager closes it (a
// WM_DELETE_WINDOW message) or by the desktop's logout signals is autosaved, and the title's
// Continue brings back the same game; a damaged autosave is refused with the restore message.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "app/program_support.h"
#include "app/window_close_support.h"
#include "base/version.h"
#include "game/save_game.h"
#include "world/map_items.h"
#include "world/network.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;
using testing::EnvGuard;
using testing::PROGRAM;
using testing::Read_File;
using testing::Spawn;
using testing::Wait;
using testing::WindowProgramTest;

constexpr const char* BEGINNER = "You are playing a Beginner game.";
constexpr const char* RESTORED = "Game restored.";

// The squares of the network's nodes and of its pipes' ends, in a fixed order.
std::vector<std::vector<int>> Network_Shape(const Game_Data& g) {
    std::vector<std::vector<int>> shape;
    for (const auto& node : g.net->node_list) shape.push_back({node->pos.x, node->pos.y});
    for (const auto& pipe : g.net->pipe_list)
        shape.push_back({pipe->n1->pos.x, pipe->n1->pos.y, pipe->n2->pos.x, pipe->n2->pos.y});
    std::sort(shape.begin(), shape.end());
    return shape;
}

class AutosaveTest : public WindowProgramTest {
  protected:
    // The centre of map square (x, y) in a 1024 x 768 window.
    static SurfacePosition Centre(int x, int y) { return {15 * x + 7, 15 * y + 7}; }

    fs::path Autosave_File() const { return home / ".tolvane.autosave.dat"; }

    pid_t Start_Title() {
        return Spawn({PROGRAM.string(), "--no-sound", "--is-testing"}, Env(), home / "terminal.txt",
                     home.path());
    }

    // The autosave as the program would restore it.
    Load_Result Read_Autosave() {
        EnvGuard h("HOME", home.path().string());
        return Load_Autosave(VERSION);
    }

    // The level of the game in the autosave; none when it cannot be read.
    std::optional<MenuCommand> Autosave_Level() {
        const Load_Result autosave = Read_Autosave();
        if (!autosave.data) return std::nullopt;
        return autosave.data->challenge;
    }

    // The pixels of the title screen's foot, where its notices stand (the window is
    // 1024 x 768): the right half, the bottom 80 lines.
    static std::string Title_Foot(const std::string& window) {
        return testing::Capture(
            {"import", "-window", window, "-crop", "512x80+512+688", "-depth", "8", "rgb:-"});
    }
    // The title's foot once it stands still: what the title screen shows there.
    std::string Steady_Title_Foot(const std::string& window) {
        std::string last;
        Wait_Until([&] {
            const std::string now = Title_Foot(window);
            const bool steady = !now.empty() && now == last;
            last = now;
            return steady;
        });
        return last;
    }
};

TEST_F(AutosaveTest, AGameClosedByTheWindowManagerContinuesOnTheSameDayWithTheSameNetwork) {
    pid_t pid = Start_Title();
    std::string window = Find_Window(pid);
    ASSERT_FALSE(window.empty());
    Key(window, "n");
    Key(window, "b");
    ASSERT_TRUE(Wait_For_Output(pid, BEGINNER)) << Output(pid);
    // Nodes tried on squares around the City: some are free on any map.
    for (const auto& [x, y] : {std::pair{22, 22}, {28, 22}, {22, 28}, {28, 28}, {25, 21}, {21, 25}}) {
        Key(window, "n");
        Click(window, Centre(x, y));
    }
    // Paused, so that the day read below is the day the game was closed on.
    Key(window, "space");
    ASSERT_TRUE(testing::Send_Window_Close(window));
    EXPECT_EQ(Wait(pid), 0);
    ASSERT_TRUE(fs::exists(Autosave_File())) << Output(pid);
    Load_Result closed = Read_Autosave();
    ASSERT_TRUE(closed.data) << closed.error.value_or("");
    EXPECT_GT(closed.data->net->node_list.size(), 1u) << "no node was built";
    EXPECT_FALSE(fs::exists(home / ".tolvane.save0.dat")) << "the autosave touched a slot";

    // Continue is the title's first entry, with the hot key C.
    pid = Start_Title();
    window = Find_Window(pid);
    ASSERT_FALSE(window.empty());
    const auto first_write = fs::last_write_time(Autosave_File());
    Key(window, "c");
    ASSERT_TRUE(Wait_For_Output(pid, RESTORED)) << Output(pid);
    Key(window, "space");
    // Leaving by the menu autosaves the continued game again: it is the one closed above.
    Key(window, "Escape");
    Key(window, "q");
    ASSERT_TRUE(Wait_Until([&] {
        std::error_code ec;
        return fs::last_write_time(Autosave_File(), ec) != first_write && !ec;
    })) << "the continued game was not autosaved when left";
    Load_Result continued = Read_Autosave();
    ASSERT_TRUE(continued.data);
    // It goes on from the moment it was closed: only the frames before Space paused it again
    // (a day is 35 frames) lie between the two, which may cross midnight on a loaded machine.
    const double later = continued.data->game_time.time() - closed.data->game_time.time();
    EXPECT_GE(later, 0.0);
    EXPECT_LT(later, 0.5);
    EXPECT_EQ(Network_Shape(*continued.data), Network_Shape(*closed.data));
    EXPECT_EQ(continued.data->challenge, MenuCommand::BEGINNER);
    Key(window, "Escape");
    EXPECT_EQ(Wait(pid), 0);

    // A game won removes its autosave: the title then has no Continue, and C does nothing.
    pid = Start_Title();
    window = Find_Window(pid);
    ASSERT_FALSE(window.empty());
    Key(window, "c");
    ASSERT_TRUE(Wait_For_Output(pid, RESTORED)) << Output(pid);
    Key(window, "F6");
    ASSERT_TRUE(Wait_For_Output(pid, "You have won the game!")) << Output(pid);
    EXPECT_TRUE(Wait_Until([&] { return !fs::exists(Autosave_File()); }));
    Key(window, "q");
    Key(window, "c");
    // C started nothing: the title's Exit (Escape) still ends the program from the title.
    Key(window, "Escape");
    EXPECT_EQ(Wait(pid), 0);
    EXPECT_FALSE(fs::exists(Crash_Log())) << Read_File(Crash_Log()).value_or("");
}

// Each season's start is autosaved while the game runs, so that a crash loses at most one
// season: a game killed outright, with no chance to save as it ends, continues in the last
// season it began.
TEST_F(AutosaveTest, EachSeasonsStartIsAutosavedAndAKilledGameContinuesInIt) {
    pid_t pid = Start_Title();
    std::string window = Find_Window(pid);
    ASSERT_FALSE(window.empty());
    Key(window, "n");
    Key(window, "b");
    ASSERT_TRUE(Wait_For_Output(pid, BEGINNER)) << Output(pid);
    const std::pair<Season, const char*> seasons[] = {{Season::ALIEN, "The Alien season has started."},
                                                      {Season::QUAKE, "The Quake season has started."}};
    int screenshots = 0;
    for (const auto& [season, started] : seasons) {
        SCOPED_TRACE(started);
        Key(window, "F10");  // test mode: the next season begins at once
        ASSERT_TRUE(Wait_For_Output(pid, started)) << Output(pid);
        // F7's screenshot is taken in a later frame than the season's start: once it is
        // there, that frame and its autosave are done.
        Key(window, "F7");
        ASSERT_TRUE(Wait_For_Output(pid, "SCREENSHOT CHEAT", std::chrono::seconds(90), ++screenshots))
            << Output(pid);
        const Load_Result kept = Read_Autosave();
        ASSERT_TRUE(kept.data) << kept.error.value_or("no autosave") << "\n" << Output(pid);
        EXPECT_EQ(kept.data->season, season);
    }
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    EXPECT_EQ(Wait(pid), 128 + SIGKILL);

    // The title's Continue brings the killed game back in its season.
    pid = Start_Title();
    window = Find_Window(pid);
    ASSERT_FALSE(window.empty());
    Key(window, "c");
    ASSERT_TRUE(Wait_For_Output(pid, "Game restored. It is the Quake season.")) << Output(pid);
    Key(window, "Escape");
    Key(window, "q");
    Key(window, "Escape");
    EXPECT_EQ(Wait(pid), 0);
}

TEST_F(AutosaveTest, TheLogoutSignalsAutosaveAndADamagedAutosaveIsRefused) {
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGHUP");
        fs::remove(Autosave_File());
        const pid_t pid = Start_Title();
        const std::string window = Find_Window(pid);
        ASSERT_FALSE(window.empty());
        Key(window, "n");
        Key(window, "b");
        ASSERT_TRUE(Wait_For_Output(pid, BEGINNER)) << Output(pid);
        // In a paused game too, which waits for input.
        Key(window, "space");
        ASSERT_EQ(::kill(pid, signal), 0);
        EXPECT_EQ(Wait(pid), 0);
        EXPECT_TRUE(Read_Autosave().data) << Output(pid);
    }

    // A damaged autosave: C shows the restore message, and the title goes on without the
    // entry (the file itself is left as it was).
    std::string bytes = Read_File(Autosave_File()).value_or("");
    ASSERT_GT(bytes.size(), 200u);
    bytes.resize(150);
    testing::Write_File(Autosave_File(), bytes);
    const pid_t pid = Start_Title();
    const std::string window = Find_Window(pid);
    ASSERT_FALSE(window.empty());
    Key(window, "c");
    ASSERT_TRUE(Wait_For_Output(pid, std::string(RESTORE_ERROR))) << Output(pid);
    // The message waits for a key; C then no longer continues anything, so Escape is the
    // title's Exit (in a game it would open the game's menu and the program would not end).
    Key(window, "space");
    Key(window, "c");
    Key(window, "Escape");
    EXPECT_EQ(Wait(pid), 0);
    EXPECT_EQ(Read_File(Autosave_File()).value_or(""), bytes);

    // A logout while that message waits for a key ends the program as in a game: the
    // settings are saved and the run ends at once, rather than taking the signal as a key.
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM during the message" : "SIGHUP during the message");
        fs::remove(home / ".tolvane.cfg");
        const pid_t again = Start_Title();
        const std::string shown = Find_Window(again);
        ASSERT_FALSE(shown.empty());
        Key(shown, "c");
        ASSERT_TRUE(Wait_For_Output(again, std::string(RESTORE_ERROR))) << Output(again);
        ASSERT_EQ(::kill(again, signal), 0);
        EXPECT_EQ(Wait(again, std::chrono::seconds(30)), 0);
        EXPECT_TRUE(fs::exists(home / ".tolvane.cfg")) << "the settings were not saved";
    }
}

TEST_F(AutosaveTest, TheAutosaveBelongsToItsGameAndIsReplacedOnlyWhenThePlayerSaysSo) {
    const pid_t pid = Start_Title();
    const std::string window = Find_Window(pid);
    ASSERT_FALSE(window.empty());
    // Keys pressed while a game is still leaving would go to that game: each time one is left,
    // the title's foot is awaited before the next key.
    const std::string title = Steady_Title_Foot(window);
    const auto back_at_title = [&] { return Wait_Until([&] { return Title_Foot(window) == title; }); };

    // A Peaceful game, saved into slot 1 and left: it is the unfinished game.
    Key(window, "n");
    Key(window, "p");
    ASSERT_TRUE(Wait_For_Output(pid, "You are playing a Peaceful game.")) << Output(pid);
    Key(window, "Escape");
    Key(window, "s");
    Key(window, "1");
    ASSERT_TRUE(Wait_For_Output(pid, "Game saved.")) << Output(pid);
    Key(window, "Escape");
    Key(window, "q");
    ASSERT_TRUE(Wait_Until([&] { return Autosave_Level() == MenuCommand::PEACEFUL; })) << Output(pid);
    ASSERT_TRUE(back_at_title()) << Output(pid);
    const std::string kept = Read_File(Autosave_File()).value_or("");

    // A new game, or a slot restored from the title, would take its place: the player is asked,
    // with the game named, and Cancel keeps it.
    const std::string question = "Your unfinished Peaceful game, on day ";
    Key(window, "n");
    Key(window, "b");
    ASSERT_TRUE(Wait_For_Output(pid, question)) << Output(pid);
    EXPECT_TRUE(Wait_For_Output(pid, "will be replaced by the new game.")) << Output(pid);
    Key(window, "Escape");
    Key(window, "r");
    Key(window, "1");
    ASSERT_TRUE(Wait_For_Output(pid, question, std::chrono::seconds(90), 2)) << Output(pid);
    EXPECT_TRUE(Wait_For_Output(pid, "will be replaced by the restored game.")) << Output(pid);
    Key(window, "Escape");
    // Continue, offered with the question, brings the unfinished game back instead.
    Key(window, "n");
    Key(window, "b");
    ASSERT_TRUE(Wait_For_Output(pid, question, std::chrono::seconds(90), 3)) << Output(pid);
    Key(window, "c");
    ASSERT_TRUE(Wait_For_Output(pid, RESTORED)) << Output(pid);
    EXPECT_EQ(Occurrences(Output(pid), BEGINNER), 0) << "a Beginner game was started: " << Output(pid);
    EXPECT_EQ(Read_File(Autosave_File()).value_or(""), kept) << "the question changed the autosave";
    Key(window, "Escape");
    Key(window, "q");
    ASSERT_TRUE(back_at_title()) << Output(pid);

    // Said yes to, the new game replaces it once it is left.
    Key(window, "n");
    Key(window, "b");
    ASSERT_TRUE(Wait_For_Output(pid, question, std::chrono::seconds(90), 4)) << Output(pid);
    Key(window, "n");
    ASSERT_TRUE(Wait_For_Output(pid, BEGINNER)) << Output(pid);
    Key(window, "Escape");
    Key(window, "q");
    ASSERT_TRUE(Wait_Until([&] { return Autosave_Level() == MenuCommand::BEGINNER; })) << Output(pid);
    ASSERT_TRUE(back_at_title()) << Output(pid);

    // Continue the Beginner game, restore slot 1's Peaceful game in it and lose that: the
    // autosave holds the Beginner game, which the lost game does not take with it.
    const int restored = Occurrences(Output(pid), RESTORED);
    Key(window, "c");
    ASSERT_TRUE(Wait_For_Output(pid, RESTORED, std::chrono::seconds(90), restored + 1)) << Output(pid);
    Key(window, "Escape");
    Key(window, "r");
    Key(window, "1");
    ASSERT_TRUE(Wait_For_Output(pid, RESTORED, std::chrono::seconds(90), restored + 2)) << Output(pid);
    Key(window, "F8");
    ASSERT_TRUE(Wait_For_Output(pid, "Game Over!")) << Output(pid);
    // Out through the end menu and the title's Exit: everything the game does at its end is done.
    Key(window, "q");
    Key(window, "Escape");
    EXPECT_EQ(Wait(pid), 0);
    EXPECT_EQ(Autosave_Level(), MenuCommand::BEGINNER) << Terminal();
    EXPECT_FALSE(fs::exists(Crash_Log())) << Read_File(Crash_Log()).value_or("");
}

TEST_F(AutosaveTest, AnAutosaveThatFailsOnLeavingIsShownOnTheTitleWhichOffersNoContinue) {
    // A directory in the autosave's place: no game can be written there, and none continued.
    fs::create_directory(Autosave_File());
    const pid_t pid = Start_Title();
    const std::string window = Find_Window(pid);
    ASSERT_FALSE(window.empty());
    const std::string foot = Title_Foot(window);
    ASSERT_FALSE(foot.empty()) << "the window's pixels cannot be read";
    // No question either: the directory is no unfinished game.
    Key(window, "n");
    Key(window, "b");
    ASSERT_TRUE(Wait_For_Output(pid, BEGINNER)) << Output(pid);
    Key(window, "Escape");
    Key(window, "q");
    ASSERT_TRUE(Wait_For_Output(pid, "The game could not be autosaved.")) << Output(pid);
    EXPECT_TRUE(Wait_Until([&] { return Title_Foot(window) != foot; }))
        << "the failure is not shown on the title screen";
    EXPECT_TRUE(Wait_For_Output(pid, "The game you left could not be autosaved:")) << Output(pid);
    // C continues nothing, so Escape is the title's Exit.
    Key(window, "c");
    Key(window, "Escape");
    EXPECT_EQ(Wait(pid), 0);
    EXPECT_TRUE(fs::is_directory(Autosave_File()));
    EXPECT_EQ(Terminal().find(RESTORED), std::string::npos) << Terminal();
}

}  // namespace
}  // namespace tolvane
