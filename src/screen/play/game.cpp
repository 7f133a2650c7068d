// The game screen: layout, the frame loop in its fixed order, input dispatch, the in-game and
// end menus, the slot menus, the test keys and the hand-off to the review.
#include "play/game.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <system_error>
#include <utility>

#include "base/config.h"
#include "base/difficulty.h"
#include "base/language.h"
#include "canvas/compatibility.h"
#include "canvas/draw.h"
#include "canvas/draw_effects.h"
#include "canvas/draw_obj.h"
#include "canvas/grid.h"
#include "canvas/mail.h"
#include "canvas/menu.h"
#include "canvas/render.h"
#include "canvas/resource.h"
#include "canvas/stats.h"
#include "game/kept_games.h"
#include "game/save_game.h"
#include "game/seek.h"
#include "game/snapshot.h"
#include "play/key_help.h"
#include "play/review.h"
#include "play/save_menu.h"
#include "play/unfinished_game.h"
#include "play/shown_names.h"
#include "play/text_fit.h"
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

std::string Work_Units_Line(int unused, int total) {
    const auto n = static_cast<unsigned long>(std::max(total, 0));
    // TRANSLATORS: the City's work units: the unused ones of all it has ("3 of 12 total").
    return tr_nf("%d of %d total", "%d of %d total", n, unused, total);
}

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
        items.push_back({MenuCommand::SAVE, tr("Save Game"), {Hot_Key("Save Game", "S")}});
        items.push_back({MenuCommand::LOAD, tr("Restore Game"), {Hot_Key("Restore Game", "R")}});
        items.push_back({std::nullopt, std::nullopt, {}});
    }
    items.push_back({MenuCommand::HIDE, tr("Return to Game"), {SDLK_ESCAPE}});
    items.push_back({MenuCommand::MENU, tr("Exit to Main Menu"), {Hot_Key("Exit to Main Menu", "Q")}});
    items.push_back({MenuCommand::QUIT, tr("Exit Game"), {SDLK_F10}});
    return items;
}

std::vector<MenuItem> End_Menu_Items(bool restore) {
    std::vector<MenuItem> items{
        {std::nullopt, std::nullopt, {}},
        {MenuCommand::REVIEW, tr("Review Statistics"), {Hot_Key("Review Statistics", "R")}},
    };
    // R is the review's: the restore takes L, for load.
    // TRANSLATORS: the key of Restore Game in the menu at a game's end, where the key of
    // Review Statistics is R: a letter of the translated label that Review Statistics does not
    // use (in English L, for load, is no letter of the label).
    if (restore) items.push_back({MenuCommand::LOAD, tr("Restore Game"), {Hot_Key("Restore Game", "L")}});
    items.push_back({MenuCommand::MENU, tr("Exit to Main Menu"), {Hot_Key("Exit to Main Menu", "Q")}});
    items.push_back({MenuCommand::QUIT, tr("Exit Game"), {SDLK_F10}});
    return items;
}

std::unique_ptr<Menu> Game::End_Menu() const {
    // A recording, played back or watched, has no games of the player's to restore into.
    return std::make_unique<Menu>(End_Menu_Items(playback_mode == PlayMode::OFF));
}

std::string_view Pause_Reason_Line(const Pause_Reasons& pauses) {
    // TRANSLATORS: below "Paused" on the map, when the game window is no longer the active one.
    if (pauses.Has(Pause_Reason::FOCUS)) return tr("The window has lost the focus: click it to resume");
    // TRANSLATORS: below "Paused" on the map; Space and Pause are keys.
    if (pauses.Has(Pause_Reason::KEY)) return tr("Press Space or Pause to resume");
    return "";
}

