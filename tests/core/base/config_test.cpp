// The settings file: its text form, which files are accepted, where it lives, and saving.
#include "base/config.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <regex>

#include "app/app_test_support.h"
#include "core/base/file_places.h"

namespace tolvane {
namespace {

using testing::CwdGuard;
using testing::EnvGuard;
using testing::Read_File;
using testing::TempDir;
using testing::Write_File;

// Checks how a settings record passes between memory and disk, where its file is looked for, and
// the two text lines that describe the running system. The text tests call the encoder and decoder
// directly; the file tests put something in the home directory, call Initialise and compare the
// global cfg. Initialise also sets config::FILENAME, which Save then writes to, so it comes first
// unless a test sets the name itself. Both globals and the environment outlive a test, which is
// why tests that change them put them back through a fixture, guards or closing lines.
Config Record(VersionType version, bool mute, int width, int height, int test = 0, bool fullscreen = false) {
    Config c;
    c.fullscreen = fullscreen;
    c.version = version;
    c.mute = mute;
    c.width = width;
    c.height = height;
    c.test = test;
    return c;
}

TEST(SettingsTextTest, RoundTrips) {
    // Version -1.0.99, width 0 and height -5 must survive too: the text form carries numbers as
    // they are, and limits on size and version are applied later, by Initialise.
    for (const Config& c : {Config{}, Record({1, 5, 2}, false, 1200, 900, 7),
                            Record({-1, 0, 99}, true, 0, -5), Record({1, 5, 0}, true, 1920, 1200, 0, true)}) {
        auto text = config::Encode_Settings(c);
        auto back = config::Decode_Settings(text);
        // The assertion stops the test here, since the next line reads through the optional.
        ASSERT_TRUE(back) << text;
        EXPECT_EQ(*back, c) << text;
    }
}

TEST(SettingsTextTest, TheFullscreenLineIsOptionalAndADamagedOneMeansTheWindow) {
    // A complete record up to the optional line. Each case appends its own ending, so a result
    // that differs comes from that ending alone.
    const std::string before = "tolvane-settings 1\nversion 1.5.0\nmute 0\ntest 0\nwidth 1200\nheight 900\n";
    struct Case {
        const char* what;
        std::string line;
        std::optional<bool> fullscreen;  // none: no record at all
    };
    // The key decides whether there is a record, the value only which mode it holds: "fullscreen
    // 2" still loads as a window, while "colour 3" or a missing line end refuses the whole text.
    const Case cases[] = {
        {"an older file without the line", "", false},
        {"fullscreen", "fullscreen 1\n", true},
        {"window", "fullscreen 0\n", false},
        {"value 2", "fullscreen 2\n", false},
        {"value yes", "fullscreen yes\n", false},
        {"no value", "fullscreen\n", false},
        {"blank after the value", "fullscreen 1 \n", false},
        {"cut off before its line end", "fullscreen 1", std::nullopt},
        {"another key", "colour 3\n", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto record = config::Decode_Settings(before + c.line);
        ASSERT_EQ(record.has_value(), c.fullscreen.has_value()) << c.what;
        // Both sides are empty here, as the assertion above has shown, so there is no record to
        // read from.
        if (!record) continue;
        EXPECT_EQ(record->fullscreen, *c.fullscreen) << c.what;
        // Comparing the whole record shows that a bad fullscreen value costs nothing else: size,
        // version and mute are still taken from the lines before it.
        EXPECT_EQ(*record, Record({1, 5, 0}, false, 1200, 900, 0, *c.fullscreen)) << c.what;
    }
}

TEST(SettingsTextTest, DamagedTextIsNoRecord) {
    const std::string good = config::Encode_Settings(Record({1, 5, 0}, false, 1200, 900));
    // Each text breaks one rule of the form: the exact first line, the fixed order of keys, three
    // version parts, whole numbers that fit, no trailing blanks and a line end after the last
    // line.
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"other file", "\x89PNG\r\n\x1a\n"},
        {"wrong first line", "tolvane-settings 2\nversion 1.5.0\nmute 0\ntest 0\nwidth 1200\nheight 900\n"},
        {"cut off before the end", good.substr(0, good.size() - 1)},
        {"cut off mid-line", good.substr(0, good.size() / 2)},
        {"extra line", good + "colour 3\n"},
        {"lines swapped", "tolvane-settings 1\nversion 1.5.0\nmute 0\ntest 0\nheight 900\nwidth 1200\n"},
        {"mute not 0 or 1", "tolvane-settings 1\nversion 1.5.0\nmute 2\ntest 0\nwidth 1200\nheight 900\n"},
        {"short version", "tolvane-settings 1\nversion 1.5\nmute 0\ntest 0\nwidth 1200\nheight 900\n"},
        {"long version", "tolvane-settings 1\nversion 1.5.0.1\nmute 0\ntest 0\nwidth 1200\nheight 900\n"},
        {"width not a number", "tolvane-settings 1\nversion 1.5.0\nmute 0\ntest 0\nwidth 12O0\nheight 900\n"},
        {"height too large",
         "tolvane-settings 1\nversion 1.5.0\nmute 0\ntest 0\nwidth 1200\nheight 99999999999\n"},
        {"blank after value", "tolvane-settings 1\nversion 1.5.0\nmute 0\ntest 0\nwidth 1200 \nheight 900\n"},
        {"missing value", "tolvane-settings 1\nversion 1.5.0\nmute 0\ntest\nwidth 1200\nheight 900\n"},
        {"flipped byte",
         [&] {
             std::string s = good;
             // Flipping this bit turns 'w' (0x77) into 'W' (0x57), so the line begins with "Width"
             // and the key no longer matches: keys are compared with regard to case.
             s[s.find("width")] ^= 0x20;
             return s;
         }()},
    };
    for (const auto& [what, text] : cases) EXPECT_FALSE(config::Decode_Settings(text)) << what;
}

// Each test gets its own home directory and a fresh cfg.
class SettingsFileTest : public ::testing::Test {
  protected:
    // cfg is one object for the whole process, so values left by an earlier test would otherwise
    // pass for loaded ones.
    void SetUp() override { cfg.Reset(); }
    void TearDown() override {
        cfg.Reset();
        config::FILENAME = "config.dat";
    }
    // The path Initialise is expected to choose while HOME names this directory.
    std::filesystem::path File() const { return home / ".tolvane.cfg"; }

