// The program driven from its title screen as a player would: menus, games started and left,
// saves and restores, the review of a won game, the tutorial, and closing the window from
// every screen, in the real window.
#include <SDL.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/main_menu.h"
#include "app/past_games.h"
#include "app/program_support.h"
#include "app/window_close_support.h"
#include "base/primitives.h"
#include "canvas/draw_effects.h"
#include "canvas/menu.h"
#include "canvas/resource.h"
#include "canvas/screen_height.h"
#include "canvas/surface.h"
#include "game/driver.h"
#include "game/game_data.h"
#include "game/film.h"
#include "game/kept_games.h"
#include "game/save_game.h"
#include "game/seek.h"
#include "game/snapshot.h"
#include "play/game.h"
#include "play/key_help.h"
#include "play/save_menu.h"
#include "play/tutor_draw.h"
#include "tutorial/tutor.h"
#include "world/map_items.h"
#include "world/network.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;
using testing::Capture;
using testing::PROGRAM;
using testing::Read_File;
using testing::Spawn;
using testing::Wait;
using testing::WindowProgramTest;

// Screenshots of the screens a player sees, kept in the build tree for a person to look at.
const fs::path SCREENSHOTS = fs::path(TOLVANE_BINARY_DIR) / "screens";

const std::string BEGINNER = "You are playing a Beginner game.";
const std::string TUTORIAL = "You are playing a Tutorial game.";
const std::string SAVED = "Game saved.";
const std::string RESTORED = "Game restored. It is the Quiet season.";

// The tutorial's lesson text colour, which nothing else on the game screen uses.
constexpr Colour LESSON_TEXT{250, 200, 250};

// Keys are sent with the pointer in a corner, where it hovers over no menu button (a hovered
// button is framed, which would change the picture the menu checks compare).
constexpr SurfacePosition CORNER{5, 5};

// The window's pixels as 8-bit RGB triples, row by row.
struct Picture {
    SurfacePosition size;
    std::string rgb;

    bool Valid() const { return rgb.size() == static_cast<std::size_t>(size.x) * size.y * 3; }
    Colour At(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * size.x + x) * 3;
        return {static_cast<unsigned char>(rgb[i]), static_cast<unsigned char>(rgb[i + 1]),
                static_cast<unsigned char>(rgb[i + 2])};
    }
};

Colour Pixel(const SurfaceType& surface, int x, int y) {
    SDL_Surface* s = surface.sdl();
    const int bytes = s->format->BytesPerPixel;
    Uint32 value = 0;
    std::memcpy(&value, static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * bytes, bytes);
    Uint8 r = 0, g = 0, b = 0;
    SDL_GetRGB(value, s->format, &r, &g, &b);
    return {r, g, b};
}

bool Close_To(Colour a, Colour b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) <= 24;
}

// What a menu looks like on a window of some size: the program's own menu, drawn here by the
// same code, and the band across its top (frame and header picture) that tells menus apart,
// since menus of different lengths put it at different heights.
struct Expected_Menu {
    SurfaceType drawn;
    RectType box, band;
};

using Menu_Maker = std::function<std::unique_ptr<Menu>()>;

// The title's main menu before any game was left, and once a game left unfinished has been
// autosaved.
std::vector<MenuItem> Title_Menu() { return Main_Menu_Items(false); }
std::vector<MenuItem> Title_Menu_Continuing() { return Main_Menu_Items(true); }

Menu_Maker Plain(std::vector<MenuItem> (*items)()) {
    return [items] { return std::make_unique<Toggle_Sound_Menu>(items()); };
}
Menu_Maker In_Game(bool tutorial) {
    return [tutorial] { return std::make_unique<Toggle_Sound_Menu>(In_Game_Menu_Items(tutorial)); };
}
Menu_Maker Slots(bool saving) {
    return [saving] { return std::make_unique<Save_Menu>(saving); };
}
Menu_Maker Review_Menu() {
    return [] {
        return std::make_unique<Menu>(std::vector<MenuItem>{
            {std::nullopt, std::nullopt, {}},
            {MenuCommand::PREV, "Previous Graph", {SDLK_LEFT}},
            {MenuCommand::NEXT, "Next Graph", {SDLK_RIGHT}},
            {std::nullopt, std::nullopt, {}},
            {MenuCommand::MENU, "Continue", {SDLK_ESCAPE}},
        });
    };
}

// Where each screen centres its menu on a window of `size`.
SurfacePosition Title_Centre(SurfacePosition size) { return {size.x * 3 / 4, 10 + size.y / 2}; }
SurfacePosition Past_Games_Centre(SurfacePosition size) { return Title_Menu_Room(size.x, size.y).center(); }
SurfacePosition Review_Centre(SurfacePosition size) { return {size.x * 3 / 4, size.y / 2}; }
SurfacePosition Game_Centre(SurfacePosition size) { return {size.x / 2, size.y / 2}; }

class ScreensTest : public WindowProgramTest {
  protected:
    void SetUp() override {
        WindowProgramTest::SetUp();
        if (IsSkipped()) return;
        // The slot menus drawn here read their labels from this home, as the program does.
        if (const char* h = std::getenv("HOME")) own_home = h;
        ::setenv("HOME", home.path().c_str(), 1);
        if (TTF_WasInit() == 0 && TTF_Init() != 0) FAIL() << TTF_GetError();
        Set_DATA_DIR(PROGRAM.parent_path() / "data");
        No_Sound();  // the program runs with --no-sound, so its menus have no sound row
        Initialise();
        fs::create_directories(SCREENSHOTS);
    }

    void TearDown() override {
        if (own_home) ::setenv("HOME", own_home->c_str(), 1);
        WindowProgramTest::TearDown();
    }

    pid_t Start_Title(std::vector<std::string> args) {
        args.insert(args.begin(), PROGRAM.string());
        return Spawn(args, Env(), home / "terminal.txt", home.path());
    }

    Picture Shot(const std::string& window, SurfacePosition size = {1024, 768}) {
        return {size, Capture({"import", "-window", window, "-depth", "8", "rgb:-"})};
    }

    void Save_Shot(const std::string& window, const std::string& name) {
        Capture({"import", "-window", window, (SCREENSHOTS / name).string()});
    }

    static Expected_Menu Expect(const Menu_Maker& make, SurfacePosition size, SurfacePosition centre) {
        Set_Screen_Height(size.y);
        std::unique_ptr<Menu> menu = make();
        SurfaceType drawn = SurfaceType::Create_Opaque(size.x, size.y);
        drawn.Fill(Colour{0, 0, 0});
        menu->Force_Full_Update();
        menu->Draw(drawn, centre);
        const RectType& box = menu->bbox;
        const int height = std::min(box.height, 40);
        return {std::move(drawn), box, {box.left + box.width / 2 - 20, box.top, 40, height}};
    }

    // The share of the pixels in `area` that look as in the menu's drawing.
    static double Share_Like(const Picture& picture, const Expected_Menu& menu, const RectType& area) {
        if (!picture.Valid() || area.width <= 0 || area.height <= 0) return 0.0;
        int matching = 0;
        for (int y = area.top; y < area.top + area.height; ++y) {
            for (int x = area.left; x < area.left + area.width; ++x) {
                if (Close_To(picture.At(x, y), Pixel(menu.drawn, x, y))) ++matching;
            }
        }
        return static_cast<double>(matching) / (area.width * area.height);
    }

    static bool Shows(const Picture& picture, const Expected_Menu& menu) {
        return Share_Like(picture, menu, menu.band) >= 0.9;
    }

    // Waits until the window shows the menu; the checks take the window's picture afresh.
    bool Wait_For_Menu(const std::string& window, const Menu_Maker& make,
                       SurfacePosition (*centre)(SurfacePosition), SurfacePosition size = {1024, 768}) {
        const Expected_Menu menu = Expect(make, size, centre(size));
        return Wait_Until([&] { return Shows(Shot(window, size), menu); });
    }