RectType Draw_Pause_Notice(SurfaceType& map, std::string_view reason) {
    // Each line white (or pale yellow) over a black shadow, centred across the map's upper
    // part, where it leaves the City in the middle in sight.
    struct Line {
        SurfaceType text, shadow;
    };
    // TRANSLATORS: in large letters over the map while the game stands still.
    const char* paused = tr("Paused");
    // Texts wider than the map take a smaller font (the notice) or break between words (the reason).
    const int room = map.width() - 2 * Get_Scaled_Size(8);
    const int big = Fitting_Size(paused, 48, room, 16);
    std::vector<Line> lines{
        {Render_Text(paused, big, Colour{255, 255, 255}), Render_Text(paused, big, Colour{})}};
    if (!reason.empty()) {
        for (const std::string& part : Wrapped_Lines(std::string(reason), 16, room))
            lines.push_back({Render_Text(part, 16, Colour{255, 255, 200}), Render_Text(part, 16, Colour{})});
    }
    int width = 0, height = 2;
    for (const Line& l : lines) {
        width = std::max(width, l.text.width() + 2);
        height += l.text.height();
    }
    const SurfacePosition centre{map.width() / 2, map.height() / 5};
    int y = centre.y - height / 2;
    for (const Line& l : lines) {
        const int x = centre.x - l.text.width() / 2;
        map.Blit(l.shadow, {x + 2, y + 2});
        map.Blit(l.text, {x, y});
        y += l.text.height();
    }
    return RectType{centre.x - width / 2 - 2, centre.y - height / 2 - 2, width + 4, height + 4}.Clip(
        map.Rect());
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
    // The pressure meter marks where the danger ends as well as where it begins.
    BarMeterStatTuple pressure = hub.Get_Pressure_Meter();
    pressure.goal = static_cast<int>(PRESSURE_WARNING);
    std::vector<StatTuple> lines = {
        // TRANSLATORS: the City panel's headings, each a line across a narrow panel.
        {CITY_COLOUR, 18, std::string(tr("Work Units Available"))},
        {std::nullopt, std::nullopt, BarMeterStatTuple{frame.wu_unused, {255, 0, 255}, frame.avw, {0, 0, 0}}},
        {CITY_COLOUR, 12, Work_Units_Line(frame.wu_unused, frame.avw)},
        {CITY_COLOUR, 18, std::string(tr("City - Supply:Demand"))},
        // TRANSLATORS: the City's steam supply and demand; U is the unit of steam.
        {frame.demand_colour, 24, tr_f("%s U : %s U", Local_Number(hub.Get_Steam_Supply(), 1).c_str(),
                                                 Local_Number(hub.Get_Steam_Demand(), 1).c_str())},
        {CITY_COLOUR, 18, std::string(tr("City - Steam Pressure"))},
        {std::nullopt, std::nullopt, pressure},
    };
    if (frame.countdown) {
        // During a countdown the meter's heading gives way to the day the game is lost on and
        // the pressure that stops it (the panel has no room for another line at 768 lines);
        // light enough to read on either phase of the panel's flash.
        constexpr Colour COUNTDOWN_COLOUR{255, 190, 190};
        const unsigned day = static_cast<unsigned>(static_cast<int>(*frame.countdown));
        // TRANSLATORS: the game is lost on that day unless the City's steam pressure reaches
        // the value (P is the unit of pressure). One short line in a narrow panel.
        lines[5] = {COUNTDOWN_COLOUR, 12,
                    tr_f("Lost on Day %u unless %s P", day, Local_Number(PRESSURE_WARNING, 1).c_str())};
    }
    return lines;
}

SurfaceType Map_Backdrop(const SurfaceType& back_picture, int rotation, int side) {
    SurfaceType back = Rotate(back_picture, rotation / 2);
    if (rotation % 2 == 0) back = Mirror(back, true, false);
    side = std::max(side, 1);
    return Scale_Smooth(back, side, side);
}

Game::Game(Events& ev, Frame_Clock& frame_clock, std::optional<MenuCommand> restore,
           std::optional<MenuCommand> challenge, PlayMode mode, std::string playback, std::string record,
           bool watch, bool keep_game, std::optional<std::uint32_t> map_seed)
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
    // A kept recording of a restored or taken-over game starts from the state it holds.
    std::vector<std::uint8_t> start_state;
    if (mode != PlayMode::OFF) {
        auto recorder = std::make_shared<Play_and_Record>();
        Recording_Header read;
        if (Is_Playback(mode)) {
            level = recorder->begin_read(playback_file);
            read = recorder->Header();
            start_state = read.state;
        }
        if (mode == PlayMode::RECORD || mode == PlayMode::PLAYTHRU) {
            if (read.kept) {
                // A play-through copies what the kept recording says of itself.
                Recording_Header header = read;
                header.challenge = level;
                header.seed = Test_Seed(event.is_testing).value_or(0);
                recorder->begin_write_kept(record_file, header);
            } else {
                recorder->begin_write(record_file, level, Test_Seed(event.is_testing));
            }
        }
        demo = std::move(recorder);
    } else if (map_seed) {
        demo = std::make_shared<Game_Random>(*map_seed);
    }
    // Recorded and played-back games are tests and kept as the command line says; a restored
    // game is kept from the state it restores, once restored.
    keep = keep_game && mode == PlayMode::OFF;
    if (keep && !restore_pos) {
        Kept_Recording kept = Begin_Kept_Game(level, map_seed);
        if (kept.demo) {
            demo = std::move(kept.demo);
        } else {
            keep_failure = kept.error.value_or("");
        }
    }
    if (start_state.empty()) {
        g = New_Game(demo, level, mode != PlayMode::OFF || event.is_testing, &Hooks());
    } else {
        g = Game_From_State(start_state, demo, &Hooks());
    }

    header_picture = Load_Image(Images::headersm);
    back_picture = Load_Image(Images::back);
    ui = std::make_unique<User_Interface>(*g->net, *demo);
    Recreate_UI();

    if (watch && mode == PlayMode::PLAYBACK)
        viewer = std::make_unique<Viewer>(static_cast<Viewer_Host&>(*this), playback_file);
}

