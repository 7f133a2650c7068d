// Running the real program as a child process in tests: spawning it with its own home,
// waiting for it, and finding, sizing and closing its window under the X server.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/app_test_support.h"
#include "base/config.h"
#include "base/primitives.h"

extern char** environ;

namespace tolvane::testing {

namespace fs = std::filesystem;

inline const fs::path PROGRAM = fs::path(TOLVANE_BINARY_DIR) / "tolvane";

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The environment a child speaks English in, whatever the developer's desktop: the C
// locale's messages and no list of languages. A test that asks for a language names these
// variables itself, and its values win.
inline const std::vector<std::pair<std::string, std::optional<std::string>>> ENGLISH_ENV{
    {"LC_ALL", "C.UTF-8"}, {"LC_MESSAGES", std::nullopt}, {"LANG", std::nullopt}, {"LANGUAGE", std::nullopt}};

// Starts `argv` with the environment changed as given (a value of none unsets the variable)
// and its output going to `output` (or inherited when empty), in `cwd` (or this one). The
// child speaks English unless `env` names the language variables.
inline pid_t Spawn(const std::vector<std::string>& argv,
                   std::vector<std::pair<std::string, std::optional<std::string>>> env,
                   const fs::path& output = {}, const fs::path& cwd = {}) {
    const bool names_language = std::any_of(env.begin(), env.end(), [](const auto& e) {
        return e.first == "LC_ALL" || e.first == "LC_MESSAGES" || e.first == "LANG" || e.first == "LANGUAGE";
    });
    if (!names_language) env.insert(env.end(), ENGLISH_ENV.begin(), ENGLISH_ENV.end());
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const auto& [n, v] : env) replaced = replaced || n == name;
        if (!replaced) environment.push_back(entry);
    }
    for (const auto& [n, v] : env) {
        if (v) environment.push_back(n + "=" + *v);
    }
    std::vector<char*> envp;
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = argv;
    std::vector<char*> argp;
    for (auto& a : args) argp.push_back(a.data());
    argp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!output.empty()) {
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start " + argv[0]);
    return pid;
}

// The exit status, or 128 + the signal; kills the child after `limit`.
inline int Wait(pid_t pid, std::chrono::seconds limit = std::chrono::seconds(60)) {
    auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (std::chrono::steady_clock::now() > end) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            ADD_FAILURE() << "the program did not end in time";
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Runs a helper program and gives its standard output.
inline std::string Capture(const std::vector<std::string>& argv) {
    TempDir dir;
    pid_t pid = Spawn(argv, {}, dir / "out");
    Wait(pid, std::chrono::seconds(20));
    return Read_File(dir / "out").value_or("");
}

// A home and a temporary directory of its own for each run of the program.
class ProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(PROGRAM)) << PROGRAM;
        fs::create_directory(home / "tmp");
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> Env() const {
        // The kept games go under the test's home too, whatever the caller's XDG_DATA_HOME.
        return {{"HOME", home.path().string()},
                {"XDG_DATA_HOME", (home / "data").string()},
                {"APPDATA", std::nullopt},
                {"TMPDIR", (home / "tmp").string()},
                {"SDL_AUDIODRIVER", "dummy"}};
    }

    pid_t Start(const std::vector<std::string>& args) {
        std::vector<std::string> argv{PROGRAM.string()};
        argv.insert(argv.end(), args.begin(), args.end());
        return Spawn(argv, Env(), home / "terminal.txt");
    }

    int Run(const std::vector<std::string>& args) { return Wait(Start(args)); }

    // A program left running by a failed test would keep its window on the display, where
    // the next test would find it: end every child this test started and did not wait for.
    void TearDown() override {
        const std::vector<pid_t> children = Children();
        for (pid_t pid : children) ::kill(pid, SIGKILL);
        for (pid_t pid : children) ::waitpid(pid, nullptr, 0);
    }

    // The processes whose parent is this one, from /proc.
    static std::vector<pid_t> Children() {
        std::vector<pid_t> children;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator("/proc", ec)) {
            const std::string name = entry.path().filename();
            if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
            const std::string stat = Read_File(entry.path() / "stat").value_or("");
            // After the command's closing parenthesis: the state, then the parent's pid.
            const auto close = stat.rfind(')');
            if (close == std::string::npos) continue;
            std::istringstream rest(stat.substr(close + 1));
            std::string state;
            pid_t parent = 0;
            if (rest >> state >> parent && parent == ::getpid()) children.push_back(std::stoi(name));
        }
        return children;
    }

    fs::path Crash_Log() const { return home / "tolvane-crash-info.txt"; }
    std::string Terminal() const { return Read_File(home / "terminal.txt").value_or(""); }

    // Everything left in the temporary directory.
    std::vector<std::string> Temporary_Files() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(home / "tmp"))
            names.push_back(entry.path().filename());
        return names;
    }

    TempDir home;
};