    // Must stay above home_env: members are built in the order of declaration and the guard's
    // value is taken from this path. They are destroyed in reverse, so HOME is put back before the
    // directory object goes.
    TempDir home;
    EnvGuard home_env{"HOME", home.path().string()};
    // With APPDATA out of the way, HOME alone decides the place, whatever the machine running the
    // tests has set.
    EnvGuard appdata_env{"APPDATA", std::nullopt};
};

TEST_F(SettingsFileTest, AcceptsOnlyMatchingVersionsAndSizes) {
    // The defaults have mute on, while the records below have it off. A refused file that still
    // leaked its mute value would therefore show up in the comparison.
    const Config defaults;
    struct Case {
        const char* what;
        std::optional<std::string> file;  // none: no file at all
        Config expected;
    };
    // Major and minor must match 1.5, while the increment may differ. Both ends of the size range
    // belong to it: 1024x768 and 16384x16384 load, while width 1000, height 700 and height 16385
    // each refuse the whole record.
    const Case cases[] = {
        {"no file", std::nullopt, defaults},
        {"same version", config::Encode_Settings(Record({1, 5, 0}, false, 1200, 900)),
         Record({1, 5, 0}, false, 1200, 900)},
        {"later increment", config::Encode_Settings(Record({1, 5, 2}, false, 1200, 900)),
         Record({1, 5, 2}, false, 1200, 900)},
        {"exactly the minimum", config::Encode_Settings(Record({1, 5, 0}, false, 1024, 768)),
         Record({1, 5, 0}, false, 1024, 768)},
        {"older minor", config::Encode_Settings(Record({1, 4, 0}, false, 1200, 900)), defaults},
        {"newer minor", config::Encode_Settings(Record({1, 6, 0}, false, 1200, 900)), defaults},
        {"other major", config::Encode_Settings(Record({2, 5, 0}, false, 1200, 900)), defaults},
        {"height 700, mute ignored too", config::Encode_Settings(Record({1, 5, 0}, false, 1200, 700)),
         defaults},
        {"width 1000", config::Encode_Settings(Record({1, 5, 0}, false, 1000, 800)), defaults},
        {"exactly the maximum", config::Encode_Settings(Record({1, 5, 0}, false, 16384, 16384)),
         Record({1, 5, 0}, false, 16384, 16384)},
        {"width 100000", config::Encode_Settings(Record({1, 5, 0}, false, 100000, 900)), defaults},
        {"height 16385", config::Encode_Settings(Record({1, 5, 0}, false, 1200, 16385)), defaults},
        {"damaged", std::string("tolvane-settings 1\nversion 1.5.0\nmute 0\n"), defaults},
        {"empty", std::string(), defaults},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The file of the previous case must go, or "no file" would read it.
        std::filesystem::remove(File());
        if (c.file) Write_File(File(), *c.file);
        cfg.Reset();
        config::Initialise(false);
        // The name is set even when the file is missing or refused, so a later Save still knows
        // where to write.
        EXPECT_EQ(config::FILENAME, File().string());
        EXPECT_EQ(cfg, c.expected);
    }
}

TEST_F(SettingsFileTest, SafeWritesTheDefaultsOverTheFile) {
    Write_File(File(), config::Encode_Settings(Record({1, 5, 0}, false, 1200, 900)));
    // With true, the valid file is not loaded, and the defaults reach the disk at once, without a
    // call of Save.
    config::Initialise(true);
    EXPECT_EQ(cfg, Config{});
    EXPECT_EQ(Read_File(File()), config::Encode_Settings(Config{}));

    // The run's own values are saved at its end.
    cfg.width = 1280;
    cfg.height = 960;
    config::Save();
    // Clears the values from memory, so that 1280 and 960 can come only from the file.
    cfg.Reset();
    config::Initialise(false);
    EXPECT_EQ(cfg.width, 1280);
    EXPECT_EQ(cfg.height, 960);
    EXPECT_TRUE(cfg.mute);
}

TEST_F(SettingsFileTest, SavingKeepsTheRecordsOwnVersionAndLeavesNothingElse) {
    // The increment 2 is accepted on loading and has to come back out of Save unchanged, with mute
    // as the one difference.
    Write_File(File(), config::Encode_Settings(Record({1, 5, 2}, true, 1200, 900)));
    config::Initialise(false);
    cfg.mute = false;
    config::Save();
    EXPECT_EQ(config::Decode_Settings(*Read_File(File())), Record({1, 5, 2}, false, 1200, 900));
    std::vector<std::string> names;
    // Listing the whole directory catches a temporary file under whatever name the save gave it.
    for (const auto& entry : std::filesystem::directory_iterator(home.path())) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{".tolvane.cfg"});
}