Game::~Game() { Finish_Keeping(); }

void Game::Recreate_UI() {
    screen = event.resurface();
    const int width = screen.width(), height = screen.height();
    Flush_Draw_Obj_Cache();
    scaled_header_picture = Scale_Image(header_picture);
    layout = Compute_Layout(width, height, scaled_header_picture.width(), scaled_header_picture.height());
    game_screen_surf = screen.Sub_Surface(layout.game_screen_rect);
    map_layer =
        SurfaceType::Create_Like(screen, layout.game_screen_rect.width, layout.game_screen_rect.height);
    picture_surf = screen.Sub_Surface(layout.picture_rect);
    stats_surf = screen.Sub_Surface(layout.stats_rect);
    global_stats_surf = screen.Sub_Surface(layout.global_stats_rect);
    controls_surf = screen.Sub_Surface(layout.controls_rect);

    Special_Refresh();
    stats_surf.Fill(Colour{0, 0, 0});

    Lay_Out_Backdrop();
    ui->Update_All();
    if (current_menu) current_menu->Force_Full_Update();
    if (key_help) Open_Key_Help();
}

void Game::Open_Key_Help() {
    if (viewer) {
        // The viewer's keys, and the end menu's once it shows.
        std::vector<Key_Help_Row> rows = Watch_Key_Rows();
        if (Menu_Shown()) {
            const std::vector<Key_Help_Row> menu = Menu_Key_Rows(current_menu->options);
            rows.insert(rows.end(), menu.begin(), menu.end());
        }
        key_help = Make_Key_Help(tr("Keys of the viewer"), rows, layout.game_screen_rect.height);
    } else if (Menu_Shown()) {
        key_help = Make_Key_Help(tr(MENU_KEY_HELP_TITLE), Menu_Screen_Key_Rows(current_menu->options),
                                 layout.game_screen_rect.height);
    } else {
        key_help = Make_Key_Help(tr("Keys and buttons"), Game_Key_Rows(), layout.game_screen_rect.height);
    }
}

void Game::Close_Key_Help() {
    key_help = SurfaceType{};
    ui->Update_Game();
    ui->stats_hash = 0;
    if (current_menu) current_menu->Force_Full_Update();
}

const SurfaceType& Game::Backdrop() const { return ui->background; }

void Game::Lay_Out_Backdrop() {
    ui->background = Map_Backdrop(back_picture, g->backdrop_rotation, layout.backdrop_side);
    ui->Update_Game();
}

void Game::Special_Refresh() {
    Draw_Side_Panel(screen, picture_surf, layout, scaled_header_picture);
    // The side panel's picture covers the City panel: it is drawn again, and all presented.
    city_panel_hash = 0;
    present_all = true;
}

void Game::Open_Menu(std::unique_ptr<Menu> menu) {
    current_menu = std::move(menu);
    current_menu->Force_Full_Update();
    present_all = true;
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
    pauses.Clear();
    fast_toggled = fast_held = false;
    resize_counter = 0;
    resize_period = static_cast<int>(g->challenge);
    if (restore_pos) {
        g->challenge = MenuCommand::INTERMEDIATE;
        Restore(*restore_pos);
    } else {
        Summary();
    }
    if (keep_failure) Post_Keep_Failure(*keep_failure);
    if (g->challenge == MenuCommand::TUTORIAL) tutor::On();

    while (loop_running) Frame();

    frame.alarm.Set(0.0);
    // The game is over or left: its kept recording is complete.
    Finish_Keeping();
    tutor::Off();
    screen = event.resurface();
    screen.Fill(Colour{0, 0, 0});
    event.Update_Window();
    // Closing the window during the review ends the program, as it does during play.
    if (review && Review(*g, g->historian, event)) quit = true;
    return quit;
}

void Game::Frame() {
    if (!viewer) {
        Frame_Steps();
        return;
    }
    // A watched recording meets its end or its damage inside a frame's steps, as the straight
    // playback does; the viewer stops there and the window stays.
    try {
        Frame_Steps();
    } catch (const PlaybackEOF&) {
        viewer->Reach_End();
    } catch (const PlaybackError& e) {
        viewer->Stop_On_Error(e.what());
    }
}