    // Presses `key` and waits for the menu it leads to.
    ::testing::AssertionResult Press(const std::string& window, const std::string& key,
                                     const Menu_Maker& make, SurfacePosition (*centre)(SurfacePosition),
                                     SurfacePosition size = {1024, 768}) {
        Key(window, key, CORNER);
        if (Wait_For_Menu(window, make, centre, size)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the menu did not show after " << key;
    }

    std::optional<std::string> own_home;

    fs::path Slot_File(int n) const { return home / (".tolvane.save" + std::to_string(n) + ".dat"); }

    // The pixels of `colour` in the map's top left corner, where the lesson boxes stand and
    // no menu reaches.
    static int Pixels_Of(const Picture& picture, Colour colour) {
        int n = 0;
        for (int y = 0; picture.Valid() && y < 240; ++y) {
            for (int x = 0; x < 360; ++x) n += picture.At(x, y) == colour;
        }
        return n;
    }

    // Starts a Beginner game from the title's main menu.
    void Start_Beginner_Game(pid_t pid, const std::string& window, int times = 1) {
        ASSERT_TRUE(Press(window, "n", Plain(Level_Menu_Items), Title_Centre));
        Key(window, "b", CORNER);
        ASSERT_TRUE(Wait_For_Output(pid, BEGINNER, std::chrono::seconds(90), times)) << Output(pid);
    }
};

TEST_F(ScreensTest, TitleStartsGamesAgainAfterReturningAndEscapeEndsTheProgram) {
    const pid_t pid = Start_Title({"--no-sound"});
    const std::string window = Find_Window(pid);
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(Wait_For_Menu(window, Plain(Title_Menu), Title_Centre));
    Save_Shot(window, "title.png");

    for (int game = 1; game <= 2; ++game) {
        SCOPED_TRACE("game " + std::to_string(game));
        if (game == 1) {
            ASSERT_NO_FATAL_FAILURE(Start_Beginner_Game(pid, window, game));
        } else {
            // The first game waits to be continued: the title asks before replacing it.
            ASSERT_TRUE(Press(window, "n", Plain(Level_Menu_Items), Title_Centre));
            Key(window, "b", CORNER);
            ASSERT_TRUE(Wait_For_Output(pid, "will be replaced by the new game.")) << Output(pid);
            Key(window, "n", CORNER);
            ASSERT_TRUE(Wait_For_Output(pid, BEGINNER, std::chrono::seconds(90), game)) << Output(pid);
        }
        ASSERT_TRUE(Press(window, "Escape", In_Game(false), Game_Centre));
        // The game left unfinished is autosaved: Continue now leads the menu.
        ASSERT_TRUE(Press(window, "q", Plain(Title_Menu_Continuing), Title_Centre));
    }
    EXPECT_EQ(Occurrences(Output(pid), BEGINNER), 2);
    Key(window, "Escape", CORNER);
    EXPECT_EQ(Wait(pid), 0);
    EXPECT_FALSE(fs::exists(Crash_Log())) << Read_File(Crash_Log()).value_or("");
}

TEST_F(ScreensTest, RestoreWithoutSavesOffersOnlyCancel) {
    const pid_t pid = Start_Title({"--no-sound"});
    const std::string window = Find_Window(pid);
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(Wait_For_Menu(window, Plain(Title_Menu), Title_Centre));
    ASSERT_TRUE(Press(window, "r", Slots(false), Title_Centre));
    Save_Shot(window, "restore-no-saves.png");
    // An unused slot cannot be chosen: the slot menu stays until it is cancelled.
    Key(window, "1", CORNER);
    ASSERT_TRUE(Wait_For_Menu(window, Slots(false), Title_Centre));
    ASSERT_TRUE(Press(window, "Escape", Plain(Title_Menu), Title_Centre));
    EXPECT_EQ(Output(pid).find("You are playing"), std::string::npos) << Output(pid);
    Key(window, "Escape", CORNER);
    EXPECT_EQ(Wait(pid), 0);
    EXPECT_FALSE(fs::exists(Crash_Log()));
}

TEST_F(ScreensTest, SoundTurnsOnAndOffInTheTitleAndIsRemembered) {
    // Presses of M before leaving, and the mute setting then kept; a fresh setting is muted.
    const struct {
        int presses;
        bool mute;
    } cases[] = {{0, true}, {1, false}, {2, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.presses) + " presses of M");
        fs::remove(home / ".tolvane.cfg");
        const pid_t pid = Start_Title({});
        const std::string window = Find_Window(pid);
        ASSERT_FALSE(window.empty());
        // The title is up once the menu's corner of the window is no longer black.
        const SurfacePosition menu_centre = Title_Centre({1024, 768});
        Picture before;
        ASSERT_TRUE(Wait_Until([&] {
            before = Shot(window);
            return before.Valid() && before.At(menu_centre.x, menu_centre.y) != Colour{0, 0, 0};
        }));
        for (int i = 0; i < c.presses; ++i) {
            // The sound row's label changes in place, so the picture changes.
            Key(window, "m", CORNER);
            ASSERT_TRUE(Wait_Until([&] {
                Picture now = Shot(window);
                if (!now.Valid() || now.rgb == before.rgb) return false;
                before = std::move(now);
                return true;
            }));
        }
        Key(window, "Escape", CORNER);
        EXPECT_EQ(Wait(pid), 0);
        const std::optional<Config> settings = Settings();
        ASSERT_TRUE(settings) << Read_File(home / ".tolvane.cfg").value_or("no settings file");
        EXPECT_EQ(settings->mute, c.mute);
    }
}

TEST_F(ScreensTest, ResizedTitleIsRedrawnAndStillStartsGames) {
    const pid_t pid = Start_Title({"--no-sound"});
    const std::string window = Find_Window(pid);
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(Wait_For_Menu(window, Plain(Title_Menu), Title_Centre));
    const SurfacePosition size{1280, 960};
    Resize(pid, size.x, size.y);
    ASSERT_EQ(Wait_For_Size(pid, size), size);
    ASSERT_TRUE(Wait_For_Menu(window, Plain(Title_Menu), Title_Centre, size));
    Save_Shot(window, "title-1280x960.png");
    ASSERT_TRUE(Press(window, "n", Plain(Level_Menu_Items), Title_Centre, size));
    Key(window, "b", CORNER);
    EXPECT_TRUE(Wait_For_Output(pid, BEGINNER)) << Output(pid);
    ASSERT_TRUE(Press(window, "Escape", In_Game(false), Game_Centre, size));
    Key(window, "F10", CORNER);
    EXPECT_EQ(Wait(pid), 0);
    EXPECT_FALSE(fs::exists(Crash_Log()));
}

TEST_F(ScreensTest, GameSavedInASlotIsRestoredInTheGameAndFromTheTitle) {
    const pid_t pid = Start_Title({"--no-sound"});
    const std::string window = Find_Window(pid);
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(Wait_For_Menu(window, Plain(Title_Menu), Title_Centre));
    ASSERT_NO_FATAL_FAILURE(Start_Beginner_Game(pid, window));

    ASSERT_TRUE(Press(window, "Escape", In_Game(false), Game_Centre));
    ASSERT_TRUE(Press(window, "s", Slots(true), Game_Centre));
    Save_Shot(window, "save-menu.png");
    {
        // The wider in-game menu it replaced leaves no edges beside it.
        const SurfacePosition size{1024, 768};
        const Expected_Menu in_game = Expect(In_Game(false), size, Game_Centre(size));
        const Expected_Menu slots = Expect(Slots(true), size, Game_Centre(size));
        const RectType& old = in_game.box;
        const RectType& now = slots.box;
        // Wherever the in-game menu stood outside the slot menu, it must be gone (the slot menu,
        // with the level in its labels, now covers it at 768 lines).
        std::vector<RectType> uncovered;
        if (old.left < now.left) uncovered.push_back({old.left, old.top, now.left - old.left, old.height});
        if (old.right() > now.right()) uncovered.push_back({now.right(), old.top, old.right() - now.right(), old.height});
        if (old.top < now.top) uncovered.push_back({old.left, old.top, old.width, now.top - old.top});
        if (old.bottom() > now.bottom())
            uncovered.push_back({old.left, now.bottom(), old.width, old.bottom() - now.bottom()});
        const Picture shot = Shot(window);
        for (const RectType& area : uncovered) EXPECT_LT(Share_Like(shot, in_game, area), 0.5);
    }
    Key(window, "3", CORNER);
    ASSERT_TRUE(Wait_For_Output(pid, SAVED)) << Output(pid);
    const std::string label = Read_File(Slot_File(2)).value_or("").substr(0, 60);
    EXPECT_TRUE(std::regex_search(
        label, std::regex(R"(^Day \d+ - Quiet season - Beginner - \w{3} \w{3} [ \d]\d \d\d:\d\d:\d\d \d{4})")))
        << label;

    // The slot menu for restoring now offers slot 3.
    ASSERT_TRUE(Press(window, "Escape", In_Game(false), Game_Centre));
    ASSERT_TRUE(Press(window, "r", Slots(false), Game_Centre));
    Key(window, "3", CORNER);
    ASSERT_TRUE(Wait_For_Output(pid, RESTORED)) << Output(pid);

    ASSERT_TRUE(Press(window, "Escape", In_Game(false), Game_Centre));
    ASSERT_TRUE(Press(window, "q", Plain(Title_Menu_Continuing), Title_Centre));
    ASSERT_TRUE(Press(window, "r", Slots(false), Title_Centre));
    Save_Shot(window, "restore-menu.png");
    Key(window, "3", CORNER);
    // The game just left waits to be continued: the title asks before replacing it.
    ASSERT_TRUE(Wait_For_Output(pid, "will be replaced by the restored game.")) << Output(pid);
    Key(window, "r", CORNER);
    ASSERT_TRUE(Wait_For_Output(pid, RESTORED, std::chrono::seconds(90), 2)) << Output(pid);

    ASSERT_TRUE(Press(window, "Escape", In_Game(false), Game_Centre));
    Key(window, "F10", CORNER);
    EXPECT_EQ(Wait(pid), 0);
    EXPECT_FALSE(fs::exists(Crash_Log())) << Read_File(Crash_Log()).value_or("");
}