TEST_F(SettingsFileTest, FailedSavesAreSilentAndKeepTheOldFile) {
    // The target is a directory: the finished temporary file cannot replace it.
    std::filesystem::create_directory(File());
    // A directory in the file's place counts as unreadable: the defaults stay and FILENAME points
    // at the directory, which sets up the failing Save below.
    config::Initialise(false);
    EXPECT_EQ(cfg, Config{});
    EXPECT_NO_THROW(config::Save());
    EXPECT_TRUE(std::filesystem::is_directory(File()));
    std::size_t entries = 0;
    // The directory itself is the one entry expected; a leftover temporary file would make it two.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(home.path())) ++entries;
    EXPECT_EQ(entries, 1u) << "the temporary file was left behind";

    // A home directory that does not exist.
    config::FILENAME = (home / "missing" / ".tolvane.cfg").string();
    EXPECT_NO_THROW(config::Save());
    // Save does not create missing parent directories; it gives up without a trace.
    EXPECT_FALSE(std::filesystem::exists(home / "missing"));
}

// What Initialise makes of the settings file: the record, and what it wrote on standard error.
struct Loaded {
    Config record;
    std::string note;
};

// Loads in this process. The capture starts after the reset and ends when the text is fetched, so
// the note holds just what Initialise printed.
Loaded Load_Settings() {
    cfg.Reset();
    ::testing::internal::CaptureStderr();
    config::Initialise(false);
    return {cfg, ::testing::internal::GetCapturedStderr()};
}

