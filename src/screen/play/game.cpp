// The game screen: layout, the frame loop in its fixed order, input dispatch, the in-game and
// end menus, the slot menus, the test keys and the hand-off to the review.
#include "play/game.h"

#include <SDL.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "base/config.h"
#include "base/difficulty.h"
#include "canvas/compatibility.h"
#include "canvas/draw.h"
#include "canvas/draw_effects.h"
#include "canvas/draw_obj.h"
#include "canvas/grid.h"
#include "canvas/mail.h"
#include "canvas/menu.h"
#include "canvas/resource.h"
#include "canvas/stats.h"
#include "game/save_game.h"
#include "play/key_help.h"
#include "play/review.h"
#include "play/save_menu.h"
#include "play/tutor_draw.h"
#include "play/ui.h"
#include "tutorial/tutor.h"
#include "world/map_items.h"
#include "world/network.h"

namespace tolvane {

namespace {

// The screen's side of each frame's steps: the message list and the sprite animation.
class Screen_Frame_Hooks : public Frame_Hooks {
  public:
    void Set_Day(int day) override { Set_Mail_Day(day); }
    void Expire_Messages() override { tolvane::Expire_Messages(); }
    void Initialise_Messages() override { Initialise_Mail(); }
    void Next_Frame() override { tolvane::Next_Frame(); }
};

Screen_Frame_Hooks& Hooks() {
    static Screen_Frame_Hooks hooks;
    return hooks;
}

// "Wed Jun 30 21:49:08 1993", without the line end.
std::string Local_Timestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[64];
    std::strftime(text, sizeof text, "%a %b %e %H:%M:%S %Y", &local);
    return text;
}

std::string Format_Number(const char* format, double a, double b) {
    char text[64];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

// In test mode TOLVANE_TEST_SEED fixes a recorded game's seed, so that a test knows the map
// it will be playing on.
std::optional<std::uint32_t> Test_Seed(bool is_testing) {
    const char* text = std::getenv("TOLVANE_TEST_SEED");
    if (!is_testing || !text) return std::nullopt;
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    if (*text == '\0' || *end != '\0' || value > UINT32_MAX) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

bool Is_Playback(PlayMode mode) { return mode == PlayMode::PLAYBACK || mode == PlayMode::PLAYTHRU; }

}  // namespace

Game_Layout Compute_Layout(int width, int height, int picture_w, int picture_h) {
    Game_Layout l;
    const double sc = height / 600.0;
    l.menu_margin = height;
    l.menu_width = std::max(width - height, 100);
    l.margin = static_cast<int>(sc * 10);
    const int x1 = l.menu_margin + l.margin;
    const int w1 = l.menu_width - 2 * l.margin;
    l.game_screen_rect = {0, 0, height, height};
    const int pw = picture_w + l.margin, ph = picture_h + l.margin;
    const int centre = x1 + w1 / 2;
    l.picture_rect = {centre - static_cast<int>(std::floor(pw / 2.0)), l.margin, pw, ph};
    l.stats_rect = {x1, l.picture_rect.bottom() + l.margin, w1, static_cast<int>(sc * 120)};
    l.global_stats_rect = {x1, l.stats_rect.bottom() + l.margin, w1, static_cast<int>(sc * 110)};
    const int controls_top = l.global_stats_rect.bottom() + l.margin;
    l.controls_rect = {x1, controls_top, w1, height - (l.margin + controls_top)};
    const int s = height / 50;
    l.backdrop_side = static_cast<int>((799.0 / 15.0) * s + s / 2);
    return l;
}

std::vector<MenuItem> In_Game_Menu_Items(bool tutorial) {
    std::vector<MenuItem> items{
        {std::nullopt, std::nullopt, {}}, TOGGLE_SOUND, {std::nullopt, std::nullopt, {}}};
    if (!tutorial) {
        items.push_back({MenuCommand::SAVE, "Save Game", {SDLK_s}});
        items.push_back({MenuCommand::LOAD, "Restore Game", {SDLK_r}});
        items.push_back({std::nullopt, std::nullopt, {}});
    }
    items.push_back({MenuCommand::HIDE, "Return to Game", {SDLK_ESCAPE}});
    items.push_back({MenuCommand::MENU, "Exit to Main Menu", {SDLK_q}});
    items.push_back({MenuCommand::QUIT, "Exit Game", {SDLK_F10}});
    return items;
}

std::vector<MenuItem> End_Menu_Items() {
    return {
        {std::nullopt, std::nullopt, {}},
        {MenuCommand::REVIEW, "Review Statistics", {SDLK_r}},
        {MenuCommand::MENU, "Exit to Main Menu", {SDLK_q}},
        {MenuCommand::QUIT, "Exit Game", {SDLK_F10}},
    };
}

void Draw_Side_Panel(SurfaceType& screen, SurfaceType& picture_surf, const Game_Layout& layout,
                     const SurfaceType& header) {
    Tile_Texture(screen, Images::rivets, {layout.menu_margin, 0, layout.menu_width, screen.height()});
    Line_Edging(screen, layout.stats_rect, false);
    Line_Edging(screen, layout.global_stats_rect, false);
    Line_Edging(screen,
                {layout.menu_margin, -layout.margin, layout.menu_width + layout.margin,
                 screen.height() + layout.margin},
                false);
    const RectType pic{(picture_surf.width() - header.width()) / 2,
                       (picture_surf.height() - header.height()) / 2, header.width(), header.height()};
    Line_Edging(picture_surf, pic, false);
    picture_surf.Blit(header, pic.topleft());
}

std::vector<StatTuple> City_Panel_Lines(const City_Node& hub, const Frame_State& frame) {
    return {
        {CITY_COLOUR, 18, std::string("Work Units Available")},
        {std::nullopt, std::nullopt, BarMeterStatTuple{frame.wu_unused, {255, 0, 255}, frame.avw, {0, 0, 0}}},
        {CITY_COLOUR, 12, std::to_string(frame.wu_unused) + " of " + std::to_string(frame.avw) + " total"},
        {CITY_COLOUR, 18, std::string("City - Supply:Demand")},
        {frame.demand_colour, 24,
         Format_Number("%1.1f U : %1.1f U", hub.Get_Steam_Supply(), hub.Get_Steam_Demand())},
        {CITY_COLOUR, 18, std::string("City - Steam Pressure")},
        {std::nullopt, std::nullopt, hub.Get_Pressure_Meter()},
    };
}

SurfaceType Map_Backdrop(const SurfaceType& back_picture, int rotation, int side) {
    SurfaceType back = Rotate(back_picture, rotation / 2);
    if (rotation % 2 == 0) back = Mirror(back, true, false);
    side = std::max(side, 1);
    return Scale_Smooth(back, side, side);
}

Game::Game(Events& ev, Frame_Clock& frame_clock, std::optional<MenuCommand> restore,
           std::optional<MenuCommand> challenge, PlayMode mode, std::string playback, std::string record)
    : event(ev),
      clock(frame_clock),
      demo(std::make_shared<Game_Random>()),
      playback_mode(mode),
      playback_file(std::move(playback)),
      record_file(std::move(record)),
      restore_pos(restore) {
    frame.hooks = &Hooks();
    screen = event.resurface();
    screen.Fill(Colour{0, 0, 0});
    event.Update_Window();

    MenuCommand level = challenge.value_or(MenuCommand::INTERMEDIATE);
    if (restore_pos) level = MenuCommand::INTERMEDIATE;
    if (mode != PlayMode::OFF) {
        auto recorder = std::make_shared<Play_and_Record>();
        if (Is_Playback(mode)) level = recorder->begin_read(playback_file);
        if (mode == PlayMode::RECORD || mode == PlayMode::PLAYTHRU) {
            recorder->begin_write(record_file, level, Test_Seed(event.is_testing));
        }
        demo = std::move(recorder);
    }
    g = New_Game(demo, level, mode != PlayMode::OFF || event.is_testing, &Hooks());

    header_picture = Load_Image(Images::headersm);
    back_picture = Load_Image(Images::back);
    ui = std::make_unique<User_Interface>(*g->net, *demo);
    Recreate_UI();
}

Game::~Game() = default;

void Game::Recreate_UI() {
    screen = event.resurface();
    const int width = screen.width(), height = screen.height();
    Flush_Draw_Obj_Cache();
    scaled_header_picture = Scale_Image(header_picture);
    layout = Compute_Layout(width, height, scaled_header_picture.width(), scaled_header_picture.height());
    game_screen_surf = screen.Sub_Surface(layout.game_screen_rect);
    picture_surf = screen.Sub_Surface(layout.picture_rect);
    stats_surf = screen.Sub_Surface(layout.stats_rect);
    global_stats_surf = screen.Sub_Surface(layout.global_stats_rect);
    controls_surf = screen.Sub_Surface(layout.controls_rect);

    Special_Refresh();
    stats_surf.Fill(Colour{0, 0, 0});

    ui->background = Map_Backdrop(back_picture, g->backdrop_rotation, layout.backdrop_side);
    ui->Update_All();
    if (current_menu) current_menu->Force_Full_Update();
    if (key_help) Open_Key_Help();
}

void Game::Open_Key_Help() {
    if (Menu_Shown()) {
        std::vector<Key_Help_Row> rows = Menu_Key_Rows(current_menu->options);
        rows.push_back({"Mouse", "Click a button"});
        key_help = Make_Key_Help("Keys and buttons of this menu", rows, layout.game_screen_rect.height);
    } else {
        key_help = Make_Key_Help("Keys and buttons", Game_Key_Rows(), layout.game_screen_rect.height);
    }
}

void Game::Close_Key_Help() {
    key_help = SurfaceType{};
    ui->Update_Game();
    ui->stats_hash = 0;
    if (current_menu) current_menu->Force_Full_Update();
}

void Game::Special_Refresh() { Draw_Side_Panel(screen, picture_surf, layout, scaled_header_picture); }

void Game::Open_Menu(std::unique_ptr<Menu> menu) {
    current_menu = std::move(menu);
    current_menu->Force_Full_Update();
    // The map is drawn afresh under it, or a wider menu it replaces would leave its edges.
    ui->Update_Game();
}

bool Game::Main_Loop() {
    frame.alarm = Persisting_Sound(Sounds::emergency);
    const bool tutorial = g->challenge == MenuCommand::TUTORIAL;
    current_menu = std::make_unique<Toggle_Sound_Menu>(In_Game_Menu_Items(tutorial));
    menu_kind = Menu_Kind::IN_GAME;
    frame.flash = true;
    loop_running = true;
    quit = review = false;
    has_input_focus = true;
    resize_counter = 0;
    resize_period = static_cast<int>(g->challenge);
    if (restore_pos) {
        g->challenge = MenuCommand::INTERMEDIATE;
        Restore(*restore_pos);
    } else {
        Summary();
    }
    if (g->challenge == MenuCommand::TUTORIAL) tutor::On();

    while (loop_running) Frame();

    frame.alarm.Set(0.0);
    tutor::Off();
    screen = event.resurface();
    screen.Fill(Colour{0, 0, 0});
    event.Update_Window();
    if (review) Review(*g, g->historian, event);
    return quit;
}

void Game::Frame() {
    menu_open = Menu_Shown();
    // The key help pauses the game the way an open menu does.
    paused = menu_open || key_help || !has_input_focus;

    if (Is_Playback(playback_mode)) {
        clock.Tick(0);
    } else {
        clock.Tick(ui->Is_Fast_Forward() ? FRAME_RATE * 10 : FRAME_RATE);
    }

    g->Advance_Clock(frame, paused, *demo);
    ui->Draw_Game(game_screen_surf, *g->season_fx, paused);
    ui->Draw_Stats(stats_surf, g->Default_Stats(frame.cur_time));
    ui->Draw_Controls(controls_surf);
    g->Check_Pressure(frame, paused);
    Draw_City_Panel();
    tutor::Draw(screen);
    if (menu_open) {
        current_menu->Draw(screen, std::nullopt);
        frame.alarm.Set(0.0);
    }
    Draw_Mail(game_screen_surf);
    if (key_help) {
        const RectType& map = layout.game_screen_rect;
        screen.Blit(key_help, {map.left + (map.width - key_help.width()) / 2,
                               map.top + (map.height - key_help.height()) / 2});
    }
    event.Update_Window();
    Undraw_Mail(game_screen_surf);

    g->Season_Frame(paused);
    g->Run_Timers(frame);
    if (g->Check_End(frame, paused, *demo, *ui, *this)) {
        Open_Menu(std::make_unique<Menu>(End_Menu_Items()));
        menu_kind = Menu_Kind::END;
    }

    Event e = paused ? event.wait() : event.poll();
    while (e.type != Event_Kind::EMPTY) {
        Handle_Event(e);
        e = event.poll();
    }
    // A menu that opened during this frame's input may already have its command: handle it
    // now, so that Escape pressed twice within one frame leaves no menu waiting on the screen.
    if (menu_open || Menu_Shown()) Handle_Menu_Command();
    g->Sample_History(frame, paused);

    if (playback_mode == PlayMode::PLAYBACK) {
        if (++resize_counter >= resize_period) {
            resize_counter = 0;
            resize_period += resize_period / 8;
            Recreate_UI();
        }
    }
}

bool Game::Menu_Shown() const { return ui->Is_Menu_Open() || !g->game_running; }

void Game::Draw_City_Panel() {
    global_stats_surf.Fill(frame.stats_back);
    Draw_Stats_Window(global_stats_surf, City_Panel_Lines(*g->net->hub, frame));
}

void Game::Handle_Event(const Event& e) {
    switch (e.type) {
        case Event_Kind::QUIT:
            loop_running = false;
            quit = true;
            return;
        case Event_Kind::WINDOW_RESIZED:
            Recreate_UI();
            return;
        default:
            break;
    }
    if (Is_Playback(playback_mode)) return;
    // Over the key help, any key or click only closes it; nothing behind it sees the input.
    if (key_help) {
        if (e.type == Event_Kind::KEY_DOWN || e.type == Event_Kind::MOUSE_BUTTON_DOWN) {
            Close_Key_Help();
            return;
        }
        if (e.type == Event_Kind::MOUSE_MOTION) return;
    } else if (e.type == Event_Kind::KEY_DOWN && Is_Key_Help_Key(e.key, e.shift)) {
        Open_Key_Help();
        return;
    }
    // Where input goes follows the menu as it is now, not as it was when the frame began:
    // a key that opens the menu and the next one, read in the same frame, reach the map view
    // and then the menu, in the order the player pressed them.
    const bool in_menu = Menu_Shown();
    switch (e.type) {
        case Event_Kind::ACTIVITY:
            if (e.state == APPINPUTFOCUS) has_input_focus = e.gain != 0;
            // The pointer left the window: no button is under it any more.
            if (e.state == APPMOUSEFOCUS && e.gain == 0) {
                ui->Control_Mouse_Move(std::nullopt);
                if (in_menu) current_menu->Mouse_Move(std::nullopt);
            }
            break;
        case Event_Kind::MOUSE_BUTTON_DOWN:
            if (e.button != 1) {
                if (!in_menu) ui->Right_Mouse_Down();
            } else if (in_menu) {
                current_menu->Mouse_Down(e.pos);
            } else if (layout.controls_rect.Contains(e.pos) || layout.game_screen_rect.Contains(e.pos)) {
                if (layout.controls_rect.Contains(e.pos)) {
                    ui->Control_Mouse_Down(
                        {e.pos.x - layout.controls_rect.left, e.pos.y - layout.controls_rect.top});
                }
                if (layout.game_screen_rect.Contains(e.pos)) ui->Game_Mouse_Down(e.pos);
            }
            break;
        case Event_Kind::MOUSE_MOTION:
            if (in_menu) {
                current_menu->Mouse_Move(e.pos);
            } else {
                if (layout.controls_rect.Contains(e.pos)) {
                    ui->Control_Mouse_Move(SurfacePosition{e.pos.x - layout.controls_rect.left,
                                                           e.pos.y - layout.controls_rect.top});
                } else {
                    ui->Control_Mouse_Move(std::nullopt);
                }
                if (layout.game_screen_rect.Contains(e.pos)) ui->Game_Mouse_Move(e.pos);
            }
            break;
        case Event_Kind::MOUSE_BUTTON_UP:
            ui->Cancel_Fast_Forward();
            break;
        case Event_Kind::KEY_DOWN:
            if (in_menu) {
                current_menu->Key_Press(e.key);
            } else {
                ui->Key_Press(e.key);
            }
            if (event.is_testing) {
                switch (e.key) {
                    case SDLK_F10:
                        demo->Special_Action("ADVANCE", *this);
                        break;
                    case SDLK_F9:
                        screen.Fill(Colour{255, 255, 255});
                        break;
                    case SDLK_F8:
                        demo->Special_Action("LOSE", *this);
                        break;
                    case SDLK_F7:
                        demo->Special_Action("SCREENSHOT", *this);
                        break;
                    case SDLK_F6:
                        demo->Special_Action("WIN", *this);
                        break;
                    default:
                        break;
                }
            }
            break;
        default:
            break;
    }
}

void Game::Handle_Menu_Command() {
    const std::optional<MenuCommand> cmd = current_menu->Get_Command();
    current_menu->Select(std::nullopt);
    if (!cmd) return;
    if (menu_kind == Menu_Kind::IN_GAME || menu_kind == Menu_Kind::END) {
        switch (*cmd) {
            case MenuCommand::QUIT:
                loop_running = false;
                quit = true;
                ui->Reset();
                break;
            case MenuCommand::MENU:
                loop_running = false;
                ui->Reset();
                break;
            case MenuCommand::SAVE:
                Open_Menu(std::make_unique<Save_Menu>(true));
                menu_kind = Menu_Kind::SAVE;
                break;
            case MenuCommand::LOAD:
                Open_Menu(std::make_unique<Save_Menu>(false));
                menu_kind = Menu_Kind::RESTORE;
                break;
            case MenuCommand::REVIEW:
                loop_running = false;
                review = true;
                ui->Reset();
                break;
            default:
                ui->Reset();
                break;
        }
        return;
    }
    // A slot menu.
    if (*cmd != MenuCommand::UNUSED && *cmd != MenuCommand::CANCEL && Get_Number(*cmd) >= 0) {
        if (menu_kind == Menu_Kind::RESTORE) {
            Restore(*cmd);
        } else {
            char label[160];
            std::snprintf(label, sizeof label, "Day %u - %s season - %s",
                          static_cast<unsigned>(g->game_time.Get_Day()), g->season_fx->name.c_str(),
                          Local_Timestamp().c_str());
            const std::optional<std::string> error = Save_Game(*g, *demo, *cmd, label);
            New_Mail(error ? *error : "Game saved.");
        }
    }
    Special_Refresh();
    current_menu =
        std::make_unique<Toggle_Sound_Menu>(In_Game_Menu_Items(g->challenge == MenuCommand::TUTORIAL));
    menu_kind = Menu_Kind::IN_GAME;
    ui->Reset();
}

Game_Data& Game::Restore(MenuCommand cmd) {
    Load_Result result = Restore_Game(*g, *demo, cmd);
    if (result.data) {
        g = std::move(result.data);
        ui->Set_Network(*g->net);
        Initialise_Mail();
        Set_Mail_Day(g->game_time.time());
        DIFFICULTY.Set(g->challenge);
        New_Mail("Game restored. It is the " + g->season_fx->name + " season.");
        Summary();
    } else if (result.error) {
        New_Mail(*result.error);
    }
    return *g;
}

void Game::Special_Action(std::string_view name) {
    if (name == "ADVANCE") {
        g->Advance_Season_Cheat();
    } else if (name == "WIN") {
        g->Win_Cheat();
    } else if (name == "LOSE") {
        g->Lose_Cheat();
    } else if (name == "SCREENSHOT") {
        std::error_code ec;
        std::filesystem::create_directories("tmp", ec);
        char file[64];
        std::snprintf(file, sizeof file, "tmp/sshot-%04d-%04d.png", static_cast<int>(g->game_time.Get_Day()),
                      screen.height());
        const SurfaceType window = SurfaceType::From_Window(event.window());
        if (const std::optional<std::string> failure = Save_PNG(window, file)) {
            New_Mail("Screenshot not saved: " + *failure);
        } else {
            New_Mail("SCREENSHOT CHEAT");
        }
    } else {
        throw PlaybackError("Unknown special action: " + std::string(name));
    }
}

}  // namespace tolvane