// A save whose difficulty no game reaches (the flipped exponent of a Beginner save) is
// refused by the slot menu's restore; the game played goes on through every season.
TEST_F(ScreensTest, ADamagedSaveIsRefusedAndTheGameGoesOnThroughEverySeason) {
    {
        Game_Data damaged(std::make_shared<Game_Random>(1), MenuCommand::BEGINNER);
        damaged.difficulty_level = 3e9;
        ASSERT_EQ(Save(damaged, MenuCommand::SAVE2, "damaged"), std::nullopt);
    }
    const pid_t pid = Start_Title({"--no-sound", "--is-testing"});
    const std::string window = Find_Window(pid);
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(Wait_For_Menu(window, Plain(Title_Menu), Title_Centre));
    ASSERT_NO_FATAL_FAILURE(Start_Beginner_Game(pid, window));
    ASSERT_TRUE(Press(window, "Escape", In_Game(false), Game_Centre));
    ASSERT_TRUE(Press(window, "r", Slots(false), Game_Centre));
    Key(window, "3", CORNER);
    ASSERT_TRUE(Wait_For_Output(pid, "Error restoring file: value out of range: difficulty level"))
        << Output(pid);
    EXPECT_EQ(Output(pid).find("Game restored"), std::string::npos) << Output(pid);
    Save_Shot(window, "damaged-save-refused.png");

    // F10 starts the next season at once; each in turn, and the first one again.
    for (const std::string season : {"Alien", "Quake", "Storm", "Alien"}) {
        SCOPED_TRACE(season);
        const std::string started = "The " + season + " season has started.";
        const int times = Occurrences(Output(pid), started) + 1;
        Key(window, "F10", CORNER);
        ASSERT_TRUE(Wait_For_Output(pid, started, std::chrono::seconds(90), times)) << Output(pid);
    }
    Save_Shot(window, "damaged-save-played-on.png");
    ASSERT_TRUE(Press(window, "Escape", In_Game(false), Game_Centre));
    Key(window, "F10", CORNER);
    EXPECT_EQ(Wait(pid), 0);
    EXPECT_FALSE(fs::exists(Crash_Log())) << Read_File(Crash_Log()).value_or("");
}

TEST_F(ScreensTest, WonGameIsReviewedGraphByGraphThenTheTitleReturns) {
    const pid_t pid = Start_Title({"--no-sound", "--is-testing"});
    const std::string window = Find_Window(pid);
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(Wait_For_Menu(window, Plain(Title_Menu), Title_Centre));
    ASSERT_NO_FATAL_FAILURE(Start_Beginner_Game(pid, window));
    Key(window, "F6", CORNER);
    ASSERT_TRUE(Wait_For_Output(pid, "You have won the game!")) << Output(pid);
    ASSERT_TRUE(Press(window, "r", Review_Menu(), Review_Centre));
    Save_Shot(window, "review-0.png");

    // Each Right shows another graph; the menu stays beside it.
    Picture shown = Shot(window);
    for (int graph = 1; graph <= 2; ++graph) {
        Key(window, "Right", CORNER);
        ASSERT_TRUE(Wait_Until([&] {
            Picture now = Shot(window);
            if (!now.Valid() || now.rgb == shown.rgb) return false;
            shown = std::move(now);
            return true;
        })) << "graph "
            << graph;
        ASSERT_TRUE(Wait_For_Menu(window, Review_Menu(), Review_Centre));
        Save_Shot(window, "review-" + std::to_string(graph) + ".png");
    }

    ASSERT_TRUE(Press(window, "Escape", Plain(Title_Menu), Title_Centre));
    ASSERT_TRUE(Press(window, "n", Plain(Level_Menu_Items), Title_Centre));
    ASSERT_TRUE(Press(window, "Escape", Plain(Title_Menu), Title_Centre));
    Key(window, "Escape", CORNER);
    EXPECT_EQ(Wait(pid), 0);
    EXPECT_FALSE(fs::exists(Crash_Log())) << Read_File(Crash_Log()).value_or("");
}

TEST_F(ScreensTest, TutorialShowsItsBoxAndItsMenuHasNoSaveRow) {
    const pid_t pid = Start_Title({"--no-sound"});
    const std::string window = Find_Window(pid);
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(Wait_For_Menu(window, Plain(Title_Menu), Title_Centre));
    Key(window, "t", CORNER);
    ASSERT_TRUE(Wait_For_Output(pid, TUTORIAL)) << Output(pid);
    Save_Shot(window, "tutorial.png");

    ASSERT_TRUE(Press(window, "Escape", In_Game(true), Game_Centre));
    EXPECT_FALSE(Shows(Shot(window), Expect(In_Game(false), {1024, 768}, Game_Centre({1024, 768}))))
        << "the tutorial's menu shows the save and restore rows";
    // S opens no slot menu: 3 then saves nothing, and Q still leaves the game.
    Key(window, "s", CORNER);
    Key(window, "3", CORNER);
    Key(window, "q", CORNER);
    // A tutorial cannot be continued in its lesson: leaving it writes no autosave, and the
    // title comes back without Continue.
    const Expected_Menu title = Expect(Plain(Title_Menu), {1024, 768}, Title_Centre({1024, 768}));
    const Expected_Menu continuing =
        Expect(Plain(Title_Menu_Continuing), {1024, 768}, Title_Centre({1024, 768}));
    ASSERT_TRUE(Wait_Until([&] {
        const Picture shown = Shot(window);
        return Shows(shown, title) || Shows(shown, continuing);
    })) << "Q did not leave the tutorial";
    EXPECT_FALSE(fs::exists(home / ".tolvane.autosave.dat")) << "leaving the tutorial wrote an autosave";
    EXPECT_TRUE(Shows(Shot(window), title)) << "the title offers to continue the tutorial";
    EXPECT_EQ(Output(pid).find(SAVED), std::string::npos) << Output(pid);
    Key(window, "Escape", CORNER);
    EXPECT_EQ(Wait(pid), 0);
    EXPECT_FALSE(fs::exists(Slot_File(2)));
}

