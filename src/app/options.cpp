// The command line, read with GNU getopt_long and our own error texts.
#include "app/options.h"

#include <getopt.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <iterator>
#include <string_view>
#include <system_error>

#include "app/main_menu.h"
#include "base/config.h"
#include "base/language.h"
#include "base/primitives.h"
#include "base/version.h"
#include "game/save_game.h"

namespace tolvane {

namespace {

// The option table. A store function without captures converts to the row's plain pointer.
const Option_Row OPTION_TABLE[] = {
    {"safe", nullptr, N_("start from the default settings"),
     [](Options& o, const std::string&) { o.safe = true; }},
    {"no-sound", nullptr, N_("play without sound"), [](Options& o, const std::string&) { o.no_sound = true; }},
    {"playback", "FILE", N_("play back the game recorded in FILE, then end"),
     [](Options& o, const std::string& v) { o.playback = v; }},
    {"watch", "FILE", N_("watch the game recorded in FILE at its own pace"),
     [](Options& o, const std::string& v) { o.watch = v; }},
    {"record", "FILE", N_("record one game into FILE, then end"),
     [](Options& o, const std::string& v) { o.record = v; }},
    {"challenge", "LEVEL", N_("the level of a recorded game (see LEVEL below)"),
     [](Options& o, const std::string& v) { o.challenge = v; }},
    {"is-testing", nullptr, N_("test mode, with the test keys F6, F7, F8 and F10"),
     [](Options& o, const std::string&) { o.is_testing = true; }},
    {"test-height", "HEIGHT", N_("a fixed window HEIGHT pixels high and 4/3 as wide"),
     [](Options& o, const std::string& v) { o.test_height = v; }},
    {"fullscreen", nullptr, N_("start in fullscreen, for this run only"),
     [](Options& o, const std::string&) { o.fullscreen = true; }},
    {"windowed", nullptr, N_("start in a window, for this run only"),
     [](Options& o, const std::string&) { o.fullscreen = false; }},
    {"help", nullptr, N_("show this help and end"), [](Options& o, const std::string&) { o.help = true; }},
    {"version", nullptr, N_("show the version and the licence and end"),
     [](Options& o, const std::string&) { o.version = true; }},
};

// The row number doubles as the option's identity: Long_Options turns it into a code,
// Parse_Options turns the code back, and Help_Text walks the same rows. A row added to the table
// therefore needs no change in these functions.
constexpr std::size_t OPTION_COUNT = std::size(OPTION_TABLE);

// getopt_long reports an option by this code plus its row in the table, well clear of the
// character codes it uses for one-letter options.
constexpr int OPTION_CODE = 1000;

// The table in getopt_long's form, ended by a row of zeros.
std::vector<option> Long_Options() {
    std::vector<option> long_options;
    for (std::size_t i = 0; i < OPTION_COUNT; ++i) {
        // The null third field makes getopt_long return the code instead of storing it somewhere.
        // "no-sound", in row 1, comes back as 1001.
        long_options.push_back({OPTION_TABLE[i].name, OPTION_TABLE[i].value ? required_argument : no_argument,
                                nullptr, OPTION_CODE + static_cast<int>(i)});
    }
    // getopt_long is given no count, so it finds the end of the table by this null name.
    long_options.push_back({nullptr, 0, nullptr, 0});
    return long_options;
}

// "+": stop at the first non-option; ":": report a missing value apart from other errors.
constexpr const char* SHORT_OPTIONS = "+:";

std::string Option_Names() {
    std::string names;
    for (const Option_Row& row : OPTION_TABLE)
        names += (names.empty() ? "--" : ", --") + std::string(row.name);
    return names;
}

// The text of a failed long option: unknown, or a prefix of more than one name.
std::string Unknown_Or_Ambiguous(std::string_view arg) {
    // The caller has checked that the argument starts with "--", so cutting two characters cannot
    // throw. A value after "=" is dropped before matching: "--w=x" is looked up as "w". Without an
    // "=", find gives npos and the whole name is kept.
    std::string_view name = arg.substr(2);
    name = name.substr(0, name.find('='));
    std::vector<std::string> matches;
    for (const Option_Row& row : OPTION_TABLE) {
        // This is the same prefix rule that getopt_long uses for shortened names. "w" matches both
        // watch and windowed, so the player is shown those two; "saef" matches none, so the full
        // list is shown instead.
        if (std::string_view(row.name).starts_with(name)) matches.push_back(std::string("--") + row.name);
    }
    if (matches.size() > 1) {
        std::string list;
        for (const auto& m : matches) list += (list.empty() ? "" : ", ") + m;
        return tr_f("Ambiguous option '%s': it could be %s", std::string(arg).c_str(), list.c_str());
    }
    return tr_f("Unknown option '%s'. The options are %s", std::string(arg).c_str(), Option_Names().c_str());
}

}  // namespace

std::span<const Option_Row> Option_Table() { return OPTION_TABLE; }

// Each option's store function writes straight into the result, so a repeated option keeps its
// last value: "--fullscreen --windowed" ends as windowed. Every refusal leaves as an OptionError,
// with nothing printed here.
Options Parse_Options(const std::vector<std::string>& args) {
    // getopt wants writable C strings with the program's name first.
    std::vector<std::string> storage;
    storage.reserve(args.size() + 1);
    storage.push_back("tolvane");
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers lead into the strings held by `storage`, so they are taken only after its last
    // insertion. A short string keeps its characters inside the string object, and a later
    // reallocation of the vector would leave these pointers dangling.
    for (auto& s : storage) argv.push_back(s.data());
    // An argument vector ends with a null pointer that is not counted in `argc`, as the one given
    // to main does.
    argv.push_back(nullptr);
    int argc = static_cast<int>(storage.size());

    // optind 0 makes glibc start over completely, so parsing can run more than once.
    optind = 0;
    // Stops getopt_long from writing its own messages to the error stream, so that the texts below
    // are the only ones.
    opterr = 0;
    const std::vector<option> long_options = Long_Options();
    Options options;
    for (;;) {
        // Noted before the call, because getopt_long moves optind past the argument and its value.
        // In "--playback f --bad" the first call starts at 1 and the second at 3, which is the
        // argument an error must quote. The 0 of a fresh start stands for 1, since entry 0 is the
        // program's name.
        int arg_index = optind == 0 ? 1 : optind;
        int code = getopt_long(argc, argv.data(), SHORT_OPTIONS, long_options.data(), nullptr);
        if (code == -1) break;
        std::string arg = arg_index < argc ? storage[static_cast<std::size_t>(arg_index)] : "";
        // Reported apart from '?' because of the ":" in SHORT_OPTIONS, for instance when
        // "--record" is the last argument.
        if (code == ':') {
            throw OptionError(tr_f("Option '%s' needs a value", arg.c_str()));
        }
        if (code == '?') {
            // "-s" is read as a one-letter option, and SHORT_OPTIONS lists none, so it ends up
            // here. This test also guards Unknown_Or_Ambiguous, which cuts off two characters
            // unchecked.
            if (!arg.starts_with("--")) {
                throw OptionError(
                    tr_f("Unknown option '%s': options are written with two dashes, as in --safe", arg.c_str()));
            }
            // glibc leaves the option's code in optopt when a value was given to an option that
            // takes none, and 0 when the name is unknown or ambiguous. "--safe=1" gives 1000, so
            // row 0 and the name "safe".
            if (optopt >= OPTION_CODE) {
                std::string name = OPTION_TABLE[static_cast<std::size_t>(optopt - OPTION_CODE)].name;
                throw OptionError(tr_f("Option '--%s' takes no value, but was given '%s'", name.c_str(), arg.c_str()));
            }
            throw OptionError(Unknown_Or_Ambiguous(arg));
        }
        const auto row = static_cast<std::size_t>(code - OPTION_CODE);
        if (code < OPTION_CODE || row >= OPTION_COUNT) throw OptionError(tr_f("Unreadable option '%s'", arg.c_str()));
        // optarg is null for an option without a value, and a std::string must not be built from
        // null. The store functions of such options ignore the empty text.
        OPTION_TABLE[row].store(options, optarg ? optarg : "");
    }
    // Lets the next user of getopt in this process start afresh. A throw above skips this line,
    // which is why the reset before the loop is needed as well.
    optind = 0;
    // Checked after the loop so that the order of the options does not matter. '--playback'
    // together with '--record' is allowed and becomes PLAYTHRU in Play_Mode_Of.
    if (options.watch && (options.playback || options.record)) {
        throw OptionError(tr("Option '--watch' goes with neither '--playback' nor '--record'"));
    }
    return options;
}

// An explicit option beats everything, then --safe hides the stored choice. With `stored` true,
// "--safe" alone gives a window, while "--safe --fullscreen" gives fullscreen.
bool Start_Fullscreen(const Options& options, bool stored) {
    if (options.fullscreen) return *options.fullscreen;
    return !options.safe && stored;
}

// The pair must be tested before its single options, or PLAYTHRU could never be returned. Watching
// shares PLAYBACK with plain playback, so a caller that must tell them apart looks at
// `options.watch`, as Main does.
PlayMode Play_Mode_Of(const Options& options) {
    if (options.watch) return PlayMode::PLAYBACK;
    if (options.playback && options.record) return PlayMode::PLAYTHRU;
    if (options.playback) return PlayMode::PLAYBACK;
    if (options.record) return PlayMode::RECORD;
    return PlayMode::OFF;
}

MenuCommand Challenge_Level(const Options& options) {
    std::string name = options.challenge.value_or("BEGINNER");
    std::string upper = name;
    // The character is taken as unsigned because toupper is undefined for negative values, which
    // the bytes of a non-ASCII name have where char is signed.
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    static constexpr MenuCommand LEVELS[] = {MenuCommand::TUTORIAL, MenuCommand::BEGINNER,
                                             MenuCommand::INTERMEDIATE, MenuCommand::EXPERT,
                                             MenuCommand::PEACEFUL};
    for (MenuCommand level : LEVELS) {
        // Only the listed levels are compared, so another MenuCommand such as SAVE0 is refused.
        // "expert" matches as "EXPERT", while the error text quotes the name as it was typed.
        if (Name_Of(level) == upper) return level;
    }
    // TRANSLATORS: the level names are what the option takes: keep them as they are.
    throw OptionError(tr_f("The challenge '%s' is not a level; choose TUTORIAL, BEGINNER, INTERMEDIATE, EXPERT or "
                           "PEACEFUL",
                           name.c_str()));
}

// Main derives the width from the height by this same product, cut to an int. The greatest height
// that Test_Height accepts thus gives exactly the greatest window size, and changing one constant
// alone stops the build.
static_assert(static_cast<int>(MAXIMUM_TEST_HEIGHT * EXPECTED_ASPECT_RATIO) == MAXIMUM_WINDOW_SIZE);

int Test_Height(const std::string& value) {
    // Blanks around the number and a leading "+" are accepted, as people type them.
    std::string_view text = value;
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    // from_chars accepts a minus sign but no plus. One plus is removed, so "+600" gives 600 while
    // "++600" is refused as not an integer.
    if (text.starts_with('+')) text.remove_prefix(1);
    int height = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), height);
    // Comparing `end` with the end of the text refuses trailing characters, as in "600px", where
    // reading stops at the "p". A number too large for an int sets `ec` and is refused here too,
    // before the range tests.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
        throw OptionError(tr_f("The test height '%s' is not an integer", value.c_str()));
    }
    if (height < 1) throw OptionError(tr_f("The test height must be at least 1, not %s", value.c_str()));
    if (height > MAXIMUM_TEST_HEIGHT) {
        throw OptionError(
            tr_f("The test height must be at most %d, not %s", MAXIMUM_TEST_HEIGHT, value.c_str()));
    }
    return height;
}

