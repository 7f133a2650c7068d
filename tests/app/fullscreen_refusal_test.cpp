// A fullscreen the desktop refuses is told on the screen the player sees: the title screen
// (at start-up and at F11) and the review, not only in the captured output.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "app/program_support.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;
using testing::PROGRAM;
using testing::Read_File;
using testing::Spawn;
using testing::Wait;
using testing::WindowProgramTest;

constexpr const char* REFUSED = "Fullscreen is not available: ";

class FullscreenRefusalTest : public WindowProgramTest {
  protected:
    // The program in test mode on a desktop that refuses fullscreen.
    pid_t Start_Refused(const std::vector<std::string>& args) {
        std::vector<std::string> argv{PROGRAM.string(), "--no-sound", "--is-testing"};
        argv.insert(argv.end(), args.begin(), args.end());
        auto env = Env();
        env.push_back({"TOLVANE_TEST_REFUSE_FULLSCREEN", "1"});
        return Spawn(argv, env, home / "terminal.txt", home.path());
    }

    // The pixels of the foot of a 1024 x 768 window's right half, where the title screen and
    // the review stand their notices.
    static std::string Foot(const std::string& window) {
        return testing::Capture(
            {"import", "-window", window, "-crop", "512x80+512+688", "-depth", "8", "rgb:-"});
    }

    // The foot once it has stopped changing (the screen is drawn).
    std::string Settled_Foot(const std::string& window) {
        std::string last = Foot(window);
        for (int i = 0; i < 100; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            std::string now = Foot(window);
            if (!now.empty() && now == last) return now;
            last = now;
        }
        return last;
    }
};

TEST_F(FullscreenRefusalTest, TheRefusalIsShownOnTheTitleScreenAndInTheReview) {
    pid_t pid = Start_Refused({});
    std::string window = Find_Window(pid);
    ASSERT_FALSE(window.empty());
    const std::string title = Settled_Foot(window);
    ASSERT_FALSE(title.empty()) << "the window's pixels cannot be read";

    // F11 on the title screen: the window stays, and the title says why.
    Key(window, "F11");
    ASSERT_TRUE(Wait_For_Output(pid, REFUSED)) << Output(pid);
    EXPECT_TRUE(Wait_Until([&] { return Foot(window) != title; }))
        << "the title screen does not show the refusal";
    EXPECT_EQ(Window_Size(pid), (SurfacePosition{1024, 768}));

    // In the review of a game won.
    Key(window, "n");
    Key(window, "b");
    ASSERT_TRUE(Wait_For_Output(pid, "You are playing a Beginner game.")) << Output(pid);
    Key(window, "F6");
    ASSERT_TRUE(Wait_For_Output(pid, "You have won the game!")) << Output(pid);
    Key(window, "r");
    // The review replaces the map and its end menu: wait until its picture stands still.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::string review = Settled_Foot(window);
    Key(window, "F11");
    ASSERT_TRUE(Wait_For_Output(pid, REFUSED, std::chrono::seconds(90), 2)) << Output(pid);
    EXPECT_TRUE(Wait_Until([&] { return Foot(window) != review; })) << "the review does not show the refusal";
    EXPECT_EQ(Close(pid), 0);

    // The stored choice or --fullscreen refused at start-up: the title says so at once.
    pid = Start_Refused({"--fullscreen"});
    window = Find_Window(pid);
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(Wait_For_Output(pid, REFUSED)) << Output(pid);
    EXPECT_TRUE(Wait_Until([&] { return Foot(window) != title; }))
        << "the title screen does not show the refusal at start-up";
    EXPECT_EQ(Close(pid), 0);
    EXPECT_FALSE(fs::exists(Crash_Log())) << Read_File(Crash_Log()).value_or("");
}

}  // namespace
}  // namespace tolvane
