// Names and file names of the shared enumerations, and the addresses that are settings.
#include "base/primitives.h"

#include "base/language.h"

#include <cstdlib>

namespace tolvane {

// Maps the shared enumerations to names, file names and labels, and back from names and numbers to
// commands. Commands are found by searching this table, so their order here is free, while sounds
// and images index their tables directly by enum value. Lookups of an unknown command give an
// empty result, but an unknown sound or image throws. The two addresses come from the environment,
// with built-in fallbacks.
const std::array<MenuCommandName, 46> ALL_MENU_COMMANDS = {{
    {MenuCommand::BUILD_NODE, "BUILD_NODE"},
    {MenuCommand::BUILD_PIPE, "BUILD_PIPE"},
    {MenuCommand::DESTROY, "DESTROY"},
    {MenuCommand::UPGRADE, "UPGRADE"},
    {MenuCommand::NEUTRAL, "NEUTRAL"},
    {MenuCommand::OPEN_MENU, "OPEN_MENU"},
    {MenuCommand::SAVE, "SAVE"},
    {MenuCommand::LOAD, "LOAD"},
    {MenuCommand::HIDE, "HIDE"},
    {MenuCommand::QUIT, "QUIT"},
    {MenuCommand::FULLSCREEN, "FULLSCREEN"},
    {MenuCommand::TUTORIAL, "TUTORIAL"},
    {MenuCommand::NEW_GAME, "NEW_GAME"},
    {MenuCommand::MENU, "MENU"},
    {MenuCommand::REVIEW, "REVIEW"},
    {MenuCommand::BEGINNER, "BEGINNER"},
    {MenuCommand::INTERMEDIATE, "INTERMEDIATE"},
    {MenuCommand::EXPERT, "EXPERT"},
    {MenuCommand::PREV, "PREV"},
    {MenuCommand::NEXT, "NEXT"},
    {MenuCommand::UPDATES, "UPDATES"},
    {MenuCommand::WEBSITE, "WEBSITE"},
    {MenuCommand::MANUAL, "MANUAL"},
    {MenuCommand::MUTE, "MUTE"},
    {MenuCommand::PEACEFUL, "PEACEFUL"},
    {MenuCommand::FAST_FORWARD, "FAST_FORWARD"},
    {MenuCommand::PAUSE, "PAUSE"},
    {MenuCommand::CONTINUE, "CONTINUE"},
    {MenuCommand::PAST_GAMES, "PAST_GAMES"},
    {MenuCommand::WATCH, "WATCH"},
    {MenuCommand::PLAY_AGAIN, "PLAY_AGAIN"},
    {MenuCommand::DELETE_GAME, "DELETE_GAME"},
    {MenuCommand::ROW_UP, "ROW_UP"},
    {MenuCommand::ROW_DOWN, "ROW_DOWN"},
    {MenuCommand::SAVE0, "SAVE0"},
    {MenuCommand::SAVE1, "SAVE1"},
    {MenuCommand::SAVE2, "SAVE2"},
    {MenuCommand::SAVE3, "SAVE3"},
    {MenuCommand::SAVE4, "SAVE4"},
    {MenuCommand::SAVE5, "SAVE5"},
    {MenuCommand::SAVE6, "SAVE6"},
    {MenuCommand::SAVE7, "SAVE7"},
    {MenuCommand::SAVE8, "SAVE8"},
    {MenuCommand::SAVE9, "SAVE9"},
    {MenuCommand::UNUSED, "UNUSED"},
    {MenuCommand::CANCEL, "CANCEL"},
}};

namespace {

// Indexed by the numeric value of Sounds, so the order must follow the enum: value 9 gives
// "alert1". A new sound needs its stem at the matching place and a larger count here and in
// ALL_SOUNDS.
constexpr std::array<std::string_view, 28> SOUND_STEMS = {
    "ack1",    "ack2",    "ack3",      "ack4",      "ack5",     "ack6",     "ack7",
    "ack8",    "ack9",    "alert1",    "alert2",    "alert3",   "aliens",   "aliensappr",
    "alient2", "dack1",   "dack2",     "cityups",   "click",    "click_s",  "earthquake",
    "error",   "krankor", "quakewarn", "steamcrit", "steamres", "stormdmg", "stormwarn",
};

// Indexed by the value of Images in the same way; value 6 gives "city1_png".
constexpr std::array<std::string_view, 23> IMAGE_FILES = {
    "006metal_jpg", "32_png",       "back_jpg",        "bolt_png",      "bricks_png",   "bricks2_png",
    "city1_png",    "destroy_png",  "fastforward_png", "greenrust_jpg", "header_jpg",   "headersm_jpg",
    "letters_png",  "mainmenu_jpg", "maker_png",       "maker_u_png",   "menuicon_png", "node_png",
    "node_u_png",   "rivets_jpg",   "stormsample_png", "upgrade_png",   "well_png",
};

// Casts 0 to N - 1 to the enum, so it yields the real members only while these are numbered from 0
// without gaps.
template <typename E, std::size_t N>
constexpr std::array<E, N> Enumerate() {
    std::array<E, N> all{};
    for (std::size_t i = 0; i < N; ++i) all[i] = static_cast<E>(i);
    return all;
}

// A variable set to the empty text counts as unset. The result is a copy, because a later setenv
// may invalidate the pointer that getenv returned.
std::string From_Env(const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    return value && *value ? value : fallback;
}

}  // namespace

// Constant-initialised, as Enumerate is constexpr, so other files' static initialisers can already
// read both arrays.
const std::array<Sounds, 28> ALL_SOUNDS = Enumerate<Sounds, 28>();
const std::array<Images, 23> ALL_IMAGES = Enumerate<Images, 23>();

std::string_view Name_Of(MenuCommand command) {
    for (const auto& entry : ALL_MENU_COMMANDS)
        if (entry.command == command) return entry.name;
    return {};
}

// The label follows the current language, so it suits drawing, while Name_Of gives the fixed name.
// Each text is passed to tr as a literal because xgettext collects only literals. Unlike
// Difficulty::Set, a command that is no level gets a label here and does not throw.
const char* Level_Label(MenuCommand level) {
    switch (level) {
        case MenuCommand::TUTORIAL:
            return tr("Tutorial");
        case MenuCommand::BEGINNER:
            return tr("Beginner");
        case MenuCommand::INTERMEDIATE:
            return tr("Intermediate");
        case MenuCommand::EXPERT:
            return tr("Expert");
        case MenuCommand::PEACEFUL:
            return tr("Peaceful");
        default:
            return tr("Unknown level");
    }
}

// The match is exact and case-sensitive: "SAVE1" is found, "save1" is not.
std::optional<MenuCommand> Menu_Command_By_Name(std::string_view name) {
    for (const auto& entry : ALL_MENU_COMMANDS)
        if (entry.name == name) return entry.command;
    return std::nullopt;
}

std::optional<MenuCommand> Menu_Command_By_Value(long long value) {
    for (const auto& entry : ALL_MENU_COMMANDS)
        if (static_cast<long long>(entry.command) == value) return entry.command;
    return std::nullopt;
}

// at() throws std::out_of_range for a value beyond the table. The view refers to a string literal,
// so it stays valid for the whole run.
std::string_view Sound_Stem(Sounds sound) { return SOUND_STEMS.at(static_cast<std::size_t>(sound)); }

std::string_view Image_File(Images image) { return IMAGE_FILES.at(static_cast<std::size_t>(image)); }

// The environment is read at each call. An override replaces the whole address, including the
// question mark that ends the fallback.
std::string CGISCRIPT() {
    return From_Env("TOLVANE_UPDATE_URL", "https://updates.tolvane.example.org/version.cgi?");
}

std::string MANUAL_URL() { return From_Env("TOLVANE_MANUAL_URL", "https://www.tolvane.example.org/manual/"); }

}  // namespace tolvane
