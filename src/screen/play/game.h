// One game on the screen: sets the game up, lays out the play screen and runs the frame loop
// with its input, menus, saving and restoring, until the player leaves the game.
#pragma once

#include <chrono>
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
#include "game/pause.h"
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

// The second line of the "Paused" notice for the reasons holding the game ("" for none).
std::string_view Pause_Reason_Line(const Pause_Reasons& pauses);
// Draws "Paused" and `reason` (when not empty) centred on the map; returns the area drawn.
RectType Draw_Pause_Notice(SurfaceType& map, std::string_view reason);

// The in-game menu's entries; a tutorial game has no save and restore rows.
std::vector<MenuItem> In_Game_Menu_Items(bool tutorial);
// The end menu's entries.
std::vector<MenuItem> End_Menu_Items();

// How often a fast game (a playback, fast forward) presents its frames at most.
inline constexpr int PRESENTS_PER_SECOND = 100;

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
    const Pause_Reasons& Pauses() const { return pauses; }
    // Holds or releases the game for an overlay drawn over it (the key help).
    void Set_Overlay_Pause(bool on) { pauses.Set(Pause_Reason::HELP, on); }
    // Whether the game runs fast now: the panel's button held, Tab held or F toggled on.
    bool Fast_Forward() const;

  private:
    void Frame();
    void Handle_Event(const Event& e);
    void Handle_Menu_Command();
    // Whether a menu is open now: the player's in-game menu, or the end menu of a finished game.
    bool Menu_Shown() const;
    // Presents the areas that changed (all of the window with `all`), or keeps them for a
    // later present when frames come too fast to show.
    void Present(const std::vector<RectType>& changed, bool all);
    // Draws the City panel when its lines or colours changed; true when it drew.
    bool Draw_City_Panel();
    void Open_Menu(std::unique_ptr<Menu> menu);
    // Drops fast forward back to normal speed, the panel's button released.
    void Stop_Fast_Forward();
    // The keys of pause and fast forward; true when the key was one of them.
    bool Speed_Key(const Event& e);
    // Saves an unfinished, unrecorded game as the autosave; a failure is posted as a message.
    void Autosave_Game();
    // Leaves the game: with `to_desktop` the program as well.
    void Leave(bool to_desktop);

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
    bool loop_running = true, quit = false, review = false;
    Pause_Reasons pauses;
    bool paused = false, menu_open = false;
    // Fast forward by key: F toggles it, Tab runs it while held.
    bool fast_toggled = false, fast_held = false;
    // Whether the next frame must present the whole window (after a new layout, the side
    // panel's redraw, or a menu), rather than only what changed; and what the City panel shows.
    bool present_all = true;
    std::size_t city_panel_hash = 0;
    // What was drawn but not yet presented, and when the window was last presented.
    std::vector<RectType> unpresented;
    bool unpresented_all = false;
    std::chrono::steady_clock::time_point last_present;
    // Whether the autosave is this game's (continued from it, or written by it), so that
    // the end of this game removes it.
    bool owns_autosave = false;
    int resize_counter = 0, resize_period = 0;
};

}  // namespace tolvane
