// The play screen drawn off-screen, step for step as the game loop lays it out and draws it.
#include "play_screen.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "screen/draw.h"
#include "screen/draw_effects.h"
#include "screen/draw_obj.h"
#include "screen/mail.h"
#include "screen/menu.h"
#include "screen/resource.h"
#include "screen/screen_height.h"
#include "screen/stats.h"
#include "tutorial/tutor_draw.h"
#include "world/map_items.h"
#include "world/network.h"

namespace tolvane {

Offscreen_Play_Screen::Offscreen_Play_Screen(Game_Data& game, Game_Random& demo, int width, int height)
    : g(game), ui(std::make_unique<User_Interface>(*game.net, demo)) {
    screen = SurfaceType::Create_Opaque(width, height);
    Set_Screen_Height(height);
    Flush_Draw_Obj_Cache();
    const SurfaceType header = Scale_Image(Load_Image(Images::headersm));
    layout = Compute_Layout(width, height, header.width(), header.height());
    game_screen_surf = screen.Sub_Surface(layout.game_screen_rect);
    picture_surf = screen.Sub_Surface(layout.picture_rect);
    stats_surf = screen.Sub_Surface(layout.stats_rect);
    global_stats_surf = screen.Sub_Surface(layout.global_stats_rect);
    controls_surf = screen.Sub_Surface(layout.controls_rect);
    Draw_Side_Panel(header);
    stats_surf.Fill(Colour{0, 0, 0});

    const int rotation = g.backdrop_rotation;
    SurfaceType back = Rotate(Load_Image(Images::back), rotation / 2);
    if (rotation % 2 == 0) back = Mirror(back, true, false);
    const int side = std::max(layout.backdrop_side, 1);
    ui->background = Scale_Smooth(back, side, side);
    ui->Update_All();
}

Offscreen_Play_Screen::~Offscreen_Play_Screen() = default;

void Offscreen_Play_Screen::Draw_Side_Panel(const SurfaceType& header) {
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

void Offscreen_Play_Screen::Draw_City_Panel(const Frame_State& frame) {
    const City_Node& hub = *g.net->hub;
    global_stats_surf.Fill(frame.stats_back);
    char supply[64];
    std::snprintf(supply, sizeof supply, "%1.1f U : %1.1f U", hub.Get_Steam_Supply(), hub.Get_Steam_Demand());
    const std::vector<StatTuple> lines{
        {CITY_COLOUR, 18, std::string("Work Units Available")},
        {std::nullopt, std::nullopt, BarMeterStatTuple{frame.wu_unused, {255, 0, 255}, frame.avw, {0, 0, 0}}},
        {CITY_COLOUR, 12, std::to_string(frame.wu_unused) + " of " + std::to_string(frame.avw) + " total"},
        {CITY_COLOUR, 18, std::string("City - Supply:Demand")},
        {frame.demand_colour, 24, std::string(supply)},
        {CITY_COLOUR, 18, std::string("City - Steam Pressure")},
        {std::nullopt, std::nullopt, hub.Get_Pressure_Meter()},
    };
    Draw_Stats_Window(global_stats_surf, lines);
}

void Offscreen_Play_Screen::Draw_Frame(const Frame_State& frame, bool paused, bool undraw_messages) {
    ui->Draw_Game(game_screen_surf, *g.season_fx, paused);
    ui->Draw_Stats(stats_surf, g.Default_Stats(frame.cur_time));
    ui->Draw_Controls(controls_surf);
    Draw_City_Panel(frame);
    tutor::Draw(screen);
    if (menu) {
        menu->Draw(screen, std::nullopt);
        // The loop reads and clears the menu's choice every frame, which redraws it over the
        // map view at the next frame.
        menu->Select(std::nullopt);
    }
    Draw_Mail(game_screen_surf);
    if (undraw_messages) Undraw_Mail(game_screen_surf);
}

}  // namespace tolvane