void Game::Frame_Steps() {
    // What the window system refused (at start-up, or at a key of the last frame) is told on
    // the map like any other message.
    for (const std::string& notice : event.Take_Notices()) New_Mail(notice, {255, 100, 0});
    menu_open = Menu_Shown();
    pauses.Set(Pause_Reason::MENU, menu_open);
    // The key help holds the game behind it.
    pauses.Set(Pause_Reason::HELP, static_cast<bool>(key_help));
    paused = pauses.Any();
    // The viewer's pause waits for input like an open menu; half speed's held frames do not.
    bool idle = paused;
    if (viewer) {
        const bool held = viewer->Holds(clock.Frames());
        idle = idle || viewer->Stopped();
        paused = idle || held;
        if (!paused) viewer->Count_Frame();
    }

    if (viewer) {
        clock.Tick(viewer->Frame_Rate());
    } else if (Is_Playback(playback_mode)) {
        clock.Tick(0);
    } else {
        clock.Tick(Fast_Forward() ? FRAME_RATE * 10 : FRAME_RATE);
    }

    const Alarm_State alarms_before = Alarms_Of(*g);
    g->Advance_Clock(frame, paused, *demo);
    // The map view is drawn on a layer of its own and copied to the window where it changed;
    // what lies over it (the messages, the viewer's strip, menus) is drawn on the window.
    ui->Draw_Game(map_layer, *g->season_fx, paused);
    if (!menu_open && pauses.Any() && !key_help) {
        // The map view restores the notice's area from its background next frame.
        ui->Update_Area(Draw_Pause_Notice(map_layer, Pause_Reason_Line(pauses)));
    }
    const RectType& map = layout.game_screen_rect;
    const auto on_window = [&map](const RectType& area) {
        const RectType clipped = area.Clip({0, 0, map.width, map.height});
        return RectType{clipped.left + map.left, clipped.top + map.top, clipped.width, clipped.height};
    };
    // Only what changed is presented: on the map and over it, and the panels that changed.
    // A menu may lie anywhere: then the whole window.
    std::vector<RectType> changed;
    const std::optional<std::vector<RectType>> map_areas =
        ui->Copy_Changed_Areas(map_layer, game_screen_surf);
    if (map_areas) {
        for (const RectType& area : *map_areas) changed.push_back(on_window(area));
    } else {
        changed.push_back(map);
    }
    // While the viewer's strip is up, the messages stand on it rather than under it.
    const std::optional<Watch_View> strip = viewer ? viewer->Strip_View() : std::nullopt;
    std::optional<int> mail_floor;
    if (strip) {
        const int side = game_screen_surf.height();
        mail_floor = std::max(side - Strip_Area(side, static_cast<int>(strip->status.size())).height, 0);
    }
    for (const RectType& area : Show_Mail(game_screen_surf, map_layer, map_areas, mail_floor))
        changed.push_back(on_window(area));

    if (ui->Draw_Stats(stats_surf, g->Default_Stats(frame.cur_time), g->Brief_Stats(frame.cur_time)))
        changed.push_back(layout.stats_rect);
    if (ui->Draw_Controls(controls_surf)) changed.push_back(layout.controls_rect);
    frame.bright = Panel_Flash_Bright(static_cast<std::int64_t>(SDL_GetTicks()), idle || !g->game_running);
    g->Check_Pressure(frame, paused);
    if (Draw_City_Panel()) changed.push_back(layout.global_stats_rect);
    // What lies over the map view this frame: the next frame presents its area again, in
    // case it went.
    std::vector<RectType> over;
    if (const std::optional<RectType> box = tutor::Draw(screen)) over.push_back(*box);
    if (menu_open) {
        // The map under it may have been copied over it.
        current_menu->Draw_Again();
        current_menu->Draw(screen, std::nullopt);
        frame.alarm.Set(0.0);
    }
    if (strip) {
        viewer->Strip().Draw(game_screen_surf, *strip);
        if (const auto area = viewer->Strip().Shown_Area()) over.push_back(on_window(*area));
    }
    if (key_help) {
        const RectType at{map.left + (map.width - key_help.width()) / 2,
                          map.top + (map.height - key_help.height()) / 2, key_help.width(),
                          key_help.height()};
        screen.Blit(key_help, at.topleft());
        over.push_back(at);
    }
    changed.insert(changed.end(), overlays.begin(), overlays.end());
    changed.insert(changed.end(), over.begin(), over.end());
    overlays = std::move(over);
    Present(changed, present_all || menu_open);
    // A menu closed in this frame's input leaves its last picture: the next frame presents all.
    present_all = menu_open;
    if (strip) viewer->Strip().Undraw(game_screen_surf);

    g->Season_Frame(paused);
    g->Run_Timers(frame, paused);
    if (g->Check_End(frame, paused, *demo)) {
        Open_Menu(End_Menu());
        menu_kind = Menu_Kind::END;
        if (viewer) viewer->Game_Ended();
        // The autosave of a game that is now over has nothing left to continue.
        if (owns_autosave) Remove_Autosave();
    }
    const Alarm_State alarms_after = Alarms_Of(*g);
    if (Alarm_Raised(alarms_before, alarms_after)) {
        Stop_Fast_Forward();
        // Each season's start is kept, so that a crash loses at most one season.
        if (alarms_after.season != alarms_before.season && alarms_before.season != Season::START) {
            Autosave_Game();
        }
    }

    g->Sample_History(frame, paused);
    // The player's part comes last, replayed or live: whatever the player does in this
    // frame's input or while paused after it, a playback replays here.
    g->Replay_Actions(paused, *demo, *ui, *this);

    if (Play_and_Record* kept = Kept_Source()) {
        if (std::optional<std::string> failure = kept->Take_Write_Failure()) Post_Keep_Failure(*failure);
        // The history's byte limit counts the game being written as it grows.
        if (!kept_watch || kept_watch->File() != kept->Record_File()) kept_watch.emplace(kept->Record_File());
        kept_watch->Check();
    }
    if (viewer) viewer->Prepare(idle);

    // A viewer still preparing its film goes on while paused, between looks at the input.
    Event e = idle && !(viewer && viewer->Preparing()) ? event.wait() : event.poll();
    while (e.type != Event_Kind::EMPTY) {
        Handle_Event(e);
        // A command chosen by this event is carried out before the next event is read, which
        // then reaches whatever the command opened: R then 1, typed within one frame, open
        // the slots and restore slot 1.
        if (Menu_Shown() && current_menu->Get_Command()) Handle_Menu_Command();
        // Once the game is left, what follows is the title's.
        if (!loop_running) break;
        e = event.poll();
    }
    // A menu that opened during this frame's input may already have its command: handle it
    // now, so that Escape pressed twice within one frame leaves no menu waiting on the screen.
    if (menu_open || Menu_Shown()) Handle_Menu_Command();
    if (take_over_asked) Play_On_From_Here();

    if (playback_mode == PlayMode::PLAYBACK && !viewer) {
        if (++resize_counter >= resize_period) {
            resize_counter = 0;
            resize_period += resize_period / 8;
            Recreate_UI();
        }
    }
}

