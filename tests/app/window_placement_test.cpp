// Where the window stands under a real window manager: an X server of the test's own with a
// 1920 x 1080 screen and openbox, which frames the window with a title bar. Fullscreen and
// back leaves the frame where it was, and a stored 1920 x 1080 window opens whole on screen.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "app/program_support.h"
#include "base/config.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;
using testing::Capture;
using testing::EnvGuard;
using testing::Wait;
using testing::Write_File;

constexpr SurfacePosition SCREEN{1920, 1080};

// A window's place on the screen: the client area that the program draws, and the frame
// that the window manager puts around it (title bar above, borders around).
struct Placement {
    RectType client;
    int left = 0, right = 0, top = 0, bottom = 0;  // the frame's extents

    RectType Frame() const {
        return {client.left - left, client.top - top, client.width + left + right, client.height + top + bottom};
    }
};

void PrintTo(const Placement& p, std::ostream* os) {
    const RectType f = p.Frame();
    *os << "frame {" << f.left << ", " << f.top << ", " << f.width << " x " << f.height << "}, client {"
        << p.client.left << ", " << p.client.top << ", " << p.client.width << " x " << p.client.height << "}";
}

class WindowPlacementTest : public testing::WindowProgramTest {
  protected:
    void SetUp() override {
        WindowProgramTest::SetUp();
        if (IsSkipped()) return;
        // The shared display stays as it is: this test has a display, and a screen size, of
        // its own.
        ASSERT_NO_FATAL_FAILURE(Start_Server());
        display_guard.emplace("DISPLAY", display);
        ASSERT_NO_FATAL_FAILURE(Start_Window_Manager());
    }

    void TearDown() override {
        // The program first, then the window manager and the server it needs.
        for (pid_t pid : Children()) {
            if (pid != server && pid != manager) ::kill(pid, SIGKILL), ::waitpid(pid, nullptr, 0);
        }
        for (pid_t* pid : {&manager, &server}) {
            if (*pid > 0) {
                ::kill(*pid, SIGTERM);
                Wait(*pid, std::chrono::seconds(30));
                *pid = -1;
            }
        }
        display_guard.reset();
        WindowProgramTest::TearDown();
    }

