// The installed program run as a child process: the crash log, a clean successful run, the
// window size options and the settings file it leaves.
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

#include "app/config.h"
#include "app/primitives.h"
#include "app_test_support.h"

extern char** environ;

namespace tolvane {
namespace {

namespace fs = std::filesystem;
using testing::Read_File;
using testing::TempDir;
using testing::Write_File;

const fs::path PROGRAM = fs::path(TOLVANE_BINARY_DIR) / "tolvane";

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Starts `argv` with the environment changed as given (a value of none unsets the variable)
// and its output going to `output` (or inherited when empty).
pid_t Spawn(const std::vector<std::string>& argv,
            const std::vector<std::pair<std::string, std::optional<std::string>>>& env,
            const fs::path& output = {}) {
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
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start " + argv[0]);
    return pid;
}

// The exit status, or 128 + the signal; kills the child after `limit`.
int Wait(pid_t pid, std::chrono::seconds limit = std::chrono::seconds(60)) {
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
std::string Capture(const std::vector<std::string>& argv) {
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
        return {{"HOME", home.path().string()},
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

const std::regex STARTUP_LINE(R"(startup: [A-Z][a-z]{2} [A-Z][a-z]{2} [ 123]\d \d\d:\d\d:\d\d \d{4})");

TEST_F(ProgramTest, UnknownOptionEndsThroughTheCrashLog) {
    EXPECT_EQ(Run({"--nonsense"}), 1);
    auto log = Read_File(Crash_Log());
    ASSERT_TRUE(log) << "no crash log";
    auto lines = Lines(*log);
    ASSERT_EQ(lines.size(), 11u) << *log;
    EXPECT_EQ(lines[0], "");
    EXPECT_TRUE(std::regex_match(lines[1], STARTUP_LINE)) << lines[1];
    EXPECT_EQ(lines[2], TITLE);
    EXPECT_EQ(lines[3], ATTRIBUTION);
    EXPECT_EQ(lines[4], "Version 1.5.0");
    EXPECT_EQ(lines[5], "");
    EXPECT_EQ(lines[6], "");
    EXPECT_EQ(lines[7], "exception:");
    EXPECT_TRUE(lines[8].starts_with("tolvane::OptionError: Unknown option '--nonsense'")) << lines[8];
    EXPECT_EQ(lines[9], "  raised while reading the command line");
    EXPECT_EQ(lines[10], "return code: 1");
    EXPECT_TRUE(log->ends_with("return code: 1\n"));

    // The terminal learns where to look, what was wrong and which options there are; the
    // output itself went into the capture.
    const auto terminal = Lines(Terminal());
    ASSERT_EQ(terminal.size(), 3u) << Terminal();
    EXPECT_EQ(terminal[0], "Tolvane ended with an error; the details are in " + Crash_Log().string());
    EXPECT_TRUE(terminal[1].starts_with("Unknown option '--nonsense'")) << terminal[1];
    EXPECT_EQ(terminal[2],
              "Options: --safe, --no-sound, --playback FILE, --record FILE, --challenge LEVEL, --is-testing, "
              "--test-height HEIGHT");
    EXPECT_TRUE(Temporary_Files().empty());
}

TEST_F(ProgramTest, TwoFailingRunsLeaveTwoEntries) {
    EXPECT_EQ(Run({"--nonsense"}), 1);
    EXPECT_EQ(Run({"--no-sound", "--record", "x.rec", "--challenge=impossible"}), 1);
    auto log = Read_File(Crash_Log());
    ASSERT_TRUE(log);
    auto lines = Lines(*log);
    std::vector<std::size_t> starts, exceptions, codes;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].starts_with("startup: ")) starts.push_back(i);
        if (lines[i] == "exception:") exceptions.push_back(i);
        if (lines[i] == "return code: 1") codes.push_back(i);
    }
    ASSERT_EQ(starts.size(), 2u) << *log;
    ASSERT_EQ(exceptions.size(), 2u) << *log;
    ASSERT_EQ(codes.size(), 2u) << *log;
    EXPECT_LT(starts[0], exceptions[0]);
    EXPECT_LT(exceptions[0], codes[0]);
    EXPECT_LT(codes[0], starts[1]);
    EXPECT_EQ(lines[starts[1] - 1], "") << "each entry opens with an empty line";
    EXPECT_NE(lines[exceptions[0] + 1].find("--nonsense"), std::string::npos);
    EXPECT_NE(lines[exceptions[1] + 1].find("The challenge 'impossible' is not a level"), std::string::npos);
    EXPECT_EQ(lines.back(), "return code: 1");
}

TEST_F(ProgramTest, CommandLineErrorsAllEndWithReturnCodeOne) {
    const std::vector<std::vector<std::string>> cases = {
        {"-x"},
        {"--playback"},
        {"--safe=1"},
        {"--=a"},
        {"--no-sound", "--record", "r", "--challenge", "BEGINNERS"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args.front());
        EXPECT_EQ(Run(args), 1);
    }
    auto log = Read_File(Crash_Log()).value_or("");
    std::size_t entries = 0;
    for (const auto& line : Lines(log)) entries += line.starts_with("startup: ");
    EXPECT_EQ(entries, cases.size());
}

// With no display the media library would pick a driver that shows nothing; the run must
// end instead of playing unseen.
TEST_F(ProgramTest, NoDisplayEndsThroughTheCrashLog) {
    auto env = Env();
    env.push_back({"DISPLAY", std::nullopt});
    env.push_back({"WAYLAND_DISPLAY", std::nullopt});
    env.push_back({"SDL_VIDEODRIVER", std::nullopt});
    pid_t pid = Spawn({PROGRAM.string(), "--no-sound"}, env, home / "terminal.txt");
    EXPECT_EQ(Wait(pid, std::chrono::seconds(30)), 1);
    auto log = Read_File(Crash_Log()).value_or("");
    EXPECT_NE(log.find("Unable to start the display"), std::string::npos) << log;
    EXPECT_NE(log.find("raised while starting the media library"), std::string::npos) << log;
    EXPECT_TRUE(log.ends_with("return code: 1\n")) << log;
}

TEST_F(ProgramTest, CrashLogGoesToTheTemporaryDirectoryWithoutAHome) {
    pid_t pid =
        Spawn({PROGRAM.string(), "--nonsense"},
              {{"HOME", std::nullopt}, {"APPDATA", std::nullopt}, {"TMPDIR", (home / "tmp").string()}},
              home / "terminal.txt");
    EXPECT_EQ(Wait(pid), 1);
    auto log = Read_File(home / "tmp" / "tolvane-crash-info.txt");
    ASSERT_TRUE(log);
    EXPECT_TRUE(log->ends_with("return code: 1\n"));
    EXPECT_EQ(Temporary_Files(), std::vector<std::string>{"tolvane-crash-info.txt"});
}

TEST_F(ProgramTest, UnwritableCrashLogGoesToTheTerminalInstead) {
    pid_t pid = Spawn({PROGRAM.string(), "--nonsense"},
                      {{"HOME", (home / "no such directory").string()}, {"TMPDIR", (home / "tmp").string()}},
                      home / "terminal.txt");
    EXPECT_EQ(Wait(pid), 1);
    auto lines = Lines(Terminal());
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(std::regex_match(lines.at(1), STARTUP_LINE)) << Terminal();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "exception:"), lines.end()) << Terminal();
    // The capture, then the refused option and the options there are.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[lines.size() - 3], "return code: 1");
    EXPECT_TRUE(lines[lines.size() - 2].starts_with("Unknown option '--nonsense'")) << Terminal();
    EXPECT_TRUE(lines.back().starts_with("Options: --safe")) << Terminal();
    EXPECT_TRUE(Temporary_Files().empty());
}

