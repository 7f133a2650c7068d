// An off-screen play screen: the game's layout and the drawing steps of one frame, drawn into
// a plain surface without a window, for the contact sheet and the frame benchmark.
#pragma once

#include <memory>

#include "canvas/surface.h"
#include "game/game_data.h"
#include "play/game.h"
#include "play/ui.h"
#include "random/game_random.h"

namespace tolvane {

// The module-wide messages, the drawing height and the data files must be set up first.
class Offscreen_Play_Screen {
  public:
    // Lays out a width x height screen (as a new layout of the game does) around the game's
    // network; the screen height notification goes out for `height`.
    Offscreen_Play_Screen(Game_Data& game, Game_Random& demo, int width, int height);
    ~Offscreen_Play_Screen();
    Offscreen_Play_Screen(const Offscreen_Play_Screen&) = delete;
    Offscreen_Play_Screen& operator=(const Offscreen_Play_Screen&) = delete;

    // The drawing work of one frame, in the game loop's order: the map view on its layer,
    // copied to the screen where it changed, the messages over it, the stats panel, the
    // control panel, the City panel, the tutorial's box and an open menu.
    void Draw_Frame(const Frame_State& frame, bool paused);

    Game_Data& g;
    std::unique_ptr<User_Interface> ui;
    SurfaceType screen;
    Game_Layout layout;
    SurfaceType game_screen_surf, picture_surf, stats_surf, global_stats_surf, controls_surf;
    SurfaceType map_layer;
    // Shown over the screen when set (the in-game menu).
    std::unique_ptr<Menu> menu;
};

}  // namespace tolvane
