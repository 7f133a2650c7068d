// The widgets contact sheet: menus, stats panels, bar meters (pressure meters at several
// pressures among them), messages, the key helps, the slot menus and review graphs drawn
// off-screen at 768, 1080 and 2160 lines and written as PNG files.
#include <SDL.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/main_menu.h"
#include "base/config.h"
#include "base/language.h"
#include "canvas/draw.h"
#include "canvas/draw_effects.h"
#include "canvas/mail.h"
#include "canvas/menu.h"
#include "canvas/resource.h"
#include "canvas/screen_height.h"
#include "canvas/stats.h"
#include "game/save_game.h"
#include "play/game.h"
#include "play/key_help.h"
#include "play/review.h"
#include "play/save_menu.h"
#include "play/ui.h"
#include "world/map_items.h"

namespace {

using namespace tolvane;

// An entry without command, label or keys, used as a spacer between the real entries of a menu.
const MenuItem GAP{std::nullopt, std::nullopt, {}};

// Ends the whole program with status 1 when a file can't be written, so callers need no check of
// their own. Anything a caller must put back has to be put back before it calls this.
void Save(const SurfaceType& s, const std::filesystem::path& path) {
    if (auto error = Save_PNG(s, path)) {
        std::cerr << *error << '\n';
        std::exit(1);
    }
    std::cout << "Wrote " << path.string() << '\n';
}

// A dark panel with a caption, the widget drawn inside it by `draw`.
template <typename F>
void Panel(SurfaceType& sheet, const RectType& area, F draw) {
    // The callback gets a view whose origin is the panel's corner, so it draws in local
    // coordinates while the pixels land on the sheet.
    Draw_Filled_Rect(sheet, Colour{30, 30, 40}, area);
    SurfaceType view = sheet.Sub_Surface(area);
    draw(view);
}

// Sample lines for a stats window. A text line has a colour, a size and a string; a meter line
// leaves the first two empty. The meters cover 14 of 20, 32 of 50 and, as an edge case, 3 of a
// total of 0.
std::vector<StatTuple> Node_Stats() {
    return {
        {Colour{255, 255, 255}, 20, std::string(tr("Steam Maker"))},
        {Colour{255, 0, 0}, 15, std::string(tr("Not connected to network"))},
        {std::nullopt, std::nullopt, BarMeterStatTuple{14, {0, 255, 0}, 20, {255, 0, 0}}},
        {Colour{128, 128, 128}, 15, tr_f("Steam pressure: %s P", Local_Number(6.3, 1).c_str())},
        {std::nullopt, std::nullopt, BarMeterStatTuple{32, {100, 100, 255}, 50, {0, 0, 100}}},
        {Colour{255, 255, 50}, 12, tr_f("Tech Level %d", 2)},
        {std::nullopt, std::nullopt, BarMeterStatTuple{3, {255, 0, 255}, 0, {0, 0, 0}}},
    };
}

// Lays the widgets out in columns from left to right. Each column starts 20 pixels after the right
// edge of what was drawn before it, so the widgets must be drawn in this order: the positions come
// from the earlier bounding boxes.
void Widgets(int height, const std::filesystem::path& out) {
    Set_Screen_Height(height);
    // Wider than a screen, so that no widget overlaps another.
    const int width = height * 2;
    SurfaceType sheet = SurfaceType::Create_Opaque(width, height);
    sheet.Fill(Colour{60, 60, 60});

    // The title's menu as the game has it, with Continue and the sound toggle.
    cfg.mute = false;
    Toggle_Sound_Menu main_menu(Main_Menu_Items(true));
    main_menu.Select(MenuCommand::NEW_GAME);
    main_menu.Draw(sheet, SurfacePosition{10 + main_menu.bbox.width / 2, height / 2});
    // Puts the pointer five pixels inside the first button. Button rectangles count from the
    // menu's corner, hence the added bbox position, and this follows the first Draw, which gave
    // the menu its place. The second Draw then shows the menu with the pointer there.
    main_menu.Mouse_Move(SurfacePosition{main_menu.bbox.left + main_menu.control_rects[0].rect.left + 5,
                                         main_menu.bbox.top + main_menu.control_rects[0].rect.top + 5});
    main_menu.Draw(sheet, SurfacePosition{10 + main_menu.bbox.width / 2, height / 2});
    const int column2 = main_menu.bbox.right() + 20;

    // The control panel: pictures on the buttons, no header.
    const std::unique_ptr<Enhanced_Menu> panel_menu = Make_Control_Panel(width / 5);
    Enhanced_Menu& panel = *panel_menu;
    panel.Select(MenuCommand::BUILD_PIPE);
    panel.Draw(sheet, SurfacePosition{column2 + panel.bbox.width / 2, height / 4});

    // The sound toggle after M: relabelled, muted.
    Toggle_Sound_Menu toggled(In_Game_Menu_Items(true));
    toggled.Key_Press(Hot_Key("Turn Sound Off", "M"));
    toggled.Draw(sheet, SurfacePosition{column2 + toggled.bbox.width / 2, height * 3 / 4});
    // Two menus share the second column, so the wider one decides where the third begins.
    const int column3 = std::max(panel.bbox.right(), toggled.bbox.right()) + 20;

    // Stats panels and bar meters.
    const int pw = height / 3;
    Panel(sheet, {column3, 10, pw, height / 3}, [](SurfaceType& v) {
        const auto lines = Node_Stats();
        Draw_Stats_Window(v, lines);
    });
    Panel(sheet, {column3, height / 3 + 20, pw, height / 6}, [](SurfaceType& v) {
        // An empty bar, a part-filled one and an overfull one: 0 of 10, 1 of 3 and 9 of 3.
        const std::vector<BarMeterStatTuple> bars{{0, {0, 255, 0}, 10, {255, 0, 0}},
                                                  {1, {255, 255, 50}, 3, {64, 64, 64}},
                                                  {9, {100, 100, 255}, 3, {0, 0, 100}}};
        Draw_Bar_Meter(v, bars, {v.width() / 2, v.height() / 2}, v.width() * 4 / 5, v.height() / 5);
    });

    // The City's pressure meter as its panel shows it, and a node's popup, at pressures above,
    // at and below the danger mark.
    const double pressures[] = {30.0, 6.2, 4.0, 3.9, 0.4};
    // Five rows of this height plus a gap of 6 fit below the middle of the sheet: at 768 a row is
    // 64 high, the tops run from 414 to 694 and the last row ends at 758.
    const int meter_h = height / 12;
    const int meters_top = height / 2 + 30;
    for (std::size_t i = 0; i < std::size(pressures); ++i) {
        // The stats panel takes three fifths of the column and the popup meter gets the rest, less
        // a gap of 4: of 256 pixels, 153 and 99.
        const RectType area{column3, meters_top + static_cast<int>(i) * (meter_h + 6), pw * 3 / 5, meter_h};
        const double pressure = pressures[i];
        Panel(sheet, area, [pressure](SurfaceType& v) {
            const std::vector<StatTuple> lines{
                {Colour{255, 255, 255}, 12, std::string(tr("City - Steam Pressure"))},
                {std::nullopt, std::nullopt, Pressure_Meter(pressure, 50)}};
            Draw_Stats_Window(v, lines);
        });
        // A node's popup stacks two bars, here health at 180 of 200 above the pressure.
        const std::vector<BarMeterStatTuple> popup{BarMeterStatTuple{180, {0, 255, 0}, 200, {255, 0, 0}},
                                                   Pressure_Meter(pressure, 50)};
        SurfaceType beside = sheet.Sub_Surface({area.right() + 4, area.top, pw - area.width - 4, meter_h});
        const int item_h = Get_Scaled_Size(5);
        const RectType frame =
            Draw_Bar_Meter(beside, popup, {Get_Scaled_Size(20), meter_h / 2}, Get_Scaled_Size(32), item_h);
        // The labels are placed from the frame that the meter's drawing returned, with the same
        // item height, so the meter comes first and both must use one item_h.
        Draw_Bar_Meter_Labels(beside, popup, frame, item_h);
    }

    // Messages over a patterned "map".
    const RectType map{column3 + pw + 20, height / 2, width - (column3 + pw + 30), height / 2 - 10};
    for (int y = map.top; y < map.bottom(); y += 8) {
        for (int x = map.left; x < map.right(); x += 8) {
            // A step of 8 in x or y raises (x + y) / 8 by one, so neighbouring cells always differ
            // in colour.
            sheet.Fill(((x + y) / 8) % 2 ? Colour{20, 60, 20} : Colour{30, 80, 30}, {x, y, 8, 8});
        }
    }
    SurfaceType map_view = sheet.Sub_Surface(map);
    Mail mail;
    // The day is set before the messages are posted, and its fraction checks how a day in progress
    // is shown.
    mail.Set_Day(12.9);
    const std::pair<const char*, Colour> posts[] = {
        {tr("You are playing an Intermediate game."), MAIL_DEFAULT_COLOUR},
        {tr("Can't build there - pipe in the way!"), MAIL_DEFAULT_COLOUR},
        {tr("The Alien season has started."), {200, 200, 200}},
        {tr("Danger! The City needs more steam!"), {255, 0, 0}},
        {tr("Game Over!"), {255, 255, 0}},
    };
    for (const auto& [text, colour] : posts) mail.New_Mail(text, colour);
    // The copy is taken before Show draws, so it holds the bare pattern as the background for the
    // messages.
    mail.Show(map_view, map_view.Copy(), std::nullopt);
    // Light ground under the messages: the outline keeps them readable there too.
    SurfaceType light = sheet.Sub_Surface({map.left, height / 4, map.width, height / 4 - 10});
    light.Fill(Colour{170, 160, 140});
    Mail light_mail;
    light_mail.Set_Day(40);
    light_mail.New_Mail(tr("Game saved."));
    // Worded as the loss log words them.
    const std::string two_pipes = tr_nf("%d pipe", "%d pipes", 2, 2);
    // The sentence is built from translated parts, in English "Storms destroyed 2 pipes north-west
    // of the City." The first argument of tr_c is context for translators and is not printed. Each
    // part is kept in a named string because c_str() must stay valid while the next part is
    // formatted.
    const std::string where = tr_f("%s %s", two_pipes.c_str(), tr_c("where a loss lies", "north-west of the City"));
    light_mail.New_Mail(tr_f("Storms destroyed %s.", where.c_str()), {255, 0, 0});
    const std::string node = tr_f("%s %s", tr("a node"), tr_c("where a loss lies", "east of the City"));
    light_mail.New_Mail(tr_f("Storms damaged %s.", node.c_str()), {255, 255, 0});
    light_mail.Show(light, light.Copy(), std::nullopt);

    Save(sheet, out / ("widgets-" + std::to_string(height) + ".png"));
}

// Invents a game's records for the review graphs, one every fourth day: 121 records up to day 480
// for a won game, 43 up to day 168 for a lost one. The last record's day becomes the length of the
// game in Reviews.
std::vector<Historical_Record> History(bool won) {
    std::vector<Historical_Record> h;
    for (int day = 0; day <= (won ? 480 : 170); day += 4) {
        Historical_Record r;
        r.day = day;
        // In the lost game supply falls below demand soon after day 33, passes zero at day 120 and
        // ends at -4.8.
        r.supply = won ? 10 + day * 0.08 : 12 - day * 0.1;  // the lost game's supply goes negative
        r.demand = 8 + day * (won ? 0.07 : 0.02);
        // Whole-number division makes these counts rise in steps: the won game ends with 44 nodes
        // and 51 pipes, the lost one with 9 of each, its tech level staying at 1.
        r.num_nodes = 4 + day / (won ? 12 : 30);
        r.num_pipes = 3 + day / (won ? 10 : 25);
        r.tech_level = 1 + day / (won ? 96 : 200);
        // A sawtooth from 0 to 6 that repeats every 28 days.
        r.work_units_used = (day / 4) % 7;
        r.work_units_avail = 3 + day / 60;
        // The won game's pressure cycles through 10, 12 and 14, holding each for two records; the
        // lost game's sinks steadily from 12 to 3.6.
        r.city_pressure = won ? 10 + 2 * ((day / 8) % 3) : 12 - day * 0.05;
        h.push_back(r);
    }
    return h;
}

// Draws five help panels in three columns: the game's keys, then the title's menu above the game's
// menu, then the viewer's keys above the review's menu. Panel sizes depend on the language, so
// each column's place is worked out from the finished images.
void Key_Help(int height, const std::filesystem::path& out) {
    Set_Screen_Height(height);
    SurfaceType s = SurfaceType::Create_Opaque(height * 3, height);
    s.Fill(Colour{60, 60, 60});
    const SurfaceType game = Make_Key_Help(tr("Keys and buttons"), Game_Key_Rows(), height);
    s.Blit(game, {10, (height - game.height()) / 2});
    const std::vector<MenuItem> in_game = In_Game_Menu_Items(false);
    // As the screens show them: the title's main menu (with Continue), and the game's menu;
    // each menu relabels its sound entry.
    const SurfaceType title = Make_Key_Help(
        tr(MENU_KEY_HELP_TITLE), Menu_Screen_Key_Rows(Toggle_Sound_Menu(Main_Menu_Items(true)).options), height,
        tr(KEY_HELP_FOOT));
    // The sound menu is built just for its relabelled options and is not drawn itself.
    const SurfaceType menu = Make_Key_Help(tr(MENU_KEY_HELP_TITLE),
                                           Menu_Screen_Key_Rows(Toggle_Sound_Menu(in_game).options), height);
    int x = game.width() + 30;
    s.Blit(title, {x, 10});
    // Sits 10 pixels above the bottom edge, or right below the title's panel if that is too tall:
    // with heights 500 and 200 on 768 lines the choice is between 520 and 558, and 558 wins.
    s.Blit(menu, {x, std::max(title.height() + 20, height - menu.height() - 10)});
    x += std::max(title.width(), menu.width()) + 20;
    // The viewer's keys, as a watched recording shows them.
    const SurfaceType viewer = Make_Key_Help(tr("Keys of the viewer"), Watch_Key_Rows(), height);
    s.Blit(viewer, {x, 10});
    // The review's menu, as its screen shows it, with nothing held.
    const std::vector<MenuItem> review{GAP,
                                       {MenuCommand::PREV, tr("Previous Graph"), {SDLK_LEFT}},
                                       {MenuCommand::NEXT, tr("Next Graph"), {SDLK_RIGHT}},
                                       GAP,
                                       {MenuCommand::MENU, tr("Continue"), {SDLK_ESCAPE}}};
    const SurfaceType screen =
        Make_Key_Help(tr(MENU_KEY_HELP_TITLE), Menu_Screen_Key_Rows(review), height, tr(KEY_HELP_FOOT));
    // The same rule as in the middle column: at the bottom if there is room, otherwise below the
    // viewer's panel.
    s.Blit(screen, {x, std::max(viewer.height() + 20, height - screen.height() - 10)});
    Save(s, out / ("key-help-" + std::to_string(height) + ".png"));
}

// The slot menus with the longest labels a game writes, on a window of the height's size:
// every label ends inside its button.
void Slot_Menus(int height, const std::filesystem::path& out) {
    Set_Screen_Height(height);
    const int width = height * 4 / 3;
    SurfaceType s = SurfaceType::Create_Opaque(width * 2, height);
    s.Fill(Colour{60, 60, 60});
    // A scratch home directory, so the sample saves don't mix with the user's own files. HOME
    // points to it while the menus are made and drawn.
    const std::filesystem::path home = std::filesystem::temp_directory_path() / "tolvane-widgets-slots";
    std::filesystem::create_directories(home);
    const char* old_home = getenv("HOME");
    // The text is copied before setenv, which may invalidate the pointer from getenv. Afterwards
    // old_home serves only to tell whether HOME was set at all.
    const std::string kept = old_home ? old_home : "";
    setenv("HOME", home.c_str(), 1);
    // Fills three slots and leaves the others without a file, so both kinds appear. The number in
    // the label is 42 for slot 0, 168 for slot 3 and 99999 for slot 9, the widest.
    for (int slot : {0, 3, 9}) {
        const std::string label = Slot_Label(
            slot == 9 ? 99999 : 42 * (slot + 1), slot == 3 ? "Quake" : "Storm",
            slot == 0 ? MenuCommand::INTERMEDIATE : MenuCommand::BEGINNER, "Wed Dec 16 00:36:44 2026");
        // Writes the label followed by a dummy word in place of a real snapshot, since the menus
        // are drawn here but no game is loaded. The stream is a temporary, so the file is closed
        // before the menus look for it.
        std::ofstream(home / (".tolvane.save" + std::to_string(slot) + ".dat"), std::ios::binary)
            << Make_Label(label) << "snapshot";
    }
    for (bool saving : {true, false}) {
        // The saving menu goes in the left half, the loading menu in the right. Each is built
        // after the files exist.
        Save_Menu menu(saving);
        SurfaceType window = s.Sub_Surface({saving ? 0 : width, 0, width, height});
        Tile_Texture(window, Images::rivets, window.Rect());
        menu.Draw(window, std::nullopt);
    }
    // HOME goes back to its old value, or is unset if it was unset before, as an empty HOME is not
    // the same as none. This and the removal of the directory precede Save, which may end the
    // program.
    if (old_home) {
        setenv("HOME", kept.c_str(), 1);
    } else {
        unsetenv("HOME");
    }
    std::filesystem::remove_all(home);
    Save(s, out / ("slots-" + std::to_string(height) + ".png"));
}

// Writes nine pictures per height: four graphs each for a won and a lost game, and one for an
// unfinished game.
void Reviews(int height, const std::filesystem::path& out) {
    Set_Screen_Height(height);
    const int width = height * 4 / 3;
    for (const char* end : {"won", "lost", "unfinished"}) {
        // Comparing with a std::string compares the text; two char pointers would compare
        // addresses. An unfinished game counts as not won, so it uses the lost game's history.
        const bool won = end == std::string("won");
        const auto history = History(won);
        Review_Summary summary{won, won ? MenuCommand::TUTORIAL : MenuCommand::EXPERT, won ? 9876.5 : 1234.0,
                               history.back().day, 321};
        // The summary starts from the won or lost case, and this flag alone sets the unfinished
        // game apart from the lost one.
        summary.finished = end != std::string("unfinished");
        for (int graph : summary.finished ? std::vector<int>{0, 2, 4, 7} : std::vector<int>{0}) {
            SurfaceType s = SurfaceType::Create_Opaque(width, height);
            Draw_Review(s, summary, graph, Graph_Samples(history, graph));
            Menu menu({GAP,
                       {MenuCommand::PREV, tr("Previous Graph"), {SDLK_LEFT}},
                       {MenuCommand::NEXT, tr("Next Graph"), {SDLK_RIGHT}},
                       GAP,
                       {MenuCommand::MENU, tr("Continue"), {SDLK_ESCAPE}}});
            // Drawn after the review so that the menu lies over it, centred at three quarters of
            // the width.
            menu.Draw(s, SurfacePosition{width * 3 / 4, height / 2});
            Save(s, out / ("review-" + std::string(end) + "-" + std::to_string(graph) + "-" +
                           std::to_string(height) + ".png"));
        }
    }
}

}  // namespace