// Closing the window, as a window manager asks, ends the program from every screen.
TEST_F(ScreensTest, ClosingTheWindowEndsTheProgramFromEveryScreen) {
    struct Case {
        const char* name;
        // Leads from the title's main menu to the screen.
        std::function<void(pid_t, const std::string&)> reach;
    };
    const auto game = [this](pid_t pid, const std::string& window) { Start_Beginner_Game(pid, window); };
    const Case cases[] = {
        {"title", [](pid_t, const std::string&) {}},
        {"level menu",
         [this](pid_t, const std::string& window) {
             ASSERT_TRUE(Press(window, "n", Plain(Level_Menu_Items), Title_Centre));
         }},
        {"slot menu",
         [this](pid_t, const std::string& window) {
             ASSERT_TRUE(Press(window, "r", Slots(false), Title_Centre));
         }},
        {"play screen", game},
        {"in-game menu",
         [&](pid_t pid, const std::string& window) {
             ASSERT_NO_FATAL_FAILURE(game(pid, window));
             ASSERT_TRUE(Press(window, "Escape", In_Game(false), Game_Centre));
         }},
        {"in-game slot menu",
         [&](pid_t pid, const std::string& window) {
             ASSERT_NO_FATAL_FAILURE(game(pid, window));
             ASSERT_TRUE(Press(window, "Escape", In_Game(false), Game_Centre));
             ASSERT_TRUE(Press(window, "s", Slots(true), Game_Centre));
         }},
        {"review",
         [&](pid_t pid, const std::string& window) {
             ASSERT_NO_FATAL_FAILURE(game(pid, window));
             Key(window, "F6", CORNER);
             ASSERT_TRUE(Wait_For_Output(pid, "You have won the game!")) << Output(pid);
             ASSERT_TRUE(Press(window, "r", Review_Menu(), Review_Centre));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A close during play autosaves, which would add Continue to the next case's title.
        fs::remove(home / ".tolvane.autosave.dat");
        const pid_t pid = Start_Title({"--no-sound", "--is-testing"});
        const std::string window = Find_Window(pid);
        ASSERT_FALSE(window.empty());
        ASSERT_TRUE(Wait_For_Menu(window, Plain(Title_Menu), Title_Centre));
        c.reach(pid, window);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(testing::Send_Window_Close(window));
        EXPECT_EQ(Wait(pid, std::chrono::seconds(30)), 0) << Output(pid);
        EXPECT_FALSE(fs::exists(Crash_Log())) << Read_File(Crash_Log()).value_or("");
    }
}

// The whole display, as xdotool reports it.
SurfacePosition Display_Size() {
    std::istringstream in(Capture({"xdotool", "getdisplaygeometry"}));
    SurfacePosition size;
    in >> size.x >> size.y;
    return size;
}

TEST_F(ScreensTest, F11AndAltEnterSwitchToFullscreenAndBackAndTheChoiceIsRemembered) {
    const SurfacePosition desktop = Display_Size();
    ASSERT_GT(desktop.y, 768) << "the display is no larger than the window";
    const SurfacePosition window_size{1024, 768};
    // The title's menu as the player sees it in a window of `size`, letterboxed as the
    // program letterboxes it.
    const auto title_shows = [&](const std::string& window, SurfacePosition size) {
        Letterbox_State state;
        const RectType area = Letterbox(size, state).drawable;
        Set_Screen_Height(area.height);
        const SurfacePosition centre = Title_Centre({area.width, area.height});
        const Expected_Menu menu =
            Expect(Plain(Title_Menu), size, {centre.x + area.left, centre.y + area.top});
        return Wait_Until([&] { return Shows(Shot(window, size), menu); });
    };

    const pid_t pid = Start_Title({"--no-sound"});
    const std::string window = Find_Window(pid);
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(title_shows(window, window_size));
    const struct {
        const char* key;
        bool fullscreen;
    } steps[] = {{"F11", true}, {"F11", false}, {"alt+Return", true}, {"alt+Return", false}, {"F11", true}};
    for (const auto& step : steps) {
        SCOPED_TRACE(std::string(step.key) + (step.fullscreen ? " into fullscreen" : " back to the window"));
        Key(window, step.key, CORNER);
        const SurfacePosition size = step.fullscreen ? desktop : window_size;
        ASSERT_EQ(Wait_For_Size(pid, size), size);
        EXPECT_TRUE(title_shows(window, size)) << "the title was not laid out anew";
        if (step.fullscreen) Save_Shot(window, std::string("fullscreen-") + step.key + ".png");
    }
    // A game started in fullscreen is laid out for the whole height: its menu is there.
    Key(window, "n", CORNER);
    Key(window, "b", CORNER);
    ASSERT_TRUE(Wait_For_Output(pid, BEGINNER)) << Output(pid);
    Key(window, "Escape", CORNER);
    {
        Letterbox_State state;
        const RectType area = Letterbox(desktop, state).drawable;
        Set_Screen_Height(area.height);
        const SurfacePosition centre = Game_Centre({area.width, area.height});
        const Expected_Menu menu =
            Expect(In_Game(false), desktop, {centre.x + area.left, centre.y + area.top});
        EXPECT_TRUE(Wait_Until([&] { return Shows(Shot(window, desktop), menu); }));
        Save_Shot(window, "fullscreen-game.png");
    }
    Key(window, "F10", CORNER);
    EXPECT_EQ(Wait(pid), 0);
    const std::optional<Config> settings = Settings();
    ASSERT_TRUE(settings);
    EXPECT_TRUE(settings->fullscreen) << "the last choice, fullscreen, was not kept";

    // The next start is in fullscreen; --windowed opens a window for one run only, and --safe
    // starts windowed too.
    const struct {
        std::vector<std::string> args;
        SurfacePosition size;
    } starts[] = {{{"--no-sound", "--windowed"}, window_size}, {{"--no-sound"}, desktop}};
    for (const auto& start : starts) {
        const pid_t next = Start_Title(start.args);
        const std::string next_window = Find_Window(next);
        ASSERT_FALSE(next_window.empty());
        EXPECT_EQ(Wait_For_Size(next, start.size), start.size) << start.args.back();
        Key(next_window, "Escape", CORNER);
        EXPECT_EQ(Wait(next), 0);
        ASSERT_TRUE(Settings());
        EXPECT_TRUE(Settings()->fullscreen) << start.args.back() << " changed the stored choice";
    }
    const pid_t safe = Start_Title({"--no-sound", "--safe"});
    ASSERT_FALSE(Find_Window(safe).empty());
    EXPECT_EQ(Wait_For_Size(safe, window_size), window_size);
    EXPECT_EQ(Close(safe), 0);
    EXPECT_FALSE(fs::exists(Crash_Log())) << Read_File(Crash_Log()).value_or("");
}

// The test keys (F6 win, F8 lose, F9 white screen, F10 next season, F7 screenshot) belong to
// test mode: in a player's game they do nothing.
TEST_F(ScreensTest, TestKeysDoNothingInAPlayersGame) {
    const pid_t pid = Start_Title({"--no-sound"});
    const std::string window = Find_Window(pid);
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(Wait_For_Menu(window, Plain(Title_Menu), Title_Centre));
    ASSERT_NO_FATAL_FAILURE(Start_Beginner_Game(pid, window));
    for (const char* key : {"F9", "F6", "F8", "F10", "F7"}) Key(window, key, CORNER);
    // The menu that Escape opens shows once the keys before it have been read.
    ASSERT_TRUE(Press(window, "Escape", In_Game(false), Game_Centre));
    const std::string output = Output(pid);
    for (const char* text : {"CHEAT", "You have won", "You have lost", "Alien season"})
        EXPECT_EQ(output.find(text), std::string::npos) << text << " in\n" << output;
    // The map beside the menu is not white.
    const Picture shown = Shot(window);
    int white = 0;
    for (int y = 0; shown.Valid() && y < 768; ++y) {
        for (int x = 0; x < 200; ++x) white += shown.At(x, y) == Colour{255, 255, 255};
    }
    EXPECT_LT(white, 200 * 768 / 10) << "F9 whitened the screen";
    EXPECT_TRUE(Temporary_Files().empty()) << "F7 saved a screenshot";
    Key(window, "F10", CORNER);
    EXPECT_EQ(Wait(pid), 0);
}

// A game started after leaving the tutorial is an ordinary game: no lesson box, the Save row
// in its menu, and seasons that change.
TEST_F(ScreensTest, LeavingTheTutorialSwitchesItOff) {
    const pid_t pid = Start_Title({"--no-sound", "--is-testing"});
    const std::string window = Find_Window(pid);
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(Wait_For_Menu(window, Plain(Title_Menu), Title_Centre));
    Key(window, "t", CORNER);
    ASSERT_TRUE(Wait_For_Output(pid, TUTORIAL)) << Output(pid);
    ASSERT_TRUE(Wait_Until([&] { return Pixels_Of(Shot(window), LESSON_TEXT) > 20; }))
        << "the tutorial shows no lesson box";
    ASSERT_TRUE(Press(window, "Escape", In_Game(true), Game_Centre));
    ASSERT_TRUE(Press(window, "q", Plain(Title_Menu), Title_Centre));

    ASSERT_NO_FATAL_FAILURE(Start_Beginner_Game(pid, window));
    ASSERT_TRUE(Press(window, "Escape", In_Game(false), Game_Centre)) << "no Save row";
    EXPECT_EQ(Pixels_Of(Shot(window), LESSON_TEXT), 0) << "a lesson box in the Beginner game";
    Save_Shot(window, "after-tutorial.png");
    Key(window, "Escape", CORNER);
    Key(window, "F10", CORNER);
    EXPECT_TRUE(Wait_For_Output(pid, "The Alien season has started.")) << Output(pid);
    ASSERT_TRUE(Press(window, "Escape", In_Game(false), Game_Centre));
    Key(window, "F10", CORNER);
    EXPECT_EQ(Wait(pid), 0);
}

// An Expert save restored from the title, after a Beginner game: the game goes on at Expert,
// and clicks on the map act on the restored network.
TEST_F(ScreensTest, RestoredExpertSavePlaysAtExpertAndTakesClicks) {
    GridPosition destroyed, selected, built;
    {
        Game_Data expert(std::make_shared<Game_Random>(7), MenuCommand::EXPERT);
        std::vector<GridPosition> free;
        for (int y = 3; y < 16 && free.size() < 3; y += 4) {
            for (int x = 3; x < 16 && free.size() < 3; x += 4) {
                bool clear = true;
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx)
                        clear = clear && !expert.net->ground_grid.count({x + dx, y + dy}) &&
                                !expert.net->Get_Pipe({x + dx, y + dy});
                }
                if (clear) free.push_back({x, y});
            }
        }
        ASSERT_EQ(free.size(), 3u) << "no room in the map's corner";
        destroyed = free[0];
        selected = free[1];
        built = free[2];
        expert.net->Add_Finished_Node(std::make_shared<Node>(destroyed));
        expert.net->Add_Finished_Node(std::make_shared<Node>(selected));
        ASSERT_EQ(Save(expert, MenuCommand::SAVE0, "Expert"), std::nullopt);
    }
    const auto centre = [](GridPosition g) { return SurfacePosition{15 * g.x + 7, 15 * g.y + 7}; };

    const pid_t pid = Start_Title({"--no-sound"});
    const std::string window = Find_Window(pid);
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(Wait_For_Menu(window, Plain(Title_Menu), Title_Centre));
    ASSERT_NO_FATAL_FAILURE(Start_Beginner_Game(pid, window));
    ASSERT_TRUE(Press(window, "Escape", In_Game(false), Game_Centre));
    ASSERT_TRUE(Press(window, "q", Plain(Title_Menu_Continuing), Title_Centre));
    ASSERT_TRUE(Press(window, "r", Slots(false), Title_Centre));
    Key(window, "1", CORNER);
    // The Beginner game left waits to be continued: the title asks before replacing it.
    ASSERT_TRUE(Wait_For_Output(pid, "will be replaced by the restored game.")) << Output(pid);
    Key(window, "r", CORNER);
    ASSERT_TRUE(Wait_For_Output(pid, RESTORED)) << Output(pid);
    EXPECT_NE(Output(pid).find("Win the game by upgrading your city to tech level 15."), std::string::npos)
        << Output(pid);

    Key(window, "n", CORNER);
    Click(window, centre(built));
    Key(window, "d", CORNER);
    Click(window, centre(destroyed));
    Click(window, centre(selected));  // Destroy has ended: this click selects
    ASSERT_TRUE(Press(window, "Escape", In_Game(false), Game_Centre));
    ASSERT_TRUE(Press(window, "s", Slots(true), Game_Centre));
    Key(window, "2", CORNER);
    ASSERT_TRUE(Wait_For_Output(pid, SAVED)) << Output(pid);
    ASSERT_TRUE(Press(window, "Escape", In_Game(false), Game_Centre));
    Key(window, "F10", CORNER);
    EXPECT_EQ(Wait(pid), 0);

    const Game_Data current(std::make_shared<Game_Random>(1), MenuCommand::BEGINNER);
    const Load_Result saved = Load(current, MenuCommand::SAVE1);
    ASSERT_TRUE(saved.data) << saved.error.value_or("");
    const Network& net = *saved.data->net;
    EXPECT_EQ(saved.data->challenge, MenuCommand::EXPERT);
    EXPECT_TRUE(net.ground_grid.count(built)) << "the click built no node";
    EXPECT_FALSE(net.ground_grid.count(destroyed)) << "the click destroyed nothing";
    ASSERT_TRUE(net.ground_grid.count(selected));
    EXPECT_TRUE(std::any_of(net.popups.begin(), net.popups.end(), [&](const auto& b) {
        return b == net.ground_grid.at(selected);
    })) << "the selected node shows no popup";
}