class WindowProgramTest : public ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (DISPLAY is unset)";
        if (!fs::exists(PROGRAM.parent_path() / "data"))
            GTEST_SKIP() << "the data directory has not been built";
    }

    // The visible Tolvane windows of process `pid`: looked up afresh each time, since the
    // media library may put a new window in place of the first.
    std::vector<std::string> Windows(pid_t pid) {
        std::vector<std::string> ids;
        std::istringstream out(Capture({"xdotool", "search", "--all", "--onlyvisible", "--pid",
                                        std::to_string(pid), "--name", "^Tolvane$"}));
        for (std::string id; std::getline(out, id);) ids.push_back(id);
        return ids;
    }

    // Waits until the program shows its window and the window can take input; gives its X id,
    // or empty when it does not show one.
    //
    // Input sent too early is lost: keys go nowhere until the media library gives the new
    // window the keyboard focus (there is no window manager under Xvfb), and it drops the
    // first click that it reads within 10 ms of that focus event, to keep a click that only
    // focuses a window from acting. So this waits for the focus and then spends that first
    // click on the window's top right corner, where no screen has a button.
    std::string Find_Window(pid_t pid) {
        for (int i = 0; i < 300; ++i) {
            auto ids = Windows(pid);
            if (!ids.empty()) {
                Wait_For_Focus(ids.front());
                Spend_First_Click(pid, ids.front());
                return ids.front();
            }
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                ADD_FAILURE() << "the program ended (wait status " << status
                              << ") before its window appeared: " << Terminal()
                              << Read_File(Crash_Log()).value_or("");
                return {};
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ADD_FAILURE() << "no window appeared";
        return {};
    }

    // Waits, within a generous bound, until `window` has the keyboard focus. A desktop's
    // window manager may keep it elsewhere; the test goes on then and its checks tell.
    void Wait_For_Focus(const std::string& window) {
        for (int i = 0; i < 300; ++i) {
            std::string focus = Capture({"xdotool", "getwindowfocus"});
            if (!focus.empty() && focus.back() == '\n') focus.pop_back();
            if (focus == window) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

    void Spend_First_Click(pid_t pid, const std::string& window) {
        const SurfacePosition size = Window_Size(pid);
        if (size == SurfacePosition{}) return;
        Click(window, {size.x - 3, 2});
    }

    // The size of the program's window, (0, 0) when it has none. Looked up afresh each time:
    // the media library may replace a window with a new one.
    SurfacePosition Window_Size(pid_t pid) {
        for (const auto& id : Windows(pid)) {
            std::string geometry = Capture({"xdotool", "getwindowgeometry", "--shell", id});
            std::smatch w, h;
            if (std::regex_search(geometry, w, std::regex("WIDTH=(\\d+)")) &&
                std::regex_search(geometry, h, std::regex("HEIGHT=(\\d+)"))) {
                return {std::stoi(w[1]), std::stoi(h[1])};
            }
        }
        return {};
    }

    // Waits until the window has `size`; gives the last size seen.
    SurfacePosition Wait_For_Size(pid_t pid, SurfacePosition size) {
        SurfacePosition seen;
        for (int i = 0; i < 600 && seen != size; ++i) {
            seen = Window_Size(pid);
            if (seen != size) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return seen;
    }

    // The colour of one pixel of `window` as the X server shows it; none when it cannot be read.
    static std::optional<Colour> Pixel_Of(const std::string& window, SurfacePosition at) {
        const std::string rgb =
            Capture({"import", "-window", window, "-crop",
                     "1x1+" + std::to_string(at.x) + "+" + std::to_string(at.y), "-depth", "8", "rgb:-"});
        if (rgb.size() != 3) return std::nullopt;
        return Colour{static_cast<unsigned char>(rgb[0]), static_cast<unsigned char>(rgb[1]),
                      static_cast<unsigned char>(rgb[2])};
    }

    // Resizes the program's window as a user would.
    void Resize(pid_t pid, int width, int height) {
        for (const auto& id : Windows(pid)) {
            Capture({"xdotool", "windowsize", id, std::to_string(width), std::to_string(height)});
        }
    }

    // Closes the window the way a desktop does when asked to quit the program.
    int Close(pid_t pid) {
        ::kill(pid, SIGTERM);
        return Wait(pid);
    }

    void Click(const std::string& window, SurfacePosition at) {
        Capture({"xdotool", "mousemove", "--window", window, std::to_string(at.x), std::to_string(at.y),
                 "click", "1"});
    }
    // Keys go to the window under the pointer (there is no window manager under Xvfb), which
    // moves to `pointer` first.
    void Key(const std::string& window, const std::string& key, SurfacePosition pointer = {380, 380}) {
        Capture({"xdotool", "mousemove", "--window", window, std::to_string(pointer.x),
                 std::to_string(pointer.y), "key", key});
    }

    // What the running program has written so far: its standard output is an unlinked file
    // that /proc still reaches.
    static std::string Output(pid_t pid) {
        return Read_File(fs::path("/proc") / std::to_string(pid) / "fd" / "1").value_or("");
    }

    static int Occurrences(const std::string& text, const std::string& part) {
        int n = 0;
        for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
        return n;
    }

    // Waits until the program's output holds `text` at least `times` times.
    bool Wait_For_Output(pid_t pid, const std::string& text,
                         std::chrono::seconds limit = std::chrono::seconds(90), int times = 1) {
        return Wait_Until([&] { return Occurrences(Output(pid), text) >= times; }, limit);
    }

    template <typename Condition>
    bool Wait_Until(Condition condition, std::chrono::seconds limit = std::chrono::seconds(90)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    std::optional<Config> Settings() {
        auto text = Read_File(home / ".tolvane.cfg");
        return text ? config::Decode_Settings(*text) : std::nullopt;
    }
};

}  // namespace tolvane::testing