void Game::Present(const std::vector<RectType>& changed, bool all) {
    unpresented_all = unpresented_all || all;
    for (const RectType& area : changed) {
        if (area.width > 0 && area.height > 0) Merge_Update_Area(unpresented, area);
    }
    // Fast frames (a playback, fast forward) come faster than a screen shows them: they are
    // drawn, but presented at most presents_per_second times a second, with what changed since.
    const auto now = std::chrono::steady_clock::now();
    const bool fast = Is_Playback(playback_mode) || Fast_Forward();
    if (fast && !paused && presents_per_second > 0 &&
        now - last_present < std::chrono::microseconds(1'000'000 / presents_per_second))
        return;
    if (on_present && (unpresented_all || !unpresented.empty()))
        on_present(screen, unpresented, unpresented_all);
    if (unpresented_all) {
        event.Update_Window();
    } else if (!unpresented.empty()) {
        event.Update_Window(unpresented);
    }
    unpresented.clear();
    unpresented_all = false;
    last_present = now;
}

bool Game::Fast_Forward() const { return ui->Is_Fast_Forward() || fast_toggled || fast_held; }

void Game::Stop_Fast_Forward() {
    fast_toggled = fast_held = false;
    ui->Cancel_Fast_Forward();
}

bool Game::Speed_Key(const Event& e) {
    if (e.type == Event_Kind::KEY_UP) {
        if (e.key == SDLK_TAB) fast_held = false;
        return e.key == SDLK_TAB;
    }
    if (e.key == Fast_Forward_Key()) {
        fast_toggled = !fast_toggled;
        if (!fast_toggled) ui->Cancel_Fast_Forward();
        return true;
    }
    switch (e.key) {
        case SDLK_PAUSE:
        case SDLK_SPACE:
            pauses.Toggle(Pause_Reason::KEY);
            return true;
        case SDLK_TAB:
            fast_held = true;
            return true;
        default:
            return false;
    }
}

