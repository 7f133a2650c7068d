// The shared vocabulary of Tolvane: the enumerations and the game-wide constants.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "base/game_types.h"

namespace tolvane {

enum class Season : int { QUIET = 104, STORM = 105, ALIEN = 106, QUAKE = 107, START = 108 };

// Every command a menu, a control or a key can produce. The levels of play are members
// too; their numbers are stored in recordings, so none of these values may change.
enum class MenuCommand : int {
    BUILD_NODE = 1,
    BUILD_PIPE = 2,
    DESTROY = 3,
    UPGRADE = 4,
    NEUTRAL = 5,
    OPEN_MENU = 6,
    SAVE = 201,
    LOAD = 202,
    HIDE = 203,
    QUIT = 204,
    FULLSCREEN = 205,
    TUTORIAL = 206,
    NEW_GAME = 207,
    MENU = 209,
    REVIEW = 210,
    BEGINNER = 211,
    INTERMEDIATE = 212,
    EXPERT = 213,
    PREV = 214,
    NEXT = 215,
    UPDATES = 216,
    WEBSITE = 217,
    MANUAL = 218,
    MUTE = 219,
    PEACEFUL = 220,
    FAST_FORWARD = 221,
    PAUSE = 222,
    CONTINUE = 223,
    // The Past Games screen: its entry, the chosen game's actions and the row keys.
    PAST_GAMES = 230,
    WATCH = 231,
    PLAY_AGAIN = 232,
    DELETE_GAME = 233,
    ROW_UP = 234,
    ROW_DOWN = 235,
    // Taking a watched game over, once asked whether it may replace the unfinished game.
    TAKE_OVER = 236,
    SAVE0 = 400,
    SAVE1 = 401,
    SAVE2 = 402,
    SAVE3 = 403,
    SAVE4 = 404,
    SAVE5 = 405,
    SAVE6 = 406,
    SAVE7 = 407,
    SAVE8 = 408,
    SAVE9 = 409,
    UNUSED = 410,
    CANCEL = 411,
};

enum class PlayMode : int { OFF = 301, PLAYBACK = 302, RECORD = 303, PLAYTHRU = 304 };

// Sound effects, in load order. Each one's data file is its stem followed by "_ogg".
enum class Sounds : int {
    bamboo,
    bamboo1,
    bamboo2,
    crisp,
    destroy,
    double_,
    mechanical_1,
    ring,
    whoosh1,
    emergency,
    stormbeeps,
    firealrm,
    clicker,
    aliensappr,
    alient2,
    applause,
    computer,
    cityups,
    click,
    click_s,
    earthquake,
    error,
    krankor,
    quakewarn,
    steamcrit,
    steamres,
    stormdmg,
    stormwarn,
};

// Pictures, in load order; each one's data file name is given by Image_File.
enum class Images : int {
    i006metal,
    i32,
    back,
    bolt,
    bricks,
    bricks2,
    city1,
    destroy,
    fastforward,
    greenrust,
    header,
    headersm,
    letters,
    mainmenu,
    maker,
    maker_u,
    menuicon,
    node,
    node_u,
    rivets,
    stormsample,
    upgrade,
    well,
};

struct MenuCommandName {
    MenuCommand command;
    std::string_view name;
};

// Every member of MenuCommand with its name, in table order.
extern const std::array<MenuCommandName, 46> ALL_MENU_COMMANDS;
inline constexpr std::array<Season, 5> ALL_SEASONS = {Season::QUIET, Season::STORM, Season::ALIEN,
                                                      Season::QUAKE, Season::START};
inline constexpr std::array<PlayMode, 4> ALL_PLAY_MODES = {PlayMode::OFF, PlayMode::PLAYBACK,
                                                           PlayMode::RECORD, PlayMode::PLAYTHRU};
extern const std::array<Sounds, 28> ALL_SOUNDS;
extern const std::array<Images, 23> ALL_IMAGES;

std::string_view Name_Of(MenuCommand command);
// The level of play as the player reads it, in the player's language: "Tutorial",
// "Beginner", ... "Peaceful"; "Unknown level" for a command that is no level.
const char* Level_Label(MenuCommand level);
// Looks a command up by its member name ("EXPERT"); exact letter case.
std::optional<MenuCommand> Menu_Command_By_Name(std::string_view name);
// Looks a command up by its numeric value, as stored in a recording.
std::optional<MenuCommand> Menu_Command_By_Value(long long value);

// The stem of a sound's data file ("ack1" for bamboo).
std::string_view Sound_Stem(Sounds sound);
// The name of a picture's data file ("006metal_jpg" for i006metal).
std::string_view Image_File(Images image);

// Map and screen.
inline constexpr GridPosition GRID_SIZE{50, 50};
inline constexpr GridPosition GRID_CENTRE{25, 25};
inline constexpr int CITY_BOX_SIZE = 10;
inline constexpr int MINIMUM_WIDTH = 1024;
inline constexpr int MINIMUM_HEIGHT = 768;
inline constexpr double EXPECTED_ASPECT_RATIO = 4.0 / 3.0;
inline constexpr Colour CITY_COLOUR{192, 128, 0};

// Steam network.
inline constexpr double INITIAL_NODE_CAPACITY = 50;
inline constexpr double CAPACITY_UPGRADE = 15;
inline constexpr double RESISTANCE_FACTOR = 0.55;
inline constexpr double WORK_STEAM_DEMAND = 4.52;
inline constexpr double STATIC_STEAM_DEMAND = 2.85;
inline constexpr int HEALTH_UNIT = 10;
inline constexpr int WORK_UNIT_SIZE = 1;
inline constexpr int NODE_HEALTH_UNITS = 20;
inline constexpr int NODE_MAX_TECH_LEVEL = 5;
inline constexpr int NODE_UPGRADE_WORK = 10;
inline constexpr int CITY_UPGRADE_WORK = 15;
inline constexpr int PIPE_MAX_TECH_LEVEL = 3;
inline constexpr double PIPE_UPGRADE_WORK_FACTOR = 1.0;
inline constexpr double PIPE_UPGRADE_RESISTANCE_FACTOR = 0.8;

// Seasons and pressure.
inline constexpr double LENGTH_OF_SEASON = 120;
inline constexpr int STORM_DAMAGE = 1;
inline constexpr double TWO_PI = 6.283185307179586;
inline constexpr double TWO_THIRDS_PI = 2.0943951023931953;
inline constexpr double PRESSURE_DANGER = 4.0;
inline constexpr double PRESSURE_WARNING = 6.0;
inline constexpr double PRESSURE_OK = 8.0;
inline constexpr double PRESSURE_GOOD = 10.0;

// Identity and places.
inline constexpr VersionType VERSION{1, 5, 0};
inline constexpr std::string_view TITLE = "Tolvane";
inline constexpr std::string_view ATTRIBUTION =
    "A steam network under siege, built by the Tolvane developers";
inline constexpr std::string_view DEB_FONT = "/usr/share/fonts/truetype/ttf-dejavu/DejaVuSans.ttf";
inline constexpr std::string_view DEB_ICON = "/usr/share/pixmaps/tolvane.xpm";
inline constexpr std::string_view DEB_MANUAL = "/usr/share/doc/tolvane/manual.pdf";

// The update-check endpoint. It ends so that a query ("a=2", "v=1.5.0") can be appended.
// The environment variable TOLVANE_UPDATE_URL replaces it (tests point it at a local server).
std::string CGISCRIPT();
// The manual's web address, used when no manual file is installed; TOLVANE_MANUAL_URL
// replaces it.
std::string MANUAL_URL();

}  // namespace tolvane