// The home directory comes first, then the system's temporary directory, then "/tmp". Asking with
// an error code keeps a missing temporary directory from throwing.
std::filesystem::path Crash_Log_File() {
    if (auto home = config::Get_Home()) return std::filesystem::path(*home) / "tolvane-crash-info.txt";
    std::error_code ec;
    std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
    return (ec ? std::filesystem::path("/tmp") : temp) / "tolvane-crash-info.txt";
}

namespace {

// The installed man page, where the package puts it.
constexpr const char* INSTALLED_MAN_PAGE = "/usr/share/man/man6/tolvane.6.gz";

// A missing path, or one that cannot be examined, counts as no file instead of throwing.
bool Is_File(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// `path` made absolute, and written from "~" when it lies in the home directory.
std::string Shown_Path(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    if (ec) absolute = path;
    // Works on the text alone, so a path whose file does not exist yet, such as an unused save,
    // can be shown too.
    absolute = absolute.lexically_normal();
    if (const auto home = config::Get_Home(); home && !home->empty()) {
        const std::filesystem::path relative =
            absolute.lexically_relative(std::filesystem::path(*home).lexically_normal());
        // With the home "/home/me", "/home/me/.tolvane.cfg" becomes "~/.tolvane.cfg". A path
        // outside it begins with ".." when written relative to the home, and an empty result means
        // that no relative form exists; both are shown in full.
        if (!relative.empty() && *relative.begin() != "..")
            return (std::filesystem::path("~") / relative).string();
    }
    return absolute.string();
}

}  // namespace

// Does the disk lookups for the help, so that Help_Text only has to arrange the finished strings.
Help_Places Running_Places(const std::filesystem::path& data_dir) {
    Help_Places places;
    const std::optional<std::string> home = config::Get_Home();
    // Without a home directory the bare name is completed from the current directory by
    // Shown_Path.
    places.settings = Shown_Path(home ? std::filesystem::path(*home) / ".tolvane.cfg" : "config.dat");
    places.first_save = Shown_Path(Make_Save_Name(MenuCommand::SAVE0));
    places.last_save = Shown_Path(Make_Save_Name(MenuCommand::SAVE9));
    places.autosave = Shown_Path(Autosave_Name());
    places.crash_log = Shown_Path(Crash_Log_File());
    places.data = Shown_Path(data_dir);
    const std::optional<std::filesystem::path> manual = Manual_File();
    // The fallback is a web address and bypasses Shown_Path, which would treat it as a relative
    // file name.
    places.manual = manual ? Shown_Path(*manual) : MANUAL_URL();
    // A run from the build has its man page beside it; an installed one has it where man looks.
    const std::filesystem::path beside = data_dir.parent_path() / "tolvane.6.gz";
    // When neither page is found, `man_page` stays unset and Help_Text leaves its line out.
    if (Is_File(beside)) {
        places.man_page = "man " + Shown_Path(beside);
    } else if (Is_File(INSTALLED_MAN_PAGE)) {
        places.man_page = "man 6 tolvane";
    }
    return places;
}

std::filesystem::path Locale_Dir(const std::filesystem::path& data_dir) {
    std::error_code ec;
    const std::filesystem::path built = data_dir / "locale";
    if (std::filesystem::is_directory(built, ec)) return built;
    // Installed: <prefix>/lib/games/tolvane/data, and the catalogues in <prefix>/share/locale.
    const std::filesystem::path prefix = data_dir.parent_path().parent_path().parent_path().parent_path();
    // Going up four levels from "/usr/lib/games/tolvane/data" gives "/usr", and so
    // "/usr/share/locale" here.
    const std::filesystem::path installed = prefix / "share" / "locale";
    // A short relative `data_dir` such as "data" runs out of parents and leaves the prefix empty.
    // The path would then mean "share/locale" under the current directory, so it is not used.
    if (!prefix.empty() && std::filesystem::is_directory(installed, ec)) return installed;
    return "/usr/share/locale";
}

std::string Help_Text(const Help_Places& places) {
    std::string text = tr("Usage: tolvane [OPTION]...\n");
    text += tr("Tolvane, a real-time strategy game: carry steam through a network of pipes to\n"
               "the City, and keep it alive through seasons of aliens, earthquakes and storms.\n");
    text += "\n";
    text += tr("Options (a name may be shortened to any unique prefix; a value follows \"=\" or\n"
               "comes as the next argument):\n");
    // The meanings line up one column after the longest option with its value. The names
    // and the values' names are what the option takes: never translated.
    std::size_t width = 0;
    std::vector<std::string> heads;
    for (const Option_Row& row : OPTION_TABLE) {
        // The heads are built in table order, so that index i below names the same option in both
        // lists.
        heads.push_back("--" + std::string(row.name) + (row.value ? " " + std::string(row.value) : ""));
        width = std::max(width, heads.back().size());
    }
    for (std::size_t i = 0; i < OPTION_COUNT; ++i) {
        // The longest head, "--test-height HEIGHT", has 20 characters, so "--safe" with its 6 is
        // followed by 16 blanks and every meaning starts after 24 characters. Counting bytes is
        // enough because the heads are plain ASCII.
        text += "  " + heads[i] + std::string(width + 2 - heads[i].size(), ' ') + tr(OPTION_TABLE[i].meaning) +
                "\n";
    }
    text += "\n";
    // TRANSLATORS: the level names are what --challenge takes: keep them as they are.
    text += tr("LEVEL is TUTORIAL, BEGINNER (the default), INTERMEDIATE, EXPERT or PEACEFUL,\n"
               "in any letter case.\n");
    text += "\n";
    text += tr("Files:\n");
    // Each path stands on a line of its own, however long it is.
    const auto file = [&text](const char* what, const std::string& path) {
        text += std::string("  ") + what + ":\n    " + path + "\n";
    };
    file(tr("the settings (sound, window size, fullscreen)"), places.settings);
    // The second path carries its own line break and indent, because the helper indents only the
    // start of the text it is given.
    file(tr("the ten saved games"),
         places.first_save + " " + tr_c("from the first save file to the last", "to") + "\n    " + places.last_save);
    file(tr("the unfinished game that Continue brings back"), places.autosave);
    file(tr("everything a failed run printed, added at the end"), places.crash_log);
    file(tr("the pictures, sounds and font"), places.data);
    text += "\n";
    text += tr("The manual (View Manual on the title screen opens it):");
    text += "\n    " + places.manual + "\n";
    if (places.man_page) text += tr_f("The man page: %s", places.man_page->c_str()) + "\n";
    return text;
}

std::optional<std::string> Help_Or_Version(const std::vector<std::string>& args,
                                           const std::filesystem::path& data_dir) {
    Options options;
    try {
        options = Parse_Options(args);
    } catch (const OptionError&) {
        // A bad command line is not reported here: the caller gets nothing, and Main raises the
        // error when it parses the same arguments.
        return std::nullopt;
    }
    // Help wins when both options are given, the same choice that Main makes.
    if (options.help) return Help_Text(Running_Places(data_dir));
    if (options.version) return Version_Text();
    return std::nullopt;
}

}  // namespace tolvane