    // An X server on a display number that it picks itself among the free ones, as it tells
    // through a pipe once it takes connections.
    void Start_Server() {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 1, (home / "xvfb.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        const std::string screen =
            std::to_string(SCREEN.x) + "x" + std::to_string(SCREEN.y) + "x24";
        std::vector<std::string> args{"Xvfb",    "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                      screen,    "-nolisten",  "tcp",                  "-noreset"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const int rc = posix_spawnp(&server, "Xvfb", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        if (rc != 0) {
            ::close(fds[0]);
            server = -1;
            FAIL() << "Xvfb cannot be started (scripts/packages.txt installs it)";
        }
        std::string number;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end) {
            pollfd p{fds[0], POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            char c = 0;
            if (::read(fds[0], &c, 1) != 1) break;
            number.push_back(c);
        }
        ::close(fds[0]);
        ASSERT_TRUE(std::regex_match(number, std::regex("\\d+\n")))
            << "the X server told no display: " << testing::Read_File(home / "xvfb.txt").value_or("");
        number.pop_back();
        display = ":" + number;
    }

    // openbox, and the wait until it manages the screen: it then names itself on the root.
    void Start_Window_Manager() {
        manager = testing::Spawn({"openbox", "--sm-disable"}, {{"DISPLAY", display}}, home / "openbox.txt");
        const bool running = Wait_Until([&] {
            return Capture({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).find("window id #") !=
                   std::string::npos;
        });
        ASSERT_TRUE(running) << "openbox did not take the screen (scripts/packages.txt installs it): "
                             << testing::Read_File(home / "openbox.txt").value_or("");
    }

    pid_t Start_Program(const std::vector<std::string>& args) {
        std::vector<std::string> argv{testing::PROGRAM.string(), "--no-sound"};
        argv.insert(argv.end(), args.begin(), args.end());
        auto env = Env();
        env.push_back({"DISPLAY", display});
        return testing::Spawn(argv, env, home / "terminal.txt", home.path());
    }

    // Where `window` stands now; none while it cannot be read (not mapped, or not yet framed).
    static std::optional<Placement> Place_Of(const std::string& window) {
        const std::string info = Capture({"xwininfo", "-id", window});
        const std::string extents = Capture({"xprop", "-id", window, "_NET_FRAME_EXTENTS"});
        std::smatch x, y, w, h, e;
        if (!std::regex_search(info, x, std::regex("Absolute upper-left X: +(-?\\d+)")) ||
            !std::regex_search(info, y, std::regex("Absolute upper-left Y: +(-?\\d+)")) ||
            !std::regex_search(info, w, std::regex("Width: (\\d+)")) ||
            !std::regex_search(info, h, std::regex("Height: (\\d+)")) ||
            info.find("IsViewable") == std::string::npos ||
            !std::regex_search(extents, e, std::regex("= (\\d+), (\\d+), (\\d+), (\\d+)"))) {
            return std::nullopt;
        }
        Placement p;
        p.client = {std::stoi(x[1]), std::stoi(y[1]), std::stoi(w[1]), std::stoi(h[1])};
        p.left = std::stoi(e[1]);
        p.right = std::stoi(e[2]);
        p.top = std::stoi(e[3]);
        p.bottom = std::stoi(e[4]);
        return p;
    }

    // The placement once it has held for a few readings in a row: the window manager places
    // and frames a new window in several steps.
    std::optional<Placement> Settled_Place(const std::string& window) {
        std::optional<Placement> last;
        int same = 0;
        Wait_Until([&] {
            const std::optional<Placement> now = Place_Of(window);
            same = now && last && Same(*now, *last) ? same + 1 : 0;
            last = now;
            return same >= 5;
        });
        return same >= 5 ? last : std::nullopt;
    }

    static bool Same(const Placement& a, const Placement& b) {
        return a.client == b.client && a.left == b.left && a.right == b.right && a.top == b.top &&
               a.bottom == b.bottom;
    }

    std::string display;
    pid_t server = -1, manager = -1;
    std::optional<EnvGuard> display_guard;
};

// Fullscreen and back, several times over: the window comes back to where it stood each time,
// frame and all, rather than a title bar's height lower at every return.
TEST_F(WindowPlacementTest, FullscreenRoundTripsLeaveTheFrameWhereItWas) {
    const pid_t pid = Start_Program({});
    const std::string window = Find_Window(pid);
    ASSERT_FALSE(window.empty());
    const std::optional<Placement> start = Settled_Place(window);
    ASSERT_TRUE(start) << "the window never stood still";
    ASSERT_GT(start->top, 0) << "the window manager put no title bar on the window";
    ASSERT_EQ(start->client.width, 1024);
    ASSERT_EQ(start->client.height, 768);

    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE("round trip " + std::to_string(round));
        Key(window, "F11");
        ASSERT_EQ(Wait_For_Size(pid, SCREEN), SCREEN) << "F11 did not fill the screen";
        Key(window, "F11");
        std::optional<Placement> back;
        const bool same = Wait_Until([&] {
            back = Place_Of(window);
            return back && Same(*back, *start);
        });
        ASSERT_TRUE(same) << "the window came back elsewhere: "
                          << (back ? ::testing::PrintToString(*back) : std::string("not at all")) << ", not "
                          << ::testing::PrintToString(*start);
    }
    EXPECT_EQ(Close(pid), 0);
}

// A window stored at the size of the whole screen opens smaller, so that its frame and title
// bar fit on the screen with it.
TEST_F(WindowPlacementTest, AStoredWindowAsLargeAsTheScreenOpensWithItsTitleBarOnScreen) {
    Config stored;
    stored.width = SCREEN.x;
    stored.height = SCREEN.y;
    Write_File(home / ".tolvane.cfg", config::Encode_Settings(stored));
    const pid_t pid = Start_Program({});
    const std::string window = Find_Window(pid);
    ASSERT_FALSE(window.empty());

    std::optional<Placement> place;
    const auto on_screen = [&] {
        place = Place_Of(window);
        if (!place || place->top <= 0) return false;
        const RectType frame = place->Frame();
        return frame.left >= 0 && frame.top >= 0 && frame.right() <= SCREEN.x && frame.bottom() <= SCREEN.y;
    };
    ASSERT_TRUE(Wait_Until(on_screen)) << "the window does not fit on the screen with its frame: "
                                       << (place ? ::testing::PrintToString(*place) : std::string("unread"));
    // It stays so, and it is still as large as the screen allows.
    const std::optional<Placement> settled = Settled_Place(window);
    ASSERT_TRUE(settled);
    const RectType frame = settled->Frame();
    EXPECT_GE(frame.top, 0);
    EXPECT_GE(frame.left, 0);
    EXPECT_LE(frame.bottom(), SCREEN.y);
    EXPECT_LE(frame.right(), SCREEN.x);
    EXPECT_GE(settled->client.height, SCREEN.y - 2 * (settled->top + settled->bottom))
        << "the window was shrunk more than its frame needs";
    EXPECT_EQ(Close(pid), 0);
}

}  // namespace
}  // namespace tolvane