std::optional<std::string> Game::Autosave_Game() {
    // Recorded and played-back games are tests: they leave the player's files alone. A
    // tutorial cannot be restored into its lesson, and a finished game has nothing to keep.
    if (playback_mode != PlayMode::OFF || g->challenge == MenuCommand::TUTORIAL || !g->game_running)
        return std::nullopt;
    const std::string label =
        Slot_Label(g->game_time.Get_Day(), g->season_fx->name, g->challenge, Save_Time_Now());
    std::optional<std::string> error = Autosave(*g, label);
    if (error) {
        // TRANSLATORS: %s says what failed.
        New_Mail(tr_f("The game could not be autosaved. %s", error->c_str()), {255, 100, 0});
    } else {
        owns_autosave = true;
    }
    return error;
}

void Game::Leave(bool to_desktop) {
    // The map is not drawn again: the caller shows a failure where the player goes next.
    leave_autosave_failure = Autosave_Game();
    loop_running = false;
    if (to_desktop) quit = true;
}

Play_and_Record* Game::Kept_Source() const {
    if (!demo || !Is_Kept(*demo)) return nullptr;
    return dynamic_cast<Play_and_Record*>(demo.get());
}

void Game::Keep_From_State(std::string_view origin) {
    Kept_Recording kept = Begin_Kept_From_State(*g, origin);
    if (!kept.demo) {
        Post_Keep_Failure(kept.error.value_or(""));
        return;
    }
    keep_failure_posted = false;
    demo = std::move(kept.demo);
    // The view and its player actions record through the new source: a view of its own.
    ui = std::make_unique<User_Interface>(*g->net, *demo);
    Recreate_UI();
}

void Game::Finish_Keeping() {
    if (Play_and_Record* kept = Kept_Source()) Finish_Kept_Game(*kept, *g);
}

void Game::Post_Keep_Failure(const std::string& reason) {
    if (keep_failure_posted) return;
    keep_failure_posted = true;
    // The history's own texts may already say what failed, in English or translated.
    const std::string prefix(KEPT_FAILURE);
    if (reason.starts_with(prefix) || reason.starts_with(tr(prefix.c_str()))) {
        New_Mail(reason, {255, 100, 0});
    } else {
        // TRANSLATORS: the game is not being kept in the list of past games; %s says why.
        New_Mail(tr_f("This game is not being kept: %s", reason.c_str()), {255, 100, 0});
    }
}

bool Game::Menu_Shown() const {
    return viewer_menu || ui->Is_Menu_Open() || !g->game_running || (viewer && viewer->At_End());
}

bool Game::Draw_City_Panel() {
    std::vector<StatTuple> lines = City_Panel_Lines(*g->net->hub, frame);
    Fit_Stat_Lines(lines, global_stats_surf.width());
    const Colour back = frame.stats_back;
    const std::size_t hash =
        Stats_Hash(lines) ^
        (static_cast<std::size_t>(back.r * 65536 + back.g * 256 + back.b) * 0x9e3779b97f4a7c15ULL);
    if (hash == city_panel_hash) return false;
    global_stats_surf.Fill(back);
    Draw_Stats_Window(global_stats_surf, lines, back);
    city_panel_hash = hash;
    return true;
}