TEST_F(ScreensTest, KeyHelpOpensOnF1AndQuestionMarkClosesOnAnyKeyOrClickAndPausesTheGame) {
    const pid_t pid = Start_Title({"--no-sound"});
    const std::string window = Find_Window(pid);
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(Wait_For_Menu(window, Plain(Title_Menu), Title_Centre));
    ASSERT_NO_FATAL_FAILURE(Start_Beginner_Game(pid, window));

    // The help as the game draws it, centred on the 768-pixel map; its top band tells it apart.
    Set_Screen_Height(768);
    const SurfaceType help = Make_Key_Help("Keys and buttons", Game_Key_Rows(), 768);
    const RectType box{(768 - help.width()) / 2, (768 - help.height()) / 2, help.width(), help.height()};
    const auto shows_help = [&] {
        const Picture picture = Shot(window);
        if (!picture.Valid()) return false;
        int matching = 0, all = 0;
        for (int y = box.top; y < box.top + std::min(box.height, 60); ++y) {
            for (int x = box.left; x < box.right(); ++x) {
                ++all;
                matching += Close_To(picture.At(x, y), Pixel(help, x - box.left, y - box.top));
            }
        }
        return matching >= all * 9 / 10;
    };
    const auto saved_day = [&](int slot) {
        std::smatch day;
        const std::string label = Read_File(Slot_File(slot - 1)).value_or("").substr(0, 60);
        return std::regex_search(label, day, std::regex(R"(^Day (\d+) )")) ? std::stoi(day[1]) : -1;
    };
    const auto save_in = [&](int slot) {
        ASSERT_TRUE(Press(window, "Escape", In_Game(false), Game_Centre));
        ASSERT_TRUE(Press(window, "s", Slots(true), Game_Centre));
        Key(window, std::to_string(slot), CORNER);
        ASSERT_TRUE(Wait_For_Output(pid, SAVED, std::chrono::seconds(90), slot)) << Output(pid);
    };

    ASSERT_NO_FATAL_FAILURE(save_in(1));
    Key(window, "F1", CORNER);
    ASSERT_TRUE(Wait_Until(shows_help)) << "F1 showed no key help";
    Save_Shot(window, "key-help.png");
    // Six seconds behind the help: a running game would move on by several days.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(6);
    Wait_Until([&] { return std::chrono::steady_clock::now() >= until; });
    // Only a key or a click closes the help, and nothing opens it again: a picture of it taken
    // now, however many tries a loaded machine needs to take one, shows that it stayed.
    EXPECT_TRUE(Wait_Until(shows_help)) << "the help closed by itself";
    // Escape only closes the help: the menu it would open stays shut.
    Key(window, "Escape", CORNER);
    ASSERT_TRUE(Wait_Until([&] { return !shows_help(); })) << "a key left the help open";
    {
        const SurfacePosition size{1024, 768};
        EXPECT_FALSE(Shows(Shot(window), Expect(In_Game(false), size, Game_Centre(size))));
    }
    ASSERT_NO_FATAL_FAILURE(save_in(2));
    const int before = saved_day(1), after = saved_day(2);
    ASSERT_GE(before, 0);
    EXPECT_LE(after - before, 2) << "the game ran on behind the help";

    // "?" opens it too, and a click on the map closes it without acting there.
    Key(window, "question", CORNER);
    ASSERT_TRUE(Wait_Until(shows_help)) << "? showed no key help";
    Click(window, {380, 380});
    ASSERT_TRUE(Wait_Until([&] { return !shows_help(); })) << "a click left the help open";

    ASSERT_TRUE(Press(window, "Escape", In_Game(false), Game_Centre));
    Key(window, "F10", CORNER);
    EXPECT_EQ(Wait(pid), 0);
    EXPECT_FALSE(fs::exists(Crash_Log())) << Read_File(Crash_Log()).value_or("");
}

// The key help of a menu screen as the program draws it, centred on `area`, and whether a
// picture shows its top band there.
struct Expected_Help {
    SurfaceType panel;
    RectType box;
};

Expected_Help Menu_Help(const std::vector<MenuItem>& items, RectType area, const std::string& foot) {
    Set_Screen_Height(768);
    SurfaceType panel = Make_Key_Help(MENU_KEY_HELP_TITLE, Menu_Screen_Key_Rows(items), area.height, foot);
    const RectType box{area.left + (area.width - panel.width()) / 2,
                       area.top + (area.height - panel.height()) / 2, panel.width(), panel.height()};
    return {std::move(panel), box};
}

bool Shows_Help(const Picture& picture, const Expected_Help& help) {
    if (!picture.Valid()) return false;
    int matching = 0, all = 0;
    for (int y = help.box.top; y < help.box.top + std::min(help.box.height, 60); ++y) {
        for (int x = help.box.left; x < help.box.right(); ++x) {
            ++all;
            matching += Close_To(picture.At(x, y), Pixel(help.panel, x - help.box.left, y - help.box.top));
        }
    }
    return all > 0 && matching >= all * 9 / 10;
}

// A walk through the tutorial planned on the seeded map, headless: for each lesson, the keys
// and clicks that finish it as its text asks. Each is tried on the driver, so the plan fits
// the map and reaches the attack's "running" lesson.
struct Tutorial_Click {
    // "n", "p", "u" or "d" to choose that command first, "select" for a plain click with no
    // command or selection left, "" for a click in the command already chosen.
    std::string key;
    GridPosition square;
};

struct Tutorial_Plan {
    // In order: the lesson the window must show, then what finishes it.
    std::vector<std::pair<std::string, std::vector<Tutorial_Click>>> lessons;
    // At "running": the steam makers destroyed, so that the City's steam runs short.
    std::vector<Tutorial_Click> cut_supply;
};

constexpr std::uint32_t TUTORIAL_SEED = 3;

std::string Current_Lesson() { return tutor::Memory().current_msg_name.value_or(""); }

