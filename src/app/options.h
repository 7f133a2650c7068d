// The command line: nine long options, read with unique prefixes.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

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
    std::optional<std::string> record;
    std::optional<std::string> challenge;
    std::optional<std::string> test_height;
    // --fullscreen (true) or --windowed (false) for this run only; none keeps the stored choice.
    std::optional<bool> fullscreen;
    bool operator==(const Options&) const = default;
};

// Reads the options from `args` (the arguments without the program's name). A value comes
// after "=" or as the next argument; a name may be any unique prefix; the last of repeated
// options counts. Reading stops at the first argument not starting with "-", at a lone
// "-", or after a lone "--"; the rest is ignored. Throws OptionError.
Options Parse_Options(const std::vector<std::string>& args);

// The play mode the two file options give.
PlayMode Play_Mode_Of(const Options& options);

// The level of a recorded game: --challenge in any letter case, BEGINNER when absent.
// Throws OptionError when it names no level.
MenuCommand Challenge_Level(const Options& options);

// The tallest --test-height: its window, 4/3 as wide, is as wide as a window can be.
inline constexpr int MAXIMUM_TEST_HEIGHT = 12288;

// The --test-height value as a window height. Throws OptionError when it is not an integer
// from 1 to MAXIMUM_TEST_HEIGHT.
int Test_Height(const std::string& value);

// Whether this run starts in fullscreen: --safe starts windowed, --fullscreen and --windowed
// choose for this run, and otherwise the stored choice holds.
bool Start_Fullscreen(const Options& options, bool stored);

// One line naming the nine options, shown on the terminal when the command line is refused.
inline constexpr const char* OPTIONS_SUMMARY =
    "Options: --safe, --no-sound, --playback FILE, --record FILE, --challenge LEVEL, --is-testing, "
    "--test-height HEIGHT, --fullscreen, --windowed";

}  // namespace tolvane