void Game::Handle_Event(const Event& e) {
    switch (e.type) {
        case Event_Kind::QUIT:
            Leave(true);
            return;
        case Event_Kind::WINDOW_RESIZED:
            Recreate_UI();
            return;
        default:
            break;
    }
    if (Key_Help_Event(e)) return;
    if (viewer) {
        viewer->Handle_Event(e);
        return;
    }
    if (Is_Playback(playback_mode)) return;
    // Where input goes follows the menu as it is now, not as it was when the frame began:
    // a key that opens the menu and the next one, read in the same frame, reach the map view
    // and then the menu, in the order the player pressed them.
    const bool in_menu = Menu_Shown();
    switch (e.type) {
        case Event_Kind::ACTIVITY:
            if (e.state == APPINPUTFOCUS) {
                pauses.Set(Pause_Reason::FOCUS, e.gain == 0);
                // A key released while the window was away never says so.
                if (e.gain == 0) fast_held = false;
            }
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
                    if (ui->Take_Pause_Press()) pauses.Toggle(Pause_Reason::KEY);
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
        case Event_Kind::KEY_UP:
            Speed_Key(e);
            break;
        case Event_Kind::KEY_DOWN:
            if (in_menu) {
                current_menu->Key_Press(e.key);
            } else if (!Speed_Key(e)) {
                ui->Key_Press(e.key);
            }
            if (event.is_testing) {
                switch (e.key) {
                    case SDLK_F10:
                        demo->Special_Action("ADVANCE", *this);
                        break;
                    case SDLK_F9:
                        screen.Fill(Colour{255, 255, 255});
                        present_all = true;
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

bool Game::Key_Help_Event(const Event& e) {
    // A straight playback takes no input; a watched one is the viewer's screen.
    if (Is_Playback(playback_mode) && !viewer) return false;
    // Over the key help, any key or click only closes it; nothing behind it sees the input.
    if (key_help) {
        if (e.type == Event_Kind::KEY_DOWN || e.type == Event_Kind::MOUSE_BUTTON_DOWN) {
            Close_Key_Help();
            return true;
        }
        return e.type == Event_Kind::MOUSE_MOTION;
    }
    if (e.type == Event_Kind::KEY_DOWN && Is_Key_Help_Key(e.key, e.shift)) {
        Open_Key_Help();
        return true;
    }
    return false;
}

void Game::Handle_Menu_Command() {
    const std::optional<MenuCommand> cmd = current_menu->Get_Command();
    current_menu->Select(std::nullopt);
    if (!cmd) return;
    // Whatever the viewer's menu or question chose closes it.
    viewer_menu = false;
    if (menu_kind == Menu_Kind::TAKE_OVER) {
        if (*cmd == MenuCommand::TAKE_OVER) take_over_asked = true;
        Set_Watch_Menu(false);
        ui->Reset();
        return;
    }
    if (menu_kind == Menu_Kind::IN_GAME || menu_kind == Menu_Kind::END) {
        switch (*cmd) {
            case MenuCommand::QUIT:
                Leave(true);
                ui->Reset();
                break;
            case MenuCommand::MENU:
                Leave(false);
                ui->Reset();
                break;
            case MenuCommand::SAVE:
                Open_Menu(std::make_unique<Save_Menu>(true));
                menu_kind = Menu_Kind::SAVE;
                break;
            case MenuCommand::LOAD:
                slots_from = menu_kind;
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
            const std::string label =
                Slot_Label(g->game_time.Get_Day(), g->season_fx->name, g->challenge, Save_Time_Now());
            const std::optional<std::string> error = Save_Game(*g, *demo, *cmd, label);
            New_Mail(error ? *error : std::string(tr("Game saved.")));
        }
    }
    Special_Refresh();
    if (std::exchange(slots_from, Menu_Kind::IN_GAME) == Menu_Kind::END && !g->game_running) {
        // Cancelled, or the restore failed: the game is still over.
        Open_Menu(End_Menu());
        menu_kind = Menu_Kind::END;
    } else {
        current_menu =
            std::make_unique<Toggle_Sound_Menu>(In_Game_Menu_Items(g->challenge == MenuCommand::TUTORIAL));
        menu_kind = Menu_Kind::IN_GAME;
    }
    ui->Reset();
}

Game_Data& Game::Restore(MenuCommand cmd) {
    Load_Result result =
        cmd == MenuCommand::CONTINUE ? Load_Autosave(g->version) : Restore_Game(*g, *demo, cmd);
    if (result.data) {
        // The game played so far ends its kept recording here; the restored one starts its own.
        Finish_Keeping();
        g = std::move(result.data);
        // The autosave belongs to the game that wrote it: once a slot's game replaces the
        // one played, ending it leaves the autosave to its own game.
        owns_autosave = cmd == MenuCommand::CONTINUE;
        ui->Set_Network(*g->net);
        // The restored game has its own orientation of the backdrop.
        Lay_Out_Backdrop();
        Initialise_Mail();
        Set_Mail_Day(g->game_time.time());
        DIFFICULTY.Set(g->challenge);
        // TRANSLATORS: %s is a season's name ("Storm").
        New_Mail(tr_f("Game restored. It is the %s season.", Shown_Season_Name(g->season_fx->name).c_str()));
        Summary();
        if (keep) Keep_From_State(cmd == MenuCommand::CONTINUE ? "Continued game" : "Restored game");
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
            // TRANSLATORS: a key of the test mode saved no picture of the screen; %s says why.
            New_Mail(tr_f("Screenshot not saved: %s", failure->c_str()));
        } else {
            // TRANSLATORS: the test mode's key saved a picture of the screen.
            New_Mail(tr("SCREENSHOT CHEAT"));
        }
    } else {
        // TRANSLATORS: a damaged recording names a test action the game does not know (%s).
        throw PlaybackError(tr_f("Unknown special action: %s", std::string(name).c_str()));
    }
}

Menu* Game::Shown_Menu() { return Menu_Shown() ? current_menu.get() : nullptr; }

void Game::Seek(long target_frame) {
    if (viewer) viewer->Seek(target_frame);
}

bool Game::Close_Asked() {
    for (Event e = event.poll(); e.type != Event_Kind::EMPTY; e = event.poll()) {
        if (e.type == Event_Kind::QUIT) {
            Leave(true);
            return true;
        }
        // Escape gives the jump up, and the viewer stays where it was.
        if (e.type == Event_Kind::KEY_DOWN && e.key == SDLK_ESCAPE) return true;
    }
    return false;
}

void Game::Adopt_Jump(Driver::Handover handover, bool at_end) {
    // The old data outlives the view that points into it.
    std::unique_ptr<Game_Data> old = std::move(g);
    demo = std::move(handover.demo);
    g = std::move(handover.game);
    Persisting_Sound alarm = frame.alarm;
    frame = handover.frame;
    frame.hooks = &Hooks();
    frame.alarm = alarm;
    ui = std::make_unique<User_Interface>(*g->net, *demo);
    old.reset();

    Initialise_Mail();
    Set_Mail_Day(g->game_time.Get_Day());
    if (at_end) {
        current_menu = End_Menu();
        menu_kind = Menu_Kind::END;
        std::cout << tr("End of recording") << std::endl;
    } else {
        current_menu =
            std::make_unique<Toggle_Sound_Menu>(In_Game_Menu_Items(g->challenge == MenuCommand::TUTORIAL));
        menu_kind = Menu_Kind::IN_GAME;
    }
    Recreate_UI();
}

void Game::Take_Over() {
    // The game taken over becomes the unfinished game once left: the one the autosave keeps
    // now is named, and kept unless the player says otherwise. T again, as the answer's key,
    // takes over.
    const bool answered = viewer_menu && menu_kind == Menu_Kind::TAKE_OVER;
    const std::optional<Unfinished_Game> unfinished = answered ? std::nullopt : Find_Unfinished_Game();
    if (!unfinished) {
        if (answered) Set_Watch_Menu(false);
        take_over_asked = true;
        return;
    }
    for (const std::string& line : Replace_Question(*unfinished, Replacing::TAKEN_OVER)) {
        New_Mail(line, {255, 255, 0});
        std::cout << line << '\n';
    }
    std::cout << std::flush;
    Open_Menu(std::make_unique<Menu>(std::vector<MenuItem>{
        {std::nullopt, std::nullopt, {}},
        // TRANSLATORS: answers the question before a watched game is taken over.
        {MenuCommand::TAKE_OVER, tr("Take Over"), {Hot_Key("Take Over", "T")}},
        {std::nullopt, std::nullopt, {}},
        {MenuCommand::CANCEL, tr("Cancel"), {SDLK_ESCAPE}},
    }));
    menu_kind = Menu_Kind::TAKE_OVER;
    viewer_menu = true;
}

void Game::Set_Watch_Menu(bool shown) {
    Open_Menu(std::make_unique<Toggle_Sound_Menu>(In_Game_Menu_Items(true)));
    menu_kind = Menu_Kind::IN_GAME;
    viewer_menu = shown;
}

void Game::Play_On_From_Here() {
    take_over_asked = false;
    const double day = g->game_time.Get_Day();
    // TRANSLATORS: the player took over a watched recording at this frame and game day.
    std::cout << tr_f("Taken over at frame %ld, day %g", viewer->Frame(), day) << std::endl;
    viewer.reset();
    playback_mode = PlayMode::OFF;
    // The game goes on from its snapshot decoded, exactly as the playback of its kept
    // recording rebuilds it, and draws from a source of its own, kept or not.
    const std::vector<std::uint8_t> state = Encode_Snapshot(*g);
    demo = std::make_shared<Game_Random>();
    std::unique_ptr<Game_Data> old = std::move(g);
    g = Game_From_State(state, demo, &Hooks());
    // The squares that flashed a loss go on flashing: the player sees the frame watched.
    g->net->losses.flashes = old->net->losses.flashes;
    ui = std::make_unique<User_Interface>(*g->net, *demo);
    old.reset();
    keep = true;
    Keep_From_State(Taken_Over_Origin(Read_Kept_Game(playback_file), day));
    playback_file.clear();
    // The player takes over a still game, and starts it when ready.
    pauses.Set(Pause_Reason::KEY, true);
    current_menu =
        std::make_unique<Toggle_Sound_Menu>(In_Game_Menu_Items(g->challenge == MenuCommand::TUTORIAL));
    menu_kind = Menu_Kind::IN_GAME;
    New_Mail(tr("You have taken over this game. Press Space to play on."));
    Recreate_UI();
}

void Game::Open_End_Menu() {
    Open_Menu(End_Menu());
    menu_kind = Menu_Kind::END;
}

const std::optional<std::string>& Game::Watch_Error() const {
    static const std::optional<std::string> none;
    return viewer ? viewer->Error() : none;
}

const std::optional<std::string>& Game::Watch_Damage() const {
    static const std::optional<std::string> none;
    return viewer ? viewer->Damage() : none;
}

}  // namespace tolvane
