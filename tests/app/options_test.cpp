// Reading the command line: prefixes, values, repeats, the end of the options, errors, and
// the --help and --version answers.
#include "app/options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/app_test_support.h"
#include "base/primitives.h"
#include "base/version.h"

namespace tolvane {
namespace {

// One command line and the complete Options it must give; what labels the case in a failure.
struct ParseCase {
    const char* what;
    std::vector<std::string> args;
    Options expected;
};

// Starts from default Options and applies the change, so a case states only the fields that
// differ. As whole objects are compared, a case also fails when parsing touches a field it does
// not mention.
Options With(auto change) {
    Options o;
    change(o);
    return o;
}

TEST(OptionsTest, ReadsOptionLists) {
    const ParseCase cases[] = {
        {"nothing", {}, {}},
        {"flags", {"--safe", "--no-sound", "--is-testing"}, With([](Options& o) {
             o.safe = o.no_sound = o.is_testing = true;
         })},
        {"value after =", {"--playback=a.rec"}, With([](Options& o) { o.playback = "a.rec"; })},
        {"value as next argument", {"--record", "b.rec"}, With([](Options& o) { o.record = "b.rec"; })},
        {"value that starts with a dash", {"--record", "-x"}, With([](Options& o) { o.record = "-x"; })},
        {"unique prefix with value", {"--pl", "a"}, With([](Options& o) { o.playback = "a"; })},
        {"one-letter prefixes",
         {"--s", "--n", "--i", "--t=900", "--c", "expert", "--r", "r"},
         With([](Options& o) {
             // The line mixes both ways of giving a value: "--t=900" carries its own, while "--c"
             // and "--r" take the argument that follows.
             o.safe = o.no_sound = o.is_testing = true;
             // Parsing keeps the height as text; Test_Height turns it into a number and checks its
             // range later.
             o.test_height = "900";
             o.challenge = "expert";
             o.record = "r";
         })},
        {"empty value after =", {"--playback="}, With([](Options& o) { o.playback = ""; })},
        {"empty value as next argument", {"--challenge", ""}, With([](Options& o) { o.challenge = ""; })},
        {"last repeat counts", {"--record=a", "--record", "b", "--rec=c"}, With([](Options& o) {
             // Three spellings write the same field in turn, a, then b, then c, and each replaces
             // the one before.
             o.record = "c";
         })},
        {"value with = inside", {"--playback=x=y"}, With([](Options& o) { o.playback = "x=y"; })},
        {"stops at first non-option", {"--safe", "file", "--nonsense"}, With([](Options& o) {
             // "file" ends the options, so "--nonsense" is never looked at and raises no error.
             o.safe = true;
         })},
        {"stops at lone dash", {"--no-sound", "-", "--nonsense", "-x"}, With([](Options& o) {
             // A lone dash is an ordinary argument, not a malformed option, and it ends the
             // reading; otherwise the "-x" behind it would be an error.
             o.no_sound = true;
         })},
        {"stops after lone double dash", {"--is-testing", "--", "--safe"}, With([](Options& o) {
             // Only a double dash in an option's place ends the options. Here "--safe" comes after
             // it and stays unset; in the next case the double dash follows an option that needs a
             // value and is taken as that value.
             o.is_testing = true;
         })},
        {"double dash as a value", {"--playback", "--"}, With([](Options& o) { o.playback = "--"; })},
        {"help and version among others", {"--safe", "--version", "--he"}, With([](Options& o) {
             // Neither flag stops the reading: both are set here, and Help_Or_Version decides
             // which one is answered.
             o.safe = o.version = o.help = true;
         })},
        {"version by its shortest prefix", {"--v"}, With([](Options& o) { o.version = true; })},
        {"a recording to watch", {"--wa", "a.rec", "--safe"}, With([](Options& o) {
             // "watch" and "windowed" share their first letter, so two letters are the shortest
             // prefix that tells them apart.
             o.watch = "a.rec";
             o.safe = true;
         })},
        {"fullscreen", {"--fullscreen"}, With([](Options& o) { o.fullscreen = true; })},
        {"windowed by prefix", {"--wi"}, With([](Options& o) { o.fullscreen = false; })},
        {"the last of fullscreen and windowed counts",
         {"--fullscreen", "--windowed", "--f"},
         With([](Options& o) { o.fullscreen = true; })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Parse_Options(c.args), c.expected);
    }
}

// The message needs only to contain message_part, so the rest of its wording can change without
// breaking the case.
struct ErrorCase {
    std::vector<std::string> args;
    const char* message_part;
};

TEST(OptionsTest, RejectsBadOptionsWithOurOwnTexts) {
    // An empty name, as in "--=a", is a prefix of all the options and so ambiguous. A missing
    // value is reported under the name as typed ("--test-h"), but an unwanted value under the full
    // name ("--no=1" gives '--no-sound'). The last two rows hold options that are valid alone and
    // clash only together, in either order.
    const ErrorCase cases[] = {
        {{"--nonsense"}, "Unknown option '--nonsense'"},
        {{"--safe", "--playbackx=a"}, "Unknown option '--playbackx=a'"},
        {{"--=a"}, "Ambiguous option"},
        {{"-s"}, "two dashes"},
        {{"-safe"}, "two dashes"},
        {{"-5"}, "two dashes"},
        {{"--safe", "-x", "file"}, "Unknown option '-x'"},
        {{"--playback"}, "Option '--playback' needs a value"},
        {{"--safe", "--test-h"}, "Option '--test-h' needs a value"},
        {{"--safe=yes"}, "Option '--safe' takes no value"},
        {{"--no=1"}, "Option '--no-sound' takes no value"},
        {{"--is-testing="}, "Option '--is-testing' takes no value"},
        {{"--help=all"}, "Option '--help' takes no value"},
        {{"-h"}, "two dashes"},
        {{"--helpme"}, "Unknown option '--helpme'. The options are --safe, --no-sound, --playback"},
        {{"--watch"}, "Option '--watch' needs a value"},
        {{"--watch=a", "--playback=b"}, "'--watch' goes with neither"},
        {{"--record=b", "--watch", "a"}, "'--watch' goes with neither"},
    };
    for (const auto& c : cases) {
        // The first argument labels the case, so args must not be empty.
        SCOPED_TRACE(c.args.front());
        // A try block instead of EXPECT_THROW, because the text of the error is checked too.
        try {
            Parse_Options(c.args);
            ADD_FAILURE() << "no error";
        } catch (const OptionError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message_part), std::string::npos) << e.what();
        }
    }
}

