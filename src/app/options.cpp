// The command line, read with GNU getopt_long and our own error texts.
#include "app/options.h"

#include <getopt.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstring>
#include <string_view>

#include "base/config.h"

namespace tolvane {

namespace {

// getopt_long reports an option by this code plus its index in LONG_OPTIONS, well clear of
// the character codes it uses for one-letter options.
constexpr int OPTION_CODE = 1000;

enum Option_Index {
    SAFE,
    NO_SOUND,
    PLAYBACK,
    RECORD,
    CHALLENGE,
    IS_TESTING,
    TEST_HEIGHT,
    FULLSCREEN,
    WINDOWED,
    OPTION_COUNT
};

const std::array<option, OPTION_COUNT + 1> LONG_OPTIONS = {{
    {"safe", no_argument, nullptr, OPTION_CODE + SAFE},
    {"no-sound", no_argument, nullptr, OPTION_CODE + NO_SOUND},
    {"playback", required_argument, nullptr, OPTION_CODE + PLAYBACK},
    {"record", required_argument, nullptr, OPTION_CODE + RECORD},
    {"challenge", required_argument, nullptr, OPTION_CODE + CHALLENGE},
    {"is-testing", no_argument, nullptr, OPTION_CODE + IS_TESTING},
    {"test-height", required_argument, nullptr, OPTION_CODE + TEST_HEIGHT},
    {"fullscreen", no_argument, nullptr, OPTION_CODE + FULLSCREEN},
    {"windowed", no_argument, nullptr, OPTION_CODE + WINDOWED},
    {nullptr, 0, nullptr, 0},
}};

// "+": stop at the first non-option; ":": report a missing value apart from other errors.
constexpr const char* SHORT_OPTIONS = "+:";

std::string Option_Names() {
    std::string names;
    for (int i = 0; i < OPTION_COUNT; ++i) {
        if (i) names += ", ";
        names += std::string("--") + LONG_OPTIONS[i].name;
    }
    return names;
}

// The text of a failed long option: unknown, or a prefix of more than one name.
std::string Unknown_Or_Ambiguous(std::string_view arg) {
    std::string_view name = arg.substr(2);
    name = name.substr(0, name.find('='));
    std::vector<std::string> matches;
    for (int i = 0; i < OPTION_COUNT; ++i) {
        if (std::string_view(LONG_OPTIONS[i].name).starts_with(name)) {
            matches.push_back(std::string("--") + LONG_OPTIONS[i].name);
        }
    }
    if (matches.size() > 1) {
        std::string list;
        for (const auto& m : matches) list += (list.empty() ? "" : ", ") + m;
        return "Ambiguous option '" + std::string(arg) + "': it could be " + list;
    }
    return "Unknown option '" + std::string(arg) + "'. The options are " + Option_Names();
}

}  // namespace

Options Parse_Options(const std::vector<std::string>& args) {
    // getopt wants writable C strings with the program's name first.
    std::vector<std::string> storage;
    storage.reserve(args.size() + 1);
    storage.push_back("tolvane");
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& s : storage) argv.push_back(s.data());
    argv.push_back(nullptr);
    int argc = static_cast<int>(storage.size());

    // optind 0 makes glibc start over completely, so parsing can run more than once.
    optind = 0;
    opterr = 0;
    Options options;
    for (;;) {
        int arg_index = optind == 0 ? 1 : optind;
        int code = getopt_long(argc, argv.data(), SHORT_OPTIONS, LONG_OPTIONS.data(), nullptr);
        if (code == -1) break;
        std::string arg = arg_index < argc ? storage[static_cast<std::size_t>(arg_index)] : "";
        if (code == ':') {
            throw OptionError("Option '" + arg + "' needs a value");
        }
        if (code == '?') {
            if (!arg.starts_with("--")) {
                throw OptionError("Unknown option '" + arg +
                                  "': options are written with two dashes, as in --safe");
            }
            if (optopt >= OPTION_CODE) {
                std::string name = LONG_OPTIONS[static_cast<std::size_t>(optopt - OPTION_CODE)].name;
                throw OptionError("Option '--" + name + "' takes no value, but was given '" + arg + "'");
            }
            throw OptionError(Unknown_Or_Ambiguous(arg));
        }
        std::string value = optarg ? optarg : "";
        switch (code - OPTION_CODE) {
            case SAFE:
                options.safe = true;
                break;
            case NO_SOUND:
                options.no_sound = true;
                break;
            case PLAYBACK:
                options.playback = value;
                break;
            case RECORD:
                options.record = value;
                break;
            case CHALLENGE:
                options.challenge = value;
                break;
            case IS_TESTING:
                options.is_testing = true;
                break;
            case TEST_HEIGHT:
                options.test_height = value;
                break;
            case FULLSCREEN:
            case WINDOWED:
                options.fullscreen = code - OPTION_CODE == FULLSCREEN;
                break;
            default:
                throw OptionError("Unreadable option '" + arg + "'");
        }
    }
    optind = 0;
    return options;
}

bool Start_Fullscreen(const Options& options, bool stored) {
    if (options.fullscreen) return *options.fullscreen;
    return !options.safe && stored;
}

PlayMode Play_Mode_Of(const Options& options) {
    if (options.playback && options.record) return PlayMode::PLAYTHRU;
    if (options.playback) return PlayMode::PLAYBACK;
    if (options.record) return PlayMode::RECORD;
    return PlayMode::OFF;
}

MenuCommand Challenge_Level(const Options& options) {
    std::string name = options.challenge.value_or("BEGINNER");
    std::string upper = name;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    static constexpr MenuCommand LEVELS[] = {MenuCommand::TUTORIAL, MenuCommand::BEGINNER,
                                             MenuCommand::INTERMEDIATE, MenuCommand::EXPERT,
                                             MenuCommand::PEACEFUL};
    for (MenuCommand level : LEVELS) {
        if (Name_Of(level) == upper) return level;
    }
    throw OptionError("The challenge '" + name +
                      "' is not a level; choose TUTORIAL, BEGINNER, INTERMEDIATE, EXPERT or PEACEFUL");
}

static_assert(static_cast<int>(MAXIMUM_TEST_HEIGHT * EXPECTED_ASPECT_RATIO) == MAXIMUM_WINDOW_SIZE);

int Test_Height(const std::string& value) {
    // Blanks around the number and a leading "+" are accepted, as people type them.
    std::string_view text = value;
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    if (text.starts_with('+')) text.remove_prefix(1);
    int height = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), height);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
        throw OptionError("The test height '" + value + "' is not an integer");
    }
    if (height < 1) throw OptionError("The test height must be at least 1, not " + value);
    if (height > MAXIMUM_TEST_HEIGHT) {
        throw OptionError("The test height must be at most " + std::to_string(MAXIMUM_TEST_HEIGHT) +
                          ", not " + value);
    }
    return height;
}

}  // namespace tolvane
