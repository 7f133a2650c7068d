// The play screen drawn off-screen, step for step as the game loop lays it out and draws it.
#include "play_screen.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "canvas/draw.h"
#include "canvas/draw_effects.h"
#include "canvas/draw_obj.h"
#include "canvas/mail.h"
#include "canvas/menu.h"
#include "canvas/resource.h"
#include "canvas/screen_height.h"
#include "canvas/stats.h"
#include "play/tutor_draw.h"
#include "world/map_items.h"
#include "world/network.h"

namespace tolvane {

// Sets up a play screen on a plain surface and draws frames into it. The constructor derives the
// layout from the screen size and the scaled header, then cuts the panels out of `screen` as
// sub-surfaces, so whatever is drawn into a panel shows in `screen` without a copy. The map is
// drawn on a layer of its own, from which Draw_Frame copies the changed areas. The side panel is
// drawn once here; Draw_Frame leaves it alone.
Offscreen_Play_Screen::Offscreen_Play_Screen(Game_Data& game, Game_Random& demo, int width, int height)
    : g(game), ui(std::make_unique<User_Interface>(*game.net, demo)) {
    screen = SurfaceType::Create_Opaque(width, height);
    Set_Screen_Height(height);
    // One process may build screens of several heights in turn, so object drawings cached for an
    // earlier height must not be used at this one.
    Flush_Draw_Obj_Cache();
    const SurfaceType header = Scale_Image(Load_Image(Images::headersm));
    layout = Compute_Layout(width, height, header.width(), header.height());
    game_screen_surf = screen.Sub_Surface(layout.game_screen_rect);
    map_layer = SurfaceType::Create_Like(screen, layout.game_screen_rect.width, layout.game_screen_rect.height);
    picture_surf = screen.Sub_Surface(layout.picture_rect);
    stats_surf = screen.Sub_Surface(layout.stats_rect);
    global_stats_surf = screen.Sub_Surface(layout.global_stats_rect);
    controls_surf = screen.Sub_Surface(layout.controls_rect);
    Draw_Side_Panel(screen, picture_surf, layout, header);
    stats_surf.Fill(Colour{0, 0, 0});

    // The backdrop's size comes from the layout, so this has to follow Compute_Layout.
    ui->background = Map_Backdrop(Load_Image(Images::back), g.backdrop_rotation, layout.backdrop_side);
    ui->Update_All();
}

Offscreen_Play_Screen::~Offscreen_Play_Screen() = default;

void Offscreen_Play_Screen::Draw_Frame(const Frame_State& frame, bool paused) {
    ui->Draw_Game(map_layer, *g.season_fx, paused);
    // The copy is an argument, so it is finished before Show_Mail starts and the messages land on
    // top of the fresh map.
    Show_Mail(game_screen_surf, map_layer, ui->Copy_Changed_Areas(map_layer, game_screen_surf));
    ui->Draw_Stats(stats_surf, g.Default_Stats(frame.cur_time), g.Brief_Stats(frame.cur_time));
    ui->Draw_Controls(controls_surf);
    global_stats_surf.Fill(frame.stats_back);
    Draw_Stats_Window(global_stats_surf, City_Panel_Lines(*g.net->hub, frame), frame.stats_back);
    tutor::Draw(screen);
    // Drawn last so that the menu covers the panels and the tutorial's box; a null menu means none
    // is open.
    if (menu) {
        menu->Draw(screen, std::nullopt);
        // The loop reads and clears the menu's choice every frame, which redraws it over the
        // map view at the next frame.
        menu->Select(std::nullopt);
    }
}

}  // namespace tolvane