// The same in a process without root's right to read any file whatever its mode: a child
// that gives root up first when it has it.
Loaded Load_Settings_Without_Root(const TempDir& scratch) {
    // The child hands its results back through these two files, because its changes to cfg stay in
    // its own copy of the memory.
    const std::filesystem::path record = scratch / "record", note = scratch / "note";
    // Opened before the fork, while the rights are still there: the child writes through the
    // inherited descriptors and need not be able to open anything in the scratch directory.
    // O_TRUNC clears what an earlier call left.
    const int record_fd = ::open(record.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int note_fd = ::open(note.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (record_fd < 0 || note_fd < 0) throw std::runtime_error("cannot create the child's files");
    const pid_t child = ::fork();
    if (child == 0) {
        constexpr uid_t NOBODY = 65534;
        // The order matters: once setuid has given up root, setgroups and setgid would be refused.
        // A failure ends the child with status 2, so the test cannot go on with root's rights
        // unnoticed.
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(NOBODY) != 0 || ::setuid(NOBODY) != 0))
            ::_exit(2);
        ::dup2(note_fd, 2);
        cfg.Reset();
        config::Initialise(false);
        // _exit does not flush stdio buffers, so the note is pushed out by hand. _exit is still
        // needed: a normal exit would run the parent's cleanup in the child as well.
        std::fflush(stderr);
        const std::string text = config::Encode_Settings(cfg);
        ::_exit(::write(record_fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0 : 3);
    }
    ::close(record_fd);
    ::close(note_fd);
    // Stays -1 when the fork failed, and the message below then reports that.
    int status = -1;
    // The failed fork is tested first, because waitpid with -1 would wait for any child at all.
    // Status 2 means root could not be given up, 3 that the record was not written in full.
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("the child could not load the settings without root (status " +
                                 std::to_string(status) + ")");
    // An unreadable or empty file becomes "", which does not decode, so both end in the exception
    // below instead of passing for defaults.
    const std::optional<Config> loaded = config::Decode_Settings(Read_File(record).value_or(""));
    if (!loaded) throw std::runtime_error("the child wrote no settings record");
    return {*loaded, Read_File(note).value_or("")};
}

// Only a missing file is silent: one that is there but cannot be read, or is no regular file,
// keeps the defaults and says so on standard error (the window is not open yet).
TEST_F(SettingsFileTest, OnlyARegularFileIsReadAndAnythingElseKeepsTheDefaultsWithANote) {
    const std::string good = config::Encode_Settings(Record({1, 5, 0}, false, 1200, 900));
    // make puts the case in the file's place, loads says whether the good record must come
    // through, and note whether a message must appear.
    const struct {
        const char* what;
        std::function<void()> make;
        bool loads, note;
        // Read by a process that may not read everything, as root may.
        bool without_root = false;
    } cases[] = {
        // A first start.
        {"no file", [] {}, false, false},
        {"unreadable file",
         [&] {
             Write_File(File(), good);
             std::filesystem::permissions(File(), std::filesystem::perms::none);
         },
         false, true, true},
        // A FIFO would block the start until a writer came; it is not waited on.
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(File().c_str(), 0600), 0); }, false, true},
        {"a directory", [&] { std::filesystem::create_directory(File()); }, false, true},
        {"a link to a device", [&] { std::filesystem::create_symlink("/dev/zero", File()); }, false, true},
        {"a file far too large",
         [&] {
             // The text at the start is valid, but the file is then stretched to 1,048,576 bytes,
             // so it must be refused with a note despite its good beginning.
             Write_File(File(), good);
             std::filesystem::resize_file(File(), 1 << 20);
         },
         false, true},
        // Dotfiles kept in a synced folder and linked from home still count.
        {"a link to a regular file",
         [&] {
             Write_File(home / "synced.cfg", good);
             std::filesystem::create_symlink(home / "synced.cfg", File());
         },
         true, false},
    };
    // The child without root must reach the file: only the file's own mode may stop it.
    std::filesystem::permissions(home.path(), std::filesystem::perms::owner_all |
                                                  std::filesystem::perms::others_exec |
                                                  std::filesystem::perms::group_exec);
    // Kept apart from home, so the child's result files do not mix with the cases.
    TempDir scratch;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // remove_all also clears a directory, and of a link it removes the link itself, not what
        // it points to. That is why synced.cfg is removed separately.
        std::filesystem::remove_all(File());
        std::filesystem::remove(home / "synced.cfg");
        c.make();
        const Loaded loaded = c.without_root ? Load_Settings_Without_Root(scratch) : Load_Settings();
        EXPECT_EQ(loaded.record, c.loads ? Record({1, 5, 0}, false, 1200, 900) : Config{});
        if (c.note) {
            // The note has to give both the consequence and the path, so the player can find the
            // file.
            EXPECT_NE(loaded.note.find("Using the default settings: "), std::string::npos) << loaded.note;
            EXPECT_NE(loaded.note.find(File().string()), std::string::npos) << loaded.note;
        } else {
            EXPECT_EQ(loaded.note, "");
        }
    }
}