// An error must leave nothing behind: after a missing value and after a bad dash, the next calls
// have to start from defaults and read their own arguments only.
TEST(OptionsTest, ParsingCanRunAgainAfterAnError) {
    EXPECT_THROW(Parse_Options({"--playback"}), OptionError);
    EXPECT_THROW(Parse_Options({"-abc"}), OptionError);
    EXPECT_EQ(Parse_Options({"--safe"}), With([](Options& o) { o.safe = true; }));
    EXPECT_EQ(Parse_Options({"--record", "x"}), With([](Options& o) { o.record = "x"; }));
}

TEST(OptionsTest, FullscreenIsTheStoredChoiceUnlessTheCommandLineSaysOtherwise) {
    struct Case {
        std::vector<std::string> args;
        bool stored, expected;
    };
    // "--safe" alone turns a stored true into false, but an explicit "--fullscreen" beats it. With
    // no option the stored choice passes through, so the parsed options must tell "not said" from
    // "windowed".
    const Case cases[] = {
        {{}, false, false},
        {{}, true, true},
        {{"--safe"}, true, false},
        {{"--fullscreen"}, false, true},
        {{"--windowed"}, true, false},
        {{"--safe", "--fullscreen"}, false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Start_Fullscreen(Parse_Options(c.args), c.stored), c.expected)
            << ::testing::PrintToString(c.args) << " stored " << c.stored;
    }
}

