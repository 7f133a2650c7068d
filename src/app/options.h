// The command line: long options from one table, read with unique prefixes.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/language.h"
#include "base/primitives.h"

namespace tolvane {

// A command line that cannot be read: unknown or ambiguous option, single-dash letters,
// a missing value, or a value for an option that takes none.
class OptionError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The options as given; a value option that was not given is none.
struct Options {
    bool safe = false;
    bool no_sound = false;
    bool is_testing = false;
    std::optional<std::string> playback;
    // A recording to watch at the game's pace, with pause, speeds and seeking.
    std::optional<std::string> watch;
    std::optional<std::string> record;
    std::optional<std::string> challenge;
    std::optional<std::string> test_height;
    bool help = false;
    bool version = false;
    // --fullscreen (true) or --windowed (false) for this run only; none keeps the stored choice.
    std::optional<bool> fullscreen;
    bool operator==(const Options&) const = default;
};

// One row of the option table: everything the program knows of one option.
struct Option_Row {
    const char* name;     // without the dashes
    const char* value;    // the value's name in --help, or null for an option that takes none
    const char* meaning;  // one line for --help
    void (*store)(Options& options, const std::string& value);
};

// Every option, in the order --help lists them. A new option is a field in Options and one
// row in this table (options.cpp); parsing, prefixes, errors and --help follow from the row.
std::span<const Option_Row> Option_Table();

// Reads the options from `args` (the arguments without the program's name). A value comes
// after "=" or as the next argument; a name may be any unique prefix; the last of repeated
// options counts. Reading stops at the first argument not starting with "-", at a lone
// "-", or after a lone "--"; the rest is ignored. --watch goes with neither --playback nor
// --record. Throws OptionError.
Options Parse_Options(const std::vector<std::string>& args);

// The play mode the file options give: --watch plays back.
PlayMode Play_Mode_Of(const Options& options);

// The level of a recorded game: --challenge in any letter case, BEGINNER when absent.
// Throws OptionError when it names no level.
MenuCommand Challenge_Level(const Options& options);

// The tallest --test-height: its window, 4/3 as wide, is as wide as a window can be.
inline constexpr int MAXIMUM_TEST_HEIGHT = 12288;

// The --test-height value as a window height. Throws OptionError when it is not an integer
// from 1 to MAXIMUM_TEST_HEIGHT.
int Test_Height(const std::string& value);

// The files of the program as it runs now, and where its manual is, as --help names them.
struct Help_Places {
    std::string settings;
    std::string first_save, last_save;
    std::string autosave;
    std::string crash_log;
    std::string data;
    // The manual's file, or its web address.
    std::string manual;
    // The command that shows the man page, when there is one to show.
    std::optional<std::string> man_page;
    bool operator==(const Help_Places&) const = default;
};

// The crash log's file: in the home directory (HOME, else APPDATA), else the temporary one.
std::filesystem::path Crash_Log_File();

// The places of a program whose data directory is `data_dir`: the home directory's files
// (the working directory's without one), the manual that View Manual opens, and the man page
// beside the program (a run from the build) or installed with the package. Paths in the
// home directory are written with "~".
Help_Places Running_Places(const std::filesystem::path& data_dir);

// Where the catalogues of the player's language are: `data_dir`/locale in a run from the
// build, <prefix>/share/locale beside an installed program's lib/games/tolvane/data.
std::filesystem::path Locale_Dir(const std::filesystem::path& data_dir);

// What --help prints: the usage, every option with its meaning, the files and the manual.
std::string Help_Text(const Help_Places& places);

// The last line on the terminal when the command line is refused.
inline constexpr const char* HELP_HINT = N_("Run 'tolvane --help' to see the options.");

// The text that --help or --version asks for (--help first when both are given), or none
// when `args` ask for neither or cannot be read.
std::optional<std::string> Help_Or_Version(const std::vector<std::string>& args,
                                           const std::filesystem::path& data_dir);

// Whether this run starts in fullscreen: --safe starts windowed, --fullscreen and --windowed
// choose for this run, and otherwise the stored choice holds.
bool Start_Fullscreen(const Options& options, bool stored);

}  // namespace tolvane