TEST_F(SettingsFileTest, ANewFileTakesTheUsersUmask) {
    // A new file is asked for with 0666 and the umask takes bits away: 077 leaves 0600, 022 leaves
    // 0644 and 0 leaves 0666.
    for (mode_t mask : {mode_t{077}, mode_t{022}, mode_t{0}}) {
        SCOPED_TRACE(mask);
        // A file that is there keeps its own mode.
        std::filesystem::remove(File());
        // umask belongs to the whole process, so the old value is kept and put back before any
        // assertion can leave the test.
        const mode_t old = ::umask(mask);
        config::Initialise(true);
        ::umask(old);
        struct stat info {};
        ASSERT_EQ(::stat(File().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
    }
}

TEST_F(SettingsFileTest, SavingWritesThroughWhatIsInTheFilesPlace) {
    // Set by hand because Initialise is not called here, and Save writes to whatever this names.
    config::FILENAME = File().string();
    cfg.width = 1400;
    // The helper empties home before each case, sets up what stands in the file's place, calls the
    // first function to write and the last to recognise the result. The false between them tells
    // it to ignore the returned value, as Save reports nothing.
    testing_support::Expect_Each_Place_Written_Through(
        home.path(), File(),
        [] {
            config::Save();
            return true;  // failures are silent
        },
        false, [](const std::string& text) { return text == config::Encode_Settings(cfg); });
}

TEST(SettingsPlaceTest, HomeThenAppdataThenWorkingDirectory) {
    TempDir dir;
    CwdGuard cwd(dir.path());
    struct Case {
        std::optional<std::string> home, appdata;
        std::optional<std::string> expected_home;
        std::string expected_file;
    };
    // An empty HOME still counts as set: it wins over APPDATA and gives the bare name
    // ".tolvane.cfg", relative to the working directory. Only when both are unset does the name
    // become "config.dat".
    const Case cases[] = {
        {"/h", "/a", "/h", "/h/.tolvane.cfg"},
        {std::nullopt, "/a", "/a", "/a/.tolvane.cfg"},
        {"", "/a", "", ".tolvane.cfg"},
        {std::nullopt, std::nullopt, std::nullopt, "config.dat"},
    };
    for (const auto& c : cases) {
        EnvGuard home("HOME", c.home);
        EnvGuard appdata("APPDATA", c.appdata);
        EXPECT_EQ(config::Get_Home(), c.expected_home);
        config::Initialise(false);
        EXPECT_EQ(config::FILENAME, c.expected_file);
    }
    // There is no fixture here to do this, and the last case must not leak into later tests.
    cfg.Reset();
    config::FILENAME = "config.dat";
}

TEST(SettingsPlaceTest, EmptyHomeOrNoneSavesInTheWorkingDirectory) {
    for (std::optional<std::string> home_value :
         {std::optional<std::string>(""), std::optional<std::string>()}) {
        TempDir dir;
        // Declared after dir, so the working directory is left again before the directory object
        // is destroyed.
        CwdGuard cwd(dir.path());
        EnvGuard home("HOME", home_value);
        EnvGuard appdata("APPDATA", std::nullopt);
        cfg.Reset();
        config::Initialise(false);
        cfg.width = 1400;
        config::Save();
        // Both names land in the same directory, so the name tells which of the two rules was
        // followed.
        const char* name = home_value ? ".tolvane.cfg" : "config.dat";
        auto text = Read_File(dir / name);
        ASSERT_TRUE(text) << name;
        ASSERT_TRUE(config::Decode_Settings(*text));
        EXPECT_EQ(config::Decode_Settings(*text)->width, 1400);
        // Without this the 1400 still in memory could hide a failed read.
        cfg.Reset();
        config::Initialise(false);
        EXPECT_EQ(cfg.width, 1400) << "read back from " << name;
    }
    cfg.Reset();
    config::FILENAME = "config.dat";
}

TEST(SystemInfoTest, OneLineWithTimeMediaAndExecutable) {
    // The version is handed in from outside, so an invented one shows that the line repeats what
    // it was given.
    config::Set_Media_Library_Version("SDL 9.8.7");
    std::string info = config::Get_System_Info();
    EXPECT_EQ(info.find('\n'), std::string::npos);
    EXPECT_NE(info.find("SDL 9.8.7"), std::string::npos) << info;
    std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    EXPECT_NE(info.find(exe), std::string::npos) << info;
    EXPECT_NE(info.find(std::filesystem::path(exe).parent_path().string()), std::string::npos);
    // The line opens with the time: weekday, month, two places for the day, clock and year, with
    // four blanks between them, make 3+3+2+8+4+4 = 24 characters. A day below ten has a blank in
    // front.
    EXPECT_TRUE(std::regex_search(
        info.substr(0, 24), std::regex(R"(^[A-Z][a-z]{2} [A-Z][a-z]{2} [ 123]\d \d\d:\d\d:\d\d \d{4}$)")))
        << info;
}

TEST(SystemInfoTest, AHugeSearchPathIsCutToTheBoundThatSavesAreHeldTo) {
    std::size_t at = 0;
    {
        // A short path first, to learn where its value starts in the line. This works because the
        // text before it has the same length in both calls, the time being of fixed width.
        EnvGuard search("LD_LIBRARY_PATH", "/x");
        at = config::Get_System_Info().find("search path /x") + std::string("search path ").size();
    }
    // A character of two bytes that the bound would split is dropped whole.
    const std::size_t before = config::MAX_SYSTEM_INFO_BYTES - at - 1;
    EnvGuard search("LD_LIBRARY_PATH", std::string(before, 'a') + "\xC3\xA9" + std::string(40000, 'b'));
    const std::string info = config::Get_System_Info();
    // One below the bound, not equal to it: half a character would make the line invalid UTF-8.
    EXPECT_EQ(info.size(), config::MAX_SYSTEM_INFO_BYTES - 1);
    EXPECT_EQ(info.back(), 'a');
    EXPECT_EQ(info.find('\n'), std::string::npos);
}

TEST(SystemInfoTest, TimestampHasTheFixedForm) {
    std::string t = config::Timestamp();
    // Other checks cut the time out of a line by this length, so it must hold for every day of the
    // month.
    EXPECT_EQ(t.size(), 24u) << t;
    EXPECT_TRUE(
        std::regex_match(t, std::regex(R"([A-Z][a-z]{2} [A-Z][a-z]{2} [ 123]\d \d\d:\d\d:\d\d \d{4})")))
        << t;
}

}  // namespace
}  // namespace tolvane