Tutorial_Plan Plan_Tutorial(const fs::path& scratch) {
    Driver_Options options;
    options.level = MenuCommand::TUTORIAL;
    options.mode = PlayMode::RECORD;
    options.record_file = (scratch / "tutorial-plan.rec").string();
    options.seed = TUTORIAL_SEED;
    options.test_mode = true;
    Driver d(options);
    Network& net = *d.Game().net;
    const auto at = [&](GridPosition g) {
        auto it = net.ground_grid.find(g);
        return it == net.ground_grid.end() ? nullptr : it->second;
    };
    const auto open_ground = [&](GridPosition near) {
        GridPosition best = near;
        int best_d = 1 << 30;
        for (int x = 1; x < 49; ++x) {
            for (int y = 1; y < 49; ++y) {
                if (at({x, y}) || net.Get_Pipe({x, y})) continue;
                const int dist = std::abs(x - near.x) + std::abs(y - near.y);
                if (dist < best_d) best_d = dist, best = {x, y};
            }
        }
        return best;
    };
    const auto on_a_pipe = [&] {
        for (const auto& p : net.pipe_list) {
            const GridPosition mid{(p->n1->pos.x + p->n2->pos.x) / 2, (p->n1->pos.y + p->n2->pos.y) / 2};
            if (!at(mid) && net.Get_Pipe(mid)) return mid;
        }
        throw std::runtime_error("no pipe square to click");
    };
    GridPosition first_maker{}, new_maker{}, junction{};
    for (const auto& n : net.node_list) {
        if (n->tutor_special) first_maker = n->pos;
    }
    const GridPosition city = net.hub->pos;

    Tutorial_Plan plan;
    MenuCommand mode = MenuCommand::NEUTRAL;
    const auto act = [&](std::vector<Tutorial_Click>& clicks, const std::string& key, GridPosition g) {
        if (key == "select") mode = MenuCommand::NEUTRAL;
        if (key == "n") mode = MenuCommand::BUILD_NODE;
        if (key == "p") mode = MenuCommand::BUILD_PIPE;
        if (key == "u") mode = MenuCommand::UPGRADE;
        if (key == "d") mode = MenuCommand::DESTROY;
        d.Click(mode, g);
        clicks.push_back({key, g});
    };
    // Up to two hundred game days for a lesson's building to finish.
    const auto next_lesson = [&](const std::string& from) {
        for (long f = 0; f < 200L * FRAME_RATE && Current_Lesson() == from; ++f) d.Frame();
        if (Current_Lesson() == from) throw std::runtime_error("the plan stays at lesson " + from);
    };
    while (Current_Lesson() != "running") {
        const std::string lesson = Current_Lesson();
        std::vector<Tutorial_Click> clicks;
        if (lesson == "welcome") {
            act(clicks, "select", city);
        } else if (lesson == "citysel") {
            act(clicks, "select", first_maker);
        } else if (lesson == "steamsel") {
            const Well* nearest = nullptr;
            for (const auto& w : net.well_list) {
                if (at(w->pos) != w) continue;
                if (!nearest || w->Manhattan_Distance_From(*net.hub) < nearest->Manhattan_Distance_From(*net.hub))
                    nearest = w.get();
            }
            if (!nearest) throw std::runtime_error("no free well");
            new_maker = nearest->pos;
            act(clicks, "n", new_maker);
        } else if (lesson == "newsteam") {
            act(clicks, "p", city);
            act(clicks, "", new_maker);
        } else if (lesson == "nodesready") {
            act(clicks, "u", city);
        } else if (lesson == "upgraderunning") {
            junction = open_ground({(first_maker.x + new_maker.x + city.x) / 3,
                                    (first_maker.y + new_maker.y + city.y) / 3});
            act(clicks, "n", junction);
        } else if (lesson == "makinglinks") {
            for (GridPosition end : {city, first_maker, new_maker}) {
                act(clicks, "p", junction);
                act(clicks, "", end);
            }
        } else if (lesson == "networkbasics" || lesson == "networkbasics3") {
            act(clicks, "select", on_a_pipe());
        } else if (lesson == "networkbasics2") {
            act(clicks, "select", junction);
        } else if (lesson == "networkbasics4") {
            act(clicks, "select", city);
        } else if (lesson == "attack") {
            act(clicks, "select", open_ground({2, 2}));
        } else if (lesson != "building") {
            throw std::runtime_error("the plan has no step for lesson " + lesson);
        }
        plan.lessons.emplace_back(lesson, clicks);
        next_lesson(lesson);
    }
    // The supply cut: within its bound the City's pressure falls into danger and the
    // countdown starts.
    act(plan.cut_supply, "d", first_maker);
    act(plan.cut_supply, "d", new_maker);
    for (long f = 0; f < 200L * FRAME_RATE && !d.Game().game_ends_at; ++f) d.Frame();
    if (!d.Game().game_ends_at) throw std::runtime_error("the cut supply starts no countdown");
    return plan;
}

// The tutorial played through in the window, its supply cut so that the countdown runs when
// the quake season ends it: "You Survived" shows, the countdown and its warning colours go,
// and the menu stays open whatever the player does but leave.
TEST_F(ScreensTest, TheTutorialsEndShowsYouSurvivedWithNoWarningAndKeepsItsMenuOpen) {
    const Tutorial_Plan plan = Plan_Tutorial(home.path());
    Set_Screen_Height(768);
    const SurfaceType header = Scale_Image(Load_Image(Images::headersm));
    const Game_Layout layout = Compute_Layout(1024, 768, header.width(), header.height());
    const RectType panel = layout.global_stats_rect;

    auto env = Env();
    env.push_back({"TOLVANE_TEST_SEED", std::to_string(TUTORIAL_SEED)});
    const pid_t pid = Spawn({PROGRAM.string(), "--no-sound", "--is-testing", "--record",
                             (home / "tutorial.rec").string(), "--challenge", "tutorial"},
                            env, home / "terminal.txt", home.path());
    const std::string window = Find_Window(pid);
    ASSERT_FALSE(window.empty());

    // The lesson boxes as the program draws them at 768 lines, at the top left of the map.
    std::map<std::string, SurfaceType> boxes;
    for (const Lesson& lesson : tutor::Script())
        boxes[lesson.name] = Make_Box(lesson.title, lesson.text, 768 * 40 / 100).image;
    // Whether the picture shows `lesson`'s box, down to row `floor` (where a menu may begin).
    const auto shows_lesson = [&](const Picture& picture, const std::string& lesson, int floor = 768) {
        const SurfaceType& box = boxes.at(lesson);
        if (!picture.Valid()) return false;
        int matching = 0, all = 0;
        for (int y = 0; y < box.height() && 30 + y < std::min(floor, 768); ++y) {
            for (int x = 0; x < box.width(); ++x) {
                ++all;
                matching += Close_To(picture.At(30 + x, 30 + y), Pixel(box, x, y));
            }
        }
        return all > 0 && matching >= all * 95 / 100;
    };
    // Text in the warning's red (bright or dark phase) in the City panel: its Supply:Demand
    // line. The meters are filled without the shaded edges of drawn text.
    const auto red_text_pixels = [&](const Picture& picture) {
        int n = 0;
        for (int y = panel.top; picture.Valid() && y < panel.bottom(); ++y) {
            for (int x = panel.left; x < panel.right(); ++x) {
                const Colour c = picture.At(x, y);
                n += c.g == 0 && c.b == 0 && c.r >= 40 && c.r < 255;
            }
        }
        return n;
    };
    const SurfacePosition side{900, 20};  // over the side panel's picture, away from the map
    const auto perform = [&](const Tutorial_Click& click) {
        // A right click leaves no selection that a command key would act on at once.
        if (!click.key.empty()) {
            Capture({"xdotool", "mousemove", "--window", window, "380", "380", "click", "3"});
            if (click.key != "select") Key(window, click.key, side);
        }
        Click(window, {15 * click.square.x + 7, 15 * click.square.y + 7});
    };

    for (std::size_t i = 0; i < plan.lessons.size(); ++i) {
        const auto& [lesson, clicks] = plan.lessons[i];
        SCOPED_TRACE("lesson " + lesson);
        ASSERT_TRUE(Wait_Until([&] { return shows_lesson(Shot(window), lesson); }))
            << "the window does not show the lesson";
        for (const Tutorial_Click& click : clicks) perform(click);
        Capture({"xdotool", "mousemove", "--window", window, std::to_string(side.x), std::to_string(side.y)});
        // Building takes game days: Tab held fast forwards until the next lesson shows.
        if (clicks.empty() || lesson == "makinglinks") {
            const std::string next = i + 1 < plan.lessons.size() ? plan.lessons[i + 1].first : "running";
            Capture({"xdotool", "keydown", "Tab"});
            const bool shown =
                Wait_Until([&] { return shows_lesson(Shot(window), next); }, std::chrono::seconds(300));
            Capture({"xdotool", "keyup", "Tab"});
            ASSERT_TRUE(shown) << "the building did not finish";
        }
    }
    ASSERT_TRUE(Wait_Until([&] { return shows_lesson(Shot(window), "running"); }));
    for (const Tutorial_Click& click : plan.cut_supply) perform(click);
    ASSERT_TRUE(Wait_For_Output(pid, "Danger! The City needs more steam!")) << Output(pid);
    ASSERT_TRUE(Wait_For_Output(pid, "Game will end on Day")) << Output(pid);
    // The warning shows in the City panel while the countdown runs.
    ASSERT_TRUE(Wait_Until([&] { return red_text_pixels(Shot(window)) > 20; }))
        << "the countdown shows no warning colour";
    // The aliens come, and F10 brings the quake season that ends the tutorial.
    ASSERT_TRUE(Wait_For_Output(pid, "The Alien season has started.")) << Output(pid);
    Key(window, "F10", side);
    ASSERT_TRUE(Wait_For_Output(pid, "The Quake season has started.")) << Output(pid);

    const Expected_Menu menu = Expect(In_Game(true), {1024, 768}, Game_Centre({1024, 768}));
    const auto at_the_end = [&](const Picture& shown) {
        return Shows(shown, menu) && shows_lesson(shown, "ended", menu.box.top);
    };
    ASSERT_TRUE(Wait_Until([&] { return at_the_end(Shot(window)); }))
        << "no \"You Survived\" with the menu open";
    Save_Shot(window, "tutorial-end.png");
    EXPECT_EQ(red_text_pixels(Shot(window)), 0) << "a warning colour in the City panel";
    EXPECT_EQ(Output(pid).find("The City ran out of steam."), std::string::npos) << Output(pid);

    // Escape ("Return to Game") and a click on Return to Game leave the menu open; F1's help
    // shows that the keys before it were read.
    const Expected_Help help = Menu_Help(Toggle_Sound_Menu(In_Game_Menu_Items(true)).options,
                                         {0, 0, 768, 768}, KEY_HELP_FOOT_PAUSED);
    const auto help_read = [&] {
        Key(window, "F1", CORNER);
        const bool seen = Wait_Until([&] { return Shows_Help(Shot(window), help); });
        Key(window, "space", CORNER);
        return seen && Wait_Until([&] {
                   const Picture shown = Shot(window);
                   return at_the_end(shown) && !Shows_Help(shown, help);
               });
    };
    Key(window, "Escape", CORNER);
    EXPECT_TRUE(help_read()) << "Escape closed the menu";
    // Return to Game's button, where the program puts it.
    std::optional<RectType> back;
    {
        const std::unique_ptr<Menu> drawn = In_Game(true)();
        SurfaceType surface = SurfaceType::Create_Opaque(1024, 768);
        drawn->Draw(surface, Game_Centre({1024, 768}));
        for (const ControlRectType& button : drawn->control_rects) {
            if (button.command == MenuCommand::HIDE)
                back = RectType{button.rect.left + drawn->bbox.left, button.rect.top + drawn->bbox.top,
                                button.rect.width, button.rect.height};
        }
    }
    Click(window, back->center());
    Capture({"xdotool", "mousemove", "--window", window, "5", "5"});
    EXPECT_TRUE(help_read()) << "Return to Game closed the menu";
    EXPECT_EQ(red_text_pixels(Shot(window)), 0) << "a warning colour in the City panel";

    // Exit Game leaves; a recording run that the player ends says so with status 1.
    Key(window, "F10", CORNER);
    EXPECT_EQ(Wait(pid), 1);
}

