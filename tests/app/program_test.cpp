// The installed program run as a child process: the crash log, a clean successful run, the
// window size options and the settings file it leaves.
#include <algorithm>
#include <regex>

#include "app/options.h"
#include "app/program_support.h"
#include "base/version.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;
using testing::Lines;
using testing::PROGRAM;
using testing::ProgramTest;
using testing::Read_File;
using testing::Spawn;
using testing::Wait;
using testing::WindowProgramTest;
using testing::Write_File;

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

    // The terminal learns where to look, what was wrong and where the options are told; the
    // output itself went into the capture.
    const auto terminal = Lines(Terminal());
    ASSERT_EQ(terminal.size(), 3u) << Terminal();
    EXPECT_EQ(terminal[0], "Tolvane ended with an error; the details are in " + Crash_Log().string());
    EXPECT_TRUE(terminal[1].starts_with("Unknown option '--nonsense'")) << terminal[1];
    EXPECT_EQ(terminal[2], "Run 'tolvane --help' to see the options.");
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

// --help and --version answer on standard output, and nothing else: a copy of the program
// with no data beside it and no display answers them, and leaves no settings file, crash
// log or temporary file.
TEST_F(ProgramTest, HelpAndVersionAnswerOnStandardOutputAndTouchNothing) {
    const fs::path lone = home / "bin" / "tolvane";
    fs::create_directories(lone.parent_path());
    fs::copy_file(PROGRAM, lone);
    auto env = Env();
    env.push_back({"DISPLAY", std::nullopt});
    env.push_back({"WAYLAND_DISPLAY", std::nullopt});
    env.push_back({"SDL_VIDEODRIVER", std::nullopt});
    struct Case {
        std::vector<std::string> args;
        std::string expected;
    };
    // The lone program's own places, with the home it runs with.
    std::string help;
    {
        testing::EnvGuard home_guard("HOME", home.path().string());
        testing::EnvGuard appdata("APPDATA", std::nullopt);
        help = Help_Text(Running_Places(lone.parent_path() / "data"));
    }
    EXPECT_NE(help.find("~/.tolvane.autosave.dat"), std::string::npos) << help;
    const Case cases[] = {
        {{"--help"}, help},
        {{"--ver"}, Version_Text()},
        {{"--no-sound", "--version", "--help"}, help},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        // Standard output to the terminal file, the error stream apart.
        std::vector<std::string> argv{"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>\"$HOME/errors.txt\"",
                                      lone.string()};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(Wait(Spawn(argv, env, home / "terminal.txt"), std::chrono::seconds(30)), 0);
        EXPECT_EQ(Terminal(), c.expected);
        EXPECT_EQ(Read_File(home / "errors.txt"), "");
    }
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(home.path())) left.push_back(entry.path().filename());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"bin", "errors.txt", "terminal.txt", "tmp"}));
    EXPECT_TRUE(Temporary_Files().empty());
}

// An answer that cannot be written is a failure, told on the error stream.
TEST_F(ProgramTest, HelpThatCannotBeWrittenFails) {
    pid_t pid = Spawn({"/bin/sh", "-c", "exec \"$0\" --help >/dev/full", PROGRAM.string()}, Env(),
                      home / "terminal.txt");
    EXPECT_EQ(Wait(pid, std::chrono::seconds(30)), 1);
    EXPECT_TRUE(Terminal().starts_with("tolvane: cannot write to standard output")) << Terminal();
    EXPECT_FALSE(fs::exists(Crash_Log()));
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
    // The capture, then the refused option and where the options are told.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[lines.size() - 3], "return code: 1");
    EXPECT_TRUE(lines[lines.size() - 2].starts_with("Unknown option '--nonsense'")) << Terminal();
    EXPECT_EQ(lines.back(), "Run 'tolvane --help' to see the options.") << Terminal();
    EXPECT_TRUE(Temporary_Files().empty());
}

// ---- Runs that open the window (need an X display and the data directory) ----------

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
    const std::string window = Find_Window(pid);
    ASSERT_FALSE(window.empty());
    Resize(pid, 800, 600);
    EXPECT_EQ(Wait_For_Size(pid, {1024, 768}), (SurfacePosition{1024, 768}));
    // A wide window is letterboxed: the settings get the drawable size.
    Resize(pid, 1600, 900);
    EXPECT_EQ(Wait_For_Size(pid, {1600, 900}), (SurfacePosition{1600, 900}));
    // The quit that Close sends overtakes window events not yet read from the X server: wait
    // until the title is drawn letterboxed, with a black band on the left and the ground in
    // the middle, which shows that the program has read the resize.
    const auto is_black = [](std::optional<Colour> c) { return c && c->r + c->g + c->b == 0; };
    EXPECT_TRUE(Wait_Until([&] {
        return is_black(Pixel_Of(window, {100, 450})) && !is_black(Pixel_Of(window, {800, 800}));
    })) << "the title was not drawn at the new size";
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