TEST(OptionsTest, PlayModeFromFileOptions) {
    EXPECT_EQ(Play_Mode_Of(Parse_Options({})), PlayMode::OFF);
    EXPECT_EQ(Play_Mode_Of(Parse_Options({"--playback=a"})), PlayMode::PLAYBACK);
    EXPECT_EQ(Play_Mode_Of(Parse_Options({"--record=b"})), PlayMode::RECORD);
    EXPECT_EQ(Play_Mode_Of(Parse_Options({"--playback=a", "--record=b"})), PlayMode::PLAYTHRU);
    // Watching has the same mode as plain playback, so code that must tell them apart has to look
    // at the watch option and not at the mode.
    EXPECT_EQ(Play_Mode_Of(Parse_Options({"--watch=a"})), PlayMode::PLAYBACK);
    // A challenge alone does not start a one-game run.
    EXPECT_EQ(Play_Mode_Of(Parse_Options({"--challenge=expert"})), PlayMode::OFF);
}

TEST(OptionsTest, ChallengeNamesALevelInAnyCase) {
    // An absent challenge means beginner, whereas an empty one is an error, as the refused values
    // below show.
    const std::pair<std::optional<std::string>, MenuCommand> cases[] = {
        {std::nullopt, MenuCommand::BEGINNER}, {"expert", MenuCommand::EXPERT},
        {"Tutorial", MenuCommand::TUTORIAL},   {"INTERMEDIATE", MenuCommand::INTERMEDIATE},
        {"pEaCeFuL", MenuCommand::PEACEFUL},   {"beginner", MenuCommand::BEGINNER},
    };
    for (const auto& [value, level] : cases) {
        Options o;
        o.challenge = value;
        EXPECT_EQ(Challenge_Level(o), level) << value.value_or("(absent)");
    }
    // Commands that are not levels, and near misses, are refused.
    for (const char* bad : {"", "QUIT", "new_game", "expert ", "EXPERTS", "211"}) {
        // The trailing space in "expert " is enough for a refusal: unlike Test_Height,
        // Challenge_Level does not trim its text.
        Options o;
        o.challenge = bad;
        EXPECT_THROW(Challenge_Level(o), OptionError) << "'" << bad << "'";
    }
}

TEST(OptionsTest, TestHeightMustBeAPositiveIntegerThatAWindowCanHave) {
    // Surrounding blanks and one plus sign are accepted. The range runs from 1 to 12288, both
    // included; 12289 is the first value refused above it.
    const std::pair<const char*, int> good[] = {{"900", 900},    {"600", 600}, {" 768 ", 768},
                                                {"+1000", 1000}, {"1", 1},     {"12288", 12288}};
    for (const auto& [text, height] : good) EXPECT_EQ(Test_Height(text), height) << text;
    // The whole text must be a number: "900px", "9.5" and "1e3" are refused rather than read as
    // 900, 9 and 1. "99999999999" does not fit a 32-bit int, so it must be caught as an overflow
    // and not wrap to some usable height.
    for (const char* bad : {"", "abc", "900px", "9.5", "0", "-600", "1e3", "99999999999", "+-5", "12289",
                            "16384", "20000", "2000000000"}) {
        EXPECT_THROW(Test_Height(bad), OptionError) << "'" << bad << "'";
    }
}

// An expected std::nullopt means that the command line gets no answer of this kind.
struct AnswerCase {
    std::vector<std::string> args;
    std::optional<std::string> expected;
};

