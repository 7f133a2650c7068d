// The program driven from its title screen as a player would: menus, games started and left,
// saves and restores, the review of a won game and the tutorial, in the real window.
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
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "app/main_menu.h"
#include "app/program_support.h"
#include "base/primitives.h"
#include "canvas/menu.h"
#include "canvas/resource.h"
#include "canvas/screen_height.h"
#include "canvas/surface.h"
#include "play/game.h"
#include "play/key_help.h"
#include "play/save_menu.h"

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
    ASSERT_TRUE(Wait_For_Menu(window, Plain(Main_Menu_Items), Title_Centre));
    Save_Shot(window, "title.png");

    for (int game = 1; game <= 2; ++game) {
        SCOPED_TRACE("game " + std::to_string(game));
        ASSERT_NO_FATAL_FAILURE(Start_Beginner_Game(pid, window, game));
        ASSERT_TRUE(Press(window, "Escape", In_Game(false), Game_Centre));
        ASSERT_TRUE(Press(window, "q", Plain(Main_Menu_Items), Title_Centre));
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
    ASSERT_TRUE(Wait_For_Menu(window, Plain(Main_Menu_Items), Title_Centre));
    ASSERT_TRUE(Press(window, "r", Slots(false), Title_Centre));
    Save_Shot(window, "restore-no-saves.png");
    // An unused slot cannot be chosen: the slot menu stays until it is cancelled.
    Key(window, "1", CORNER);
    ASSERT_TRUE(Wait_For_Menu(window, Slots(false), Title_Centre));
    ASSERT_TRUE(Press(window, "Escape", Plain(Main_Menu_Items), Title_Centre));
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
    ASSERT_TRUE(Wait_For_Menu(window, Plain(Main_Menu_Items), Title_Centre));
    const SurfacePosition size{1280, 960};
    Resize(pid, size.x, size.y);
    ASSERT_EQ(Wait_For_Size(pid, size), size);
    ASSERT_TRUE(Wait_For_Menu(window, Plain(Main_Menu_Items), Title_Centre, size));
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
    ASSERT_TRUE(Wait_For_Menu(window, Plain(Main_Menu_Items), Title_Centre));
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
        ASSERT_LT(old.left, slots.box.left) << "the in-game menu is no longer the wider";
        const RectType left_side{old.left, old.top, slots.box.left - old.left, old.height};
        EXPECT_LT(Share_Like(Shot(window), in_game, left_side), 0.5);
    }
    Key(window, "3", CORNER);
    ASSERT_TRUE(Wait_For_Output(pid, SAVED)) << Output(pid);
    const std::string label = Read_File(Slot_File(2)).value_or("").substr(0, 60);
    EXPECT_TRUE(std::regex_search(
        label, std::regex(R"(^Day \d+ - Quiet season - \w{3} \w{3} [ \d]\d \d\d:\d\d:\d\d \d{4})")))
        << label;

    // The slot menu for restoring now offers slot 3.
    ASSERT_TRUE(Press(window, "Escape", In_Game(false), Game_Centre));
    ASSERT_TRUE(Press(window, "r", Slots(false), Game_Centre));
    Key(window, "3", CORNER);
    ASSERT_TRUE(Wait_For_Output(pid, RESTORED)) << Output(pid);

    ASSERT_TRUE(Press(window, "Escape", In_Game(false), Game_Centre));
    ASSERT_TRUE(Press(window, "q", Plain(Main_Menu_Items), Title_Centre));
    ASSERT_TRUE(Press(window, "r", Slots(false), Title_Centre));
    Save_Shot(window, "restore-menu.png");
    Key(window, "3", CORNER);
    ASSERT_TRUE(Wait_For_Output(pid, RESTORED, std::chrono::seconds(90), 2)) << Output(pid);

    ASSERT_TRUE(Press(window, "Escape", In_Game(false), Game_Centre));
    Key(window, "F10", CORNER);
    EXPECT_EQ(Wait(pid), 0);
    EXPECT_FALSE(fs::exists(Crash_Log())) << Read_File(Crash_Log()).value_or("");
}

TEST_F(ScreensTest, WonGameIsReviewedGraphByGraphThenTheTitleReturns) {
    const pid_t pid = Start_Title({"--no-sound", "--is-testing"});
    const std::string window = Find_Window(pid);
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(Wait_For_Menu(window, Plain(Main_Menu_Items), Title_Centre));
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

    ASSERT_TRUE(Press(window, "Escape", Plain(Main_Menu_Items), Title_Centre));
    ASSERT_TRUE(Press(window, "n", Plain(Level_Menu_Items), Title_Centre));
    ASSERT_TRUE(Press(window, "Escape", Plain(Main_Menu_Items), Title_Centre));
    Key(window, "Escape", CORNER);
    EXPECT_EQ(Wait(pid), 0);
    EXPECT_FALSE(fs::exists(Crash_Log())) << Read_File(Crash_Log()).value_or("");
}

TEST_F(ScreensTest, TutorialShowsItsBoxAndItsMenuHasNoSaveRow) {
    const pid_t pid = Start_Title({"--no-sound"});
    const std::string window = Find_Window(pid);
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(Wait_For_Menu(window, Plain(Main_Menu_Items), Title_Centre));
    Key(window, "t", CORNER);
    ASSERT_TRUE(Wait_For_Output(pid, TUTORIAL)) << Output(pid);
    Save_Shot(window, "tutorial.png");

    ASSERT_TRUE(Press(window, "Escape", In_Game(true), Game_Centre));
    EXPECT_FALSE(Shows(Shot(window), Expect(In_Game(false), {1024, 768}, Game_Centre({1024, 768}))))
        << "the tutorial's menu shows the save and restore rows";
    // S opens no slot menu: 3 then saves nothing, and Q still leaves the game.
    Key(window, "s", CORNER);
    Key(window, "3", CORNER);
    ASSERT_TRUE(Press(window, "q", Plain(Main_Menu_Items), Title_Centre));
    EXPECT_EQ(Output(pid).find(SAVED), std::string::npos) << Output(pid);
    Key(window, "Escape", CORNER);
    EXPECT_EQ(Wait(pid), 0);
    EXPECT_FALSE(fs::exists(Slot_File(2)));
}

TEST_F(ScreensTest, KeyHelpOpensOnF1AndQuestionMarkClosesOnAnyKeyOrClickAndPausesTheGame) {
    const pid_t pid = Start_Title({"--no-sound"});
    const std::string window = Find_Window(pid);
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(Wait_For_Menu(window, Plain(Main_Menu_Items), Title_Centre));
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
    EXPECT_TRUE(shows_help()) << "the help closed by itself";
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

}  // namespace
}  // namespace tolvane