// ---- Runs that open the window (need an X display and the data directory) ----------

class WindowProgramTest : public ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (DISPLAY is unset)";
        if (!fs::exists(PROGRAM.parent_path() / "data"))
            GTEST_SKIP() << "the data directory has not been built";
    }

    // The visible windows of process `pid` or named Tolvane: xdotool matches either, which also
    // catches a window the media library puts in place of the first. The window tests run one
    // at a time (see tests/CMakeLists.txt), so no other run's window can be there.
    std::vector<std::string> Windows(pid_t pid) {
        std::vector<std::string> ids;
        std::istringstream out(Capture(
            {"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid), "--name", "^Tolvane$"}));
        for (std::string id; std::getline(out, id);) ids.push_back(id);
        return ids;
    }

    // Waits until the program shows its window; gives its X id, or empty when it does not.
    std::string Find_Window(pid_t pid) {
        for (int i = 0; i < 300; ++i) {
            auto ids = Windows(pid);
            if (!ids.empty()) return ids.front();
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                ADD_FAILURE() << "the program ended before its window appeared: " << Terminal()
                              << Read_File(Crash_Log()).value_or("");
                return {};
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ADD_FAILURE() << "no window appeared";
        return {};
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
        for (int i = 0; i < 100 && seen != size; ++i) {
            seen = Window_Size(pid);
            if (seen != size) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return seen;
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

    std::optional<Config> Settings() {
        auto text = Read_File(home / ".tolvane.cfg");
        return text ? config::Decode_Settings(*text) : std::nullopt;
    }
};

TEST_F(WindowProgramTest, NormalRunLeavesNothingBehind) {
    pid_t pid = Start({});  // with sound, on the silent audio driver
    ASSERT_FALSE(Find_Window(pid).empty());
    EXPECT_EQ(Wait_For_Size(pid, {1024, 768}), (SurfacePosition{1024, 768}));
    EXPECT_EQ(Close(pid), 0);
    EXPECT_FALSE(fs::exists(Crash_Log()));
    EXPECT_TRUE(Temporary_Files().empty());
    EXPECT_EQ(Terminal(), "") << "all output is captured";
    auto settings = Settings();
    ASSERT_TRUE(settings);
    EXPECT_EQ(*settings, Config{});
}

TEST_F(WindowProgramTest, TestHeightOpensAFixedWindowAndStoresItsSize) {
    pid_t pid = Start({"--no-sound", "--test-h", "900"});
    ASSERT_FALSE(Find_Window(pid).empty());
    EXPECT_EQ(Wait_For_Size(pid, {1200, 900}), (SurfacePosition{1200, 900}));
    auto early = Settings();
    ASSERT_TRUE(early) << "the size is stored at start-up";
    EXPECT_EQ(early->width, 1200);
    EXPECT_EQ(early->height, 900);
    EXPECT_EQ(Close(pid), 0);
    auto settings = Settings();
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->width, 1200);
    EXPECT_EQ(settings->height, 900);
    EXPECT_FALSE(fs::exists(Crash_Log()));
}

TEST_F(WindowProgramTest, SmallTestHeightIsRaisedToTheMinimum) {
    pid_t pid = Start({"--no-sound", "--test-height=600"});
    ASSERT_FALSE(Find_Window(pid).empty());
    EXPECT_EQ(Wait_For_Size(pid, {1024, 768}), (SurfacePosition{1024, 768}));
    EXPECT_EQ(Close(pid), 0);
    auto settings = Settings();
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->width, 1024);
    EXPECT_EQ(settings->height, 768);
}

TEST_F(WindowProgramTest, WindowResizedTooSmallComesBackAtTheMinimum) {
    pid_t pid = Start({"--no-sound"});
    ASSERT_FALSE(Find_Window(pid).empty());
    Resize(pid, 800, 600);
    EXPECT_EQ(Wait_For_Size(pid, {1024, 768}), (SurfacePosition{1024, 768}));
    // A wide window is letterboxed: the settings get the drawable size.
    Resize(pid, 1600, 900);
    EXPECT_EQ(Wait_For_Size(pid, {1600, 900}), (SurfacePosition{1600, 900}));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // let the program see it
    EXPECT_EQ(Close(pid), 0);
    auto settings = Settings();
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->width, 1200);
    EXPECT_EQ(settings->height, 900);
}

TEST_F(WindowProgramTest, SafeStartsFromTheDefaults) {
    Config old;
    old.mute = false;
    old.width = 1200;
    old.height = 900;
    Write_File(home / ".tolvane.cfg", config::Encode_Settings(old));
    pid_t pid = Start({"--safe", "--no-sound"});
    ASSERT_FALSE(Find_Window(pid).empty());
    EXPECT_EQ(Wait_For_Size(pid, {1024, 768}), (SurfacePosition{1024, 768}))
        << "the stored size was not used";
    EXPECT_EQ(Close(pid), 0);
    auto settings = Settings();
    ASSERT_TRUE(settings);
    EXPECT_TRUE(settings->mute);
    EXPECT_EQ(settings->width, 1024);
}

TEST_F(WindowProgramTest, StoredSizeOpensTheNextWindow) {
    Config old;
    old.width = 1200;
    old.height = 900;
    Write_File(home / ".tolvane.cfg", config::Encode_Settings(old));
    pid_t pid = Start({"--no-sound"});
    ASSERT_FALSE(Find_Window(pid).empty());
    EXPECT_EQ(Wait_For_Size(pid, {1200, 900}), (SurfacePosition{1200, 900}));
    EXPECT_EQ(Close(pid), 0);
}

TEST_F(WindowProgramTest, RecordingRunEndsWithReturnCodeOne) {
    pid_t pid = Start({"--no-sound", "--record", (home / "game.rec").string(), "--challenge", "expert"});
    ASSERT_FALSE(Find_Window(pid).empty());
    EXPECT_EQ(Close(pid), 1);
    auto log = Read_File(Crash_Log());
    ASSERT_TRUE(log);
    auto lines = Lines(*log);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "return code: 1");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "exception:"), 0) << "no error escaped";
    EXPECT_TRUE(Temporary_Files().empty());
}