// F1 shows the keys of every screen: the title's menu, a finished game's end menu (which
// offers Restore Game, and comes back when that is cancelled) and the review. Any key or
// click only closes the help.
TEST_F(ScreensTest, KeyHelpShowsOnTheTitleTheEndMenuAndTheReview) {
    const pid_t pid = Start_Title({"--no-sound", "--is-testing"});
    const std::string window = Find_Window(pid);
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(Wait_For_Menu(window, Plain(Title_Menu), Title_Centre));
    const RectType screen{0, 0, 1024, 768}, map{0, 0, 768, 768};

    const Toggle_Sound_Menu title(Title_Menu());
    const Expected_Help title_help = Menu_Help(title.options, screen, KEY_HELP_FOOT);
    Key(window, "F1", CORNER);
    ASSERT_TRUE(Wait_Until([&] { return Shows_Help(Shot(window), title_help); }))
        << "F1 showed no help on the title";
    Save_Shot(window, "key-help-title.png");
    // N only closes the help: the title's menu is back, not the level menu.
    Key(window, "n", CORNER);
    ASSERT_TRUE(Wait_For_Menu(window, Plain(Title_Menu), Title_Centre));
    EXPECT_FALSE(Shows_Help(Shot(window), title_help));
    Key(window, "question", CORNER);
    ASSERT_TRUE(Wait_Until([&] { return Shows_Help(Shot(window), title_help); }))
        << "? showed no help on the title";
    Click(window, {100, 700});
    ASSERT_TRUE(Wait_For_Menu(window, Plain(Title_Menu), Title_Centre));

    ASSERT_NO_FATAL_FAILURE(Start_Beginner_Game(pid, window));
    Key(window, "F6", CORNER);
    ASSERT_TRUE(Wait_For_Output(pid, "You have won the game!")) << Output(pid);
    const Menu_Maker end = [] { return std::make_unique<Menu>(End_Menu_Items()); };
    ASSERT_TRUE(Wait_For_Menu(window, end, Game_Centre));
    const Expected_Help end_help = Menu_Help(End_Menu_Items(), map, KEY_HELP_FOOT_PAUSED);
    Key(window, "F1", CORNER);
    ASSERT_TRUE(Wait_Until([&] { return Shows_Help(Shot(window), end_help); }))
        << "F1 showed no help at the end";
    Save_Shot(window, "key-help-end.png");
    Key(window, "Escape", CORNER);
    ASSERT_TRUE(Wait_For_Menu(window, end, Game_Centre));
    // Restore Game, cancelled, leads back to the end menu of the game that is over.
    ASSERT_TRUE(Press(window, "l", Slots(false), Game_Centre));
    ASSERT_TRUE(Press(window, "Escape", end, Game_Centre));

    ASSERT_TRUE(Press(window, "r", Review_Menu(), Review_Centre));
    const Expected_Help review_help = Menu_Help(Review_Menu()()->options, screen, KEY_HELP_FOOT);
    Key(window, "F1", CORNER);
    ASSERT_TRUE(Wait_Until([&] { return Shows_Help(Shot(window), review_help); }))
        << "F1 showed no help in the review";
    Save_Shot(window, "key-help-review.png");
    // Escape closes the help, and only the help: the review stays.
    Key(window, "Escape", CORNER);
    ASSERT_TRUE(Wait_For_Menu(window, Review_Menu(), Review_Centre));
    EXPECT_FALSE(Shows_Help(Shot(window), review_help));
    ASSERT_TRUE(Press(window, "Escape", Plain(Title_Menu), Title_Centre));
    Key(window, "Escape", CORNER);
    EXPECT_EQ(Wait(pid), 0);
    EXPECT_FALSE(fs::exists(Crash_Log())) << Read_File(Crash_Log()).value_or("");
}