// Takes the data directory and an output directory, which is made if needed. Wrong usage returns
// 2; a failed font setup or a failed save ends with 1.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: tolvane-widgets-sheet DATA_DIR OUT_DIR\n";
        return 2;
    }
    const std::filesystem::path out = argv[2];
    std::filesystem::create_directories(out);
    // The font library must be running before Initialise, which comes after the data directory,
    // language and sound choice are settled.
    if (TTF_Init() != 0) {
        std::cerr << "TTF_Init: " << TTF_GetError() << '\n';
        return 1;
    }
    Set_DATA_DIR(argv[1]);
    // The sheets speak the language the environment asks for, from the build's catalogues.
    Choose_Language(std::filesystem::path(argv[1]) / "locale");
    // Sound on (on a silent driver), so that the menus show their sound entry.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // If either the audio subsystem or the mixer fails to start, the sheets are still made, with
    // sound switched off.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 || Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 2048) != 0)
        No_Sound();
    Initialise();
    // Every drawing function sets the screen height itself, so none of them relies on the one
    // called before it.
    for (int height : {768, 1080, 2160}) {
        Widgets(height, out);
        Key_Help(height, out);
        Slot_Menus(height, out);
        Reviews(height, out);
    }
    // Assigning an empty Resource lets go of the loaded fonts and sounds while their libraries
    // still run; they must not be freed after Mix_CloseAudio and TTF_Quit.
    Resources() = Resource{};
    Mix_CloseAudio();
    TTF_Quit();
    return 0;
}