// On a bad command line Help_Or_Version returns std::nullopt and must not throw, since an
// exception here would fail the test. Reporting the error is left to Parse_Options, which rejects
// such options itself.
TEST(OptionsTest, HelpOrVersionAnswersOnlyACommandLineThatReads) {
    const std::filesystem::path data = "/opt/somewhere/data";
    // Made from the same data path that is passed to Help_Or_Version, so both texts name the same
    // places whatever machine runs the test.
    const std::string help = Help_Text(Running_Places(data));
    const AnswerCase cases[] = {
        {{}, std::nullopt},
        {{"--safe", "--no-sound"}, std::nullopt},
        {{"--help"}, help},
        {{"--h"}, help},
        {{"--version"}, Version_Text()},
        {{"--safe", "--ver"}, Version_Text()},
        // Help wins, whichever comes first.
        {{"--version", "--help"}, help},
        {{"--help", "--version"}, help},
        // A command line with an error is refused as ever, even when it asks for help.
        {{"--help", "--nonsense"}, std::nullopt},
        {{"--help=1"}, std::nullopt},
        // After the options, and as a value, "--help" is no option.
        {{"game.rec", "--help"}, std::nullopt},
        {{"--", "--version"}, std::nullopt},
        {{"--playback", "--help"}, std::nullopt},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const auto& a : c.args) shown += a + " ";
        SCOPED_TRACE(shown);
        EXPECT_EQ(Help_Or_Version(c.args, data), c.expected);
    }
}

TEST(OptionsTest, HelpShowsEveryOptionOfTheTableOnALineOfItsOwn) {
    // The places are made up instead of taken from Running_Places, so the line widths do not
    // depend on the machine's own paths.
    Help_Places places;
    places.settings = "~/.tolvane.cfg";
    places.first_save = "~/.tolvane.save0.dat";
    places.last_save = "~/.tolvane.save9.dat";
    places.autosave = "~/.tolvane.autosave.dat";
    places.crash_log = "~/tolvane-crash-info.txt";
    // Long on purpose: its 77 characters and the indent of four make 81, one more than the 80
    // allowed to other lines, so the exemption for paths is really used.
    places.data = "/a/rather/long/path/to/where/the/program/was/built/and/is/being/run/from/data";
    places.manual = "/a/rather/long/path/to/where/the/program/was/built/manual.pdf";
    places.man_page = "man 6 tolvane";
    const std::string help = Help_Text(places);
    EXPECT_TRUE(help.starts_with("Usage: tolvane [OPTION]...\n")) << help;
    std::istringstream in(help);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        // A path stands alone on its line, indented by four, however long it is.
        if (!line.starts_with("    /")) {
            EXPECT_LE(line.size(), 80u) << "wider than a terminal: " << line;
        }
        lines.push_back(line);
    }
    // Stops the test if the table is short or empty; with no rows the loop below would pass
    // without checking anything. It is a lower bound, so adding an option does not break it.
    ASSERT_GE(Option_Table().size(), 9u);
    for (const Option_Row& row : Option_Table()) {
        const std::string head =
            "  --" + std::string(row.name) + (row.value ? " " + std::string(row.value) : "");
        // The space after head keeps an option from matching a longer one that begins with the
        // same letters. Asking for the meaning at the end of the same line proves that the row was
        // not wrapped.
        const auto line = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.starts_with(head + " ") && l.ends_with(row.meaning);
        });
        EXPECT_NE(line, lines.end()) << "no line for " << head << " in\n" << help;
    }
    // Every file the game keeps, the autosave and the fullscreen setting among them, and where
    // the manual is.
    for (const std::string& part : {places.settings, places.first_save, places.last_save, places.autosave,
                                    places.crash_log, places.data, places.manual, std::string("fullscreen"),
                                    std::string("The man page: man 6 tolvane")}) {
        EXPECT_NE(help.find(part), std::string::npos) << part;
    }
    // Without a man page to show, none is named.
    places.man_page.reset();
    // The space in "man " matters: without it the search would also find the word "manual", which
    // stays in the text.
    EXPECT_EQ(Help_Text(places).find("man "), std::string::npos);
}