// The history of past games, played through from the title: a game with a save in the
// middle, the save restored from the title and played on, both found in Past Games, the
// restored one watched and taken over, and the first map played again. Every kept recording
// plays back, the map played again is the first game's, and the game taken over starts from
// exactly the recorded game at the frame taken.
TEST_F(ScreensTest, EveryGameIsKeptToWatchTakeOverAndPlayAgain) {
    const fs::path folder = home / "data" / "tolvane" / "games";
    const pid_t pid = Start_Title({"--no-sound"});
    const std::string window = Find_Window(pid);
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(Wait_For_Menu(window, Plain(Title_Menu), Title_Centre));

    // The games kept so far, once each has been finished with its end.
    const auto wait_for_kept = [&](std::size_t count) {
        std::vector<Kept_Game> games;
        const bool done = Wait_Until([&] {
            games = List_Kept_Games(folder.string());
            return games.size() == count && std::all_of(games.begin(), games.end(), [](const Kept_Game& g) {
                       return Read_Recording_End(g.file).has_value();
                   });
        });
        EXPECT_TRUE(done) << games.size() << " games kept, not " << count << ": " << Output(pid);
        return games;
    };
    // The Past Games screen as the program shows it, with the choice moved `down` rows.
    const auto past_games = [&](int down) -> Menu_Maker {
        return [&folder, down] {
            std::vector<Past_Game_Row> rows;
            for (const Kept_Game& g : List_Kept_Games(folder.string())) rows.push_back(Past_Game_Row_Of(g));
            Past_Games past(rows, Past_Games_Rows_That_Fit(Title_Menu_Room(1024, 768).height));
            for (int i = 0; i < down; ++i) past.Command(MenuCommand::ROW_DOWN);
            return past.Make_Menu();
        };
    };
    // Lets a game run for a while at ten times its pace.
    const auto play_fast = [&](std::chrono::seconds how_long) {
        Key(window, "f", CORNER);
        std::this_thread::sleep_for(how_long);
    };

    // A game with a save in the middle, left unfinished.
    ASSERT_NO_FATAL_FAILURE(Start_Beginner_Game(pid, window));
    play_fast(std::chrono::seconds(3));
    ASSERT_TRUE(Press(window, "Escape", In_Game(false), Game_Centre));
    ASSERT_TRUE(Press(window, "s", Slots(true), Game_Centre));
    Key(window, "1", CORNER);
    ASSERT_TRUE(Wait_For_Output(pid, SAVED)) << Output(pid);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    ASSERT_TRUE(Press(window, "Escape", In_Game(false), Game_Centre));
    ASSERT_TRUE(Press(window, "q", Plain(Title_Menu_Continuing), Title_Centre));
    wait_for_kept(1);

    // The save restored from the title and played on.
    ASSERT_TRUE(Press(window, "r", Slots(false), Title_Centre));
    Key(window, "1", CORNER);
    // The unfinished first game would be replaced: the title asks first.
    ASSERT_TRUE(Wait_For_Output(pid, "will be replaced by the restored game.")) << Output(pid);
    Key(window, "r", CORNER);
    ASSERT_TRUE(Wait_For_Output(pid, RESTORED)) << Output(pid);
    play_fast(std::chrono::seconds(3));
    ASSERT_TRUE(Press(window, "Escape", In_Game(false), Game_Centre));
    ASSERT_TRUE(Press(window, "q", Plain(Title_Menu_Continuing), Title_Centre));
    const std::vector<Kept_Game> two = wait_for_kept(2);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].origin, "Restored game");
    EXPECT_EQ(two[1].origin, "");

    // Both are listed; the newest, the restored game, is chosen and watched.
    ASSERT_TRUE(Press(window, "g", past_games(0), Past_Games_Centre));
    Save_Shot(window, "past-games.png");
    Key(window, "w", CORNER);
    // The viewer reports where it stands after each of its keys: Space until it answers.
    static const std::regex report(R"(Watching: frame (\d+) of (\d+), day \d+, ([A-Za-z0-9 /]+))");
    const auto reports = [&] {
        const std::string out = Output(pid);
        std::vector<std::smatch> found;
        for (std::sregex_iterator it(out.begin(), out.end(), report), end; it != end; ++it) found.push_back(*it);
        return found.size();
    };
    bool answered = false;
    for (int i = 0; i < 20 && !answered; ++i) {
        Key(window, "space", CORNER);
        answered = Wait_Until([&] { return reports() > 0; }, std::chrono::seconds(5));
    }
    ASSERT_TRUE(answered) << Output(pid);
    const auto last_pace = [&] {
        const std::string out = Output(pid);
        std::string pace;
        for (std::sregex_iterator it(out.begin(), out.end(), report), end; it != end; ++it) pace = (*it)[3];
        return pace;
    };
    if (last_pace() != "Paused") {
        const std::size_t before = reports();
        Key(window, "space", CORNER);
        ASSERT_TRUE(Wait_Until([&] { return reports() > before; })) << Output(pid);
    }
    ASSERT_EQ(last_pace(), "Paused") << Output(pid);
    {
        const std::size_t before = reports();
        Key(window, "Right", CORNER);
        ASSERT_TRUE(Wait_Until([&] { return reports() > before; })) << Output(pid);
    }
    // The restored game, left unfinished, is the one Continue brings back: taking over asks
    // first, naming it, and Escape keeps it.
    static const std::string TAKE_OVER_QUESTION = "will be replaced by the game taken over.";
    Key(window, "t", CORNER);
    ASSERT_TRUE(Wait_For_Output(pid, TAKE_OVER_QUESTION)) << Output(pid);
    Key(window, "Escape", CORNER);
    Key(window, "t", CORNER);
    ASSERT_TRUE(Wait_For_Output(pid, TAKE_OVER_QUESTION, std::chrono::seconds(90), 2)) << Output(pid);
    EXPECT_EQ(Output(pid).find("Taken over at frame"), std::string::npos) << "Escape did not keep the game";
    Key(window, "t", CORNER);
    ASSERT_TRUE(Wait_For_Output(pid, "Taken over at frame")) << Output(pid);
    std::smatch taken;
    const std::string out = Output(pid);
    ASSERT_TRUE(std::regex_search(out, taken, std::regex(R"(Taken over at frame (\d+))")));
    const long taken_frame = std::stol(taken[1]);
    EXPECT_GT(taken_frame, 0);
    // The game taken over waits for Space, then plays on until it is left.
    play_fast(std::chrono::seconds(1));
    Key(window, "space", CORNER);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ASSERT_TRUE(Press(window, "Escape", In_Game(false), Game_Centre));
    Key(window, "q", CORNER);
    const std::vector<Kept_Game> three = wait_for_kept(3);
    ASSERT_EQ(three.size(), 3u);
    // The game taken over came in at the top; the restored game stays chosen.
    ASSERT_TRUE(Wait_For_Menu(window, past_games(1), Past_Games_Centre));

    // The first game, the oldest, is chosen and its map played again.
    ASSERT_TRUE(Press(window, "Down", past_games(2), Past_Games_Centre));
    Key(window, "a", CORNER);
    ASSERT_TRUE(Wait_For_Output(pid, "will be replaced by the new game.")) << Output(pid);
    Key(window, "n", CORNER);
    ASSERT_TRUE(Wait_For_Output(pid, BEGINNER, std::chrono::seconds(90), 2)) << Output(pid);
    ASSERT_TRUE(Press(window, "Escape", In_Game(false), Game_Centre));
    ASSERT_TRUE(Press(window, "q", Plain(Title_Menu_Continuing), Title_Centre));
    const std::vector<Kept_Game> games = wait_for_kept(4);
    Key(window, "Escape", CORNER);
    EXPECT_EQ(Wait(pid), 0);
    EXPECT_FALSE(fs::exists(Crash_Log())) << Read_File(Crash_Log()).value_or("");
    ASSERT_EQ(games.size(), 4u);

    // Newest first: played again, taken over, restored, first.
    const Kept_Game &again = games[0], &over = games[1], &restored = games[2], &first = games[3];
    EXPECT_EQ(again.origin, "");
    EXPECT_TRUE(over.origin.starts_with("Taken over")) << over.origin;
    EXPECT_EQ(restored.origin, "Restored game");
    EXPECT_EQ(first.origin, "");
    for (const Kept_Game& g : games) {
        EXPECT_EQ(g.level, MenuCommand::BEGINNER) << g.file;
        EXPECT_EQ(g.outcome, Kept_Outcome::UNFINISHED) << g.file;
    }
    ASSERT_TRUE(first.map_seed);
    EXPECT_EQ(again.map_seed, first.map_seed);

    // Every kept recording plays back without a mismatch.
    const fs::path replay = PROGRAM.parent_path() / "tolvane-replay";
    for (const Kept_Game& g : games) {
        const fs::path output = home / "replay.txt";
        EXPECT_EQ(Wait(Spawn({replay.string(), g.file}, {}, output), std::chrono::seconds(300)), 0)
            << g.file << ": " << Read_File(output).value_or("");
    }

    // The game taken over starts from the recorded game at the frame taken: their snapshots
    // agree in every value (both on a recording source, without the run's system notes).
    const Recording_Seek seek = Seek_Recording(restored.file, taken_frame);
    EXPECT_EQ(seek.frame, taken_frame);
    Play_and_Record taken_over;
    taken_over.begin_read(over.file);
    ASSERT_FALSE(taken_over.Header().state.empty());
    std::unique_ptr<Game_Data> start = Decode_Snapshot(taken_over.Header().state);
    start->net->demo = std::make_shared<Play_and_Record>();
    start->sysinfo.clear();
    Game_Data& recorded = seek.driver->Game();
    recorded.sysinfo.clear();
    const std::vector<std::uint8_t> want = Encode_Snapshot(recorded), got = Encode_Snapshot(*start);
    EXPECT_EQ(got.size(), want.size());
    EXPECT_TRUE(got == want) << "the snapshots first differ at byte "
                             << std::mismatch(got.begin(), got.end(), want.begin(), want.end()).first - got.begin();
}

// A history that cannot be written (its folder's place is taken by a file) says once that
// the game is not being kept, and the game goes on.
TEST_F(ScreensTest, AGameThatCannotBeKeptSaysSoOnceAndGoesOn) {
    testing::Write_File(home / "blocked", "a file where the folder should be");
    auto env = Env();
    for (auto& [name, value] : env)
        if (name == "XDG_DATA_HOME") value = (home / "blocked").string();
    const pid_t pid = Spawn({PROGRAM.string(), "--no-sound"}, env, home / "terminal.txt", home.path());
    const std::string window = Find_Window(pid);
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(Wait_For_Menu(window, Plain(Title_Menu), Title_Centre));
    ASSERT_NO_FATAL_FAILURE(Start_Beginner_Game(pid, window));
    ASSERT_TRUE(Wait_For_Output(pid, std::string(KEPT_FAILURE))) << Output(pid);
    // The game runs on: it can be saved, and the failure is not said again.
    ASSERT_TRUE(Press(window, "Escape", In_Game(false), Game_Centre));
    ASSERT_TRUE(Press(window, "s", Slots(true), Game_Centre));
    Key(window, "1", CORNER);
    ASSERT_TRUE(Wait_For_Output(pid, SAVED)) << Output(pid);
    EXPECT_EQ(Occurrences(Output(pid), std::string(KEPT_FAILURE)), 1) << Output(pid);
    ASSERT_TRUE(Press(window, "Escape", In_Game(false), Game_Centre));
    Key(window, "F10", CORNER);
    EXPECT_EQ(Wait(pid), 0);
    EXPECT_FALSE(fs::exists(Crash_Log())) << Read_File(Crash_Log()).value_or("");
}

}  // namespace
}  // namespace tolvane
