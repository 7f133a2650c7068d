// One game on the screen: sets the game up, lays out the play screen and runs the frame loop
// with its input, menus, saving and restoring, until the player leaves the game.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/primitives.h"
#include "canvas/events.h"
#include "canvas/frame_clock.h"
#include "canvas/surface.h"
#include "game/game_data.h"
#include "random/game_random.h"

namespace tolvane {

class City_Node;
class User_Interface;
class Menu;

// The screen's rectangles for a drawable area of width x height (the side panel's picture
// is `picture_w` x `picture_h` once scaled).
struct Game_Layout {
    int menu_margin = 0, menu_width = 0, margin = 0;
    RectType game_screen_rect, picture_rect, stats_rect, global_stats_rect, controls_rect;
    // Side of the map backdrop.
    int backdrop_side = 0;
};
Game_Layout Compute_Layout(int width, int height, int picture_w, int picture_h);

// The side panel's texture, brass edgings and header picture, drawn on `screen` (the drawable
// area) with the picture view `picture_surf` laid out by `layout`.
void Draw_Side_Panel(SurfaceType& screen, SurfaceType& picture_surf, const Game_Layout& layout,
                     const SurfaceType& header);
// The City panel's seven lines: work units, supply and demand, pressure.
std::vector<StatTuple> City_Panel_Lines(const City_Node& hub, const Frame_State& frame);
// The map backdrop in orientation `rotation` (0 to 7), scaled to `side` pixels square.
SurfaceType Map_Backdrop(const SurfaceType& back_picture, int rotation, int side);

// The in-game menu's entries; a tutorial game has no save and restore rows.
std::vector<MenuItem> In_Game_Menu_Items(bool tutorial);
// The end menu's entries.
std::vector<MenuItem> End_Menu_Items();

class Game : public Special_Action_Target {
  public:
    Game(Events& event, Frame_Clock& clock, std::optional<MenuCommand> restore_pos,
         std::optional<MenuCommand> challenge, PlayMode playback_mode, std::string playback_file,
         std::string record_file);
    ~Game() override;
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    // Runs the game until the player leaves it; true when the player asked to leave the program.
    bool Main_Loop();
    void Recreate_UI();
    void Special_Refresh();
    void Special_Action(std::string_view name) override;
    // Restores the slot and returns the game data now in use.
    Game_Data& Restore(MenuCommand cmd);
    void Summary() { g->Summary(); }

    Game_Data& Data() { return *g; }
    const Game_Layout& Layout() const { return layout; }

  private:
    void Frame();
    void Handle_Event(const Event& e);
    void Handle_Menu_Command();
    // Whether a menu is open now: the player's in-game menu, or the end menu of a finished game.
    bool Menu_Shown() const;
    void Draw_City_Panel();
    void Open_Menu(std::unique_ptr<Menu> menu);
    // The key help of the screen as it is now (the open menu's, else the map's and panel's).
    void Open_Key_Help();
    void Close_Key_Help();

    Events& event;
    Frame_Clock& clock;
    std::shared_ptr<Game_Random> demo;
    PlayMode playback_mode;
    std::string playback_file, record_file;
    std::optional<MenuCommand> restore_pos;
    std::unique_ptr<Game_Data> g;
    std::unique_ptr<User_Interface> ui;
    SurfaceType header_picture, back_picture;

    SurfaceType screen;
    Game_Layout layout;
    SurfaceType scaled_header_picture;
    SurfaceType game_screen_surf, picture_surf, stats_surf, global_stats_surf, controls_surf;

    std::unique_ptr<Menu> current_menu;
    // What the current menu is, so that its command is handled the right way.
    enum class Menu_Kind { IN_GAME, END, SAVE, RESTORE } menu_kind = Menu_Kind::IN_GAME;
    Frame_State frame;
    bool loop_running = true, quit = false, review = false, has_input_focus = true;
    bool paused = false, menu_open = false;
    // The key help's panel while it is open, else empty.
    SurfaceType key_help;
    int resize_counter = 0, resize_period = 0;
};

}  // namespace tolvane