// --help names the files of the program that runs: those of its home (or, without one, of the
// working directory), its own data directory, the manual View Manual opens, and the man page
// that exists for it.
TEST(OptionsTest, HelpNamesThePlacesOfTheRunningProgram) {
    namespace fs = std::filesystem;
    testing::TempDir root;
    const fs::path home = root / "home";
    const fs::path build = home / "tolvane" / "build";
    fs::create_directories(build / "data");
    fs::create_directories(root / "elsewhere");
    // The page lies beside the data directory, in its parent, and that is where the first two
    // cases expect it to be found.
    testing::Write_File(build / "tolvane.6.gz", "page");
    testing::Write_File(build / "manual.pdf", "manual");
    // A manual or man page installed on the machine changes what is right, so the expected values
    // follow what exists. An installed manual comes before the build's copy, but an installed man
    // page counts only when there is none beside the data directory.
    const bool installed_manual = fs::exists(DEB_MANUAL);
    const bool installed_page = fs::exists("/usr/share/man/man6/tolvane.6.gz");
    const fs::path old_cwd = fs::current_path();
    struct Case {
        const char* what;
        // With std::nullopt HOME is unset for the case, which is not the same as being empty.
        std::optional<std::string> home;
        fs::path cwd;
        fs::path data;
        Help_Places expected;
    };
    // Without a home the crash log is expected in the temporary directory, while settings and
    // saves go to the working directory.
    const std::string temp = (fs::temp_directory_path() / "tolvane-crash-info.txt").string();
    const std::string elsewhere = (root / "elsewhere").string();
    // Paths under HOME are shortened to "~"; the data directory in root/lib lies outside it and
    // stays in full, as do all paths when HOME is unset. Unless a manual is installed, the build's
    // manual.pdf is expected only in the case that runs in the build directory; the other two get
    // the address from the environment.
    const Case cases[] = {
        {"run from the build, in it",
         home.string(),
         build,
         build / "data",
         {"~/.tolvane.cfg", "~/.tolvane.save0.dat", "~/.tolvane.save9.dat", "~/.tolvane.autosave.dat",
          "~/tolvane-crash-info.txt", "~/tolvane/build/data",
          installed_manual ? std::string(DEB_MANUAL) : "~/tolvane/build/manual.pdf",
          "man ~/tolvane/build/tolvane.6.gz"}},
        {"no home: the working directory's files",
         std::nullopt,
         root / "elsewhere",
         build / "data",
         {elsewhere + "/config.dat", elsewhere + "/save0.dat", elsewhere + "/save9.dat",
          elsewhere + "/autosave.dat", temp, (build / "data").string(),
          installed_manual ? std::string(DEB_MANUAL) : "https://manual.example/",
          "man " + (build / "tolvane.6.gz").string()}},
        {"installed: no man page beside it",
         home.string(),
         root / "elsewhere",
         root / "lib" / "data",
         {"~/.tolvane.cfg", "~/.tolvane.save0.dat", "~/.tolvane.save9.dat", "~/.tolvane.autosave.dat",
          "~/tolvane-crash-info.txt", (root / "lib" / "data").string(),
          installed_manual ? std::string(DEB_MANUAL) : "https://manual.example/",
          installed_page ? std::optional<std::string>("man 6 tolvane") : std::nullopt}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::EnvGuard home_guard("HOME", c.home);
        // Cleared, and the manual's address below fixed, so that values from the tester's own
        // environment cannot change the expected places.
        testing::EnvGuard appdata("APPDATA", std::nullopt);
        testing::EnvGuard manual("TOLVANE_MANUAL_URL", "https://manual.example/");
        // The working directory belongs to the whole process, so it is changed only around the one
        // call that depends on it and put back before the checks.
        fs::current_path(c.cwd);
        const Help_Places places = Running_Places(c.data);
        fs::current_path(old_cwd);
        // Compared field by field, so that a failure names the place that is wrong.
        EXPECT_EQ(places.settings, c.expected.settings);
        EXPECT_EQ(places.first_save, c.expected.first_save);
        EXPECT_EQ(places.last_save, c.expected.last_save);
        EXPECT_EQ(places.autosave, c.expected.autosave);
        EXPECT_EQ(places.crash_log, c.expected.crash_log);
        EXPECT_EQ(places.data, c.expected.data);
        EXPECT_EQ(places.manual, c.expected.manual);
        EXPECT_EQ(places.man_page, c.expected.man_page);
    }
}

}  // namespace
}  // namespace tolvane