TEST_F(WindowProgramTest, TestHeightThatNoWindowCanHaveFails) {
    const std::pair<const char*, const char*> cases[] = {
        {"tall", "The test height 'tall' is not an integer"},
        {"20000", "The test height must be at most 12288, not 20000"},
        {"2000000000", "The test height must be at most 12288, not 2000000000"},
    };
    for (const auto& [value, message] : cases) {
        SCOPED_TRACE(value);
        fs::remove(Crash_Log());
        EXPECT_EQ(Run({"--no-sound", "--test-height", value}), 1);
        auto log = Read_File(Crash_Log()).value_or("");
        EXPECT_NE(log.find(message), std::string::npos) << log;
        EXPECT_NE(Terminal().find(message), std::string::npos) << Terminal();
        EXPECT_FALSE(fs::exists(home / ".tolvane.cfg")) << "a failed run saves no settings";
    }
}

// A stored size no window can have is refused with the whole file: the window opens at the
// default size and the defaults are saved over it.
TEST_F(WindowProgramTest, StoredSizeNoWindowCanHaveGivesTheDefaults) {
    Config old;
    old.width = 100000;
    old.height = 900;
    Write_File(home / ".tolvane.cfg", config::Encode_Settings(old));
    pid_t pid = Start({"--no-sound"});
    ASSERT_FALSE(Find_Window(pid).empty());
    EXPECT_EQ(Wait_For_Size(pid, {1024, 768}), (SurfacePosition{1024, 768}));
    EXPECT_EQ(Close(pid), 0);
    auto settings = Settings();
    ASSERT_TRUE(settings);
    EXPECT_EQ(*settings, Config{});
}

TEST_F(WindowProgramTest, MissingDataFileEndsThroughTheCrashLog) {
    // A copy of the program with an empty data directory beside it.
    fs::create_directories(home / "install" / "data");
    fs::copy_file(PROGRAM, home / "install" / "tolvane");
    pid_t pid = Spawn({(home / "install" / "tolvane").string(), "--no-sound"}, Env(), home / "terminal.txt");
    EXPECT_EQ(Wait(pid), 1);
    auto log = Read_File(Crash_Log()).value_or("");
    EXPECT_NE(log.find("Unable to find Tolvane data file: " + (home / "install" / "data").string()),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("raised while loading the data files"), std::string::npos) << log;
    EXPECT_TRUE(log.ends_with("return code: 1\n"));
}

}  // namespace
}  // namespace tolvane
