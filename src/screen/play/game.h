// One game on the screen: sets the game up, lays out the play screen and runs the frame loop
// with its input, menus, saving and restoring, until the player leaves the game.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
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
#include "game/kept_games.h"
#include "play/viewer.h"
#include "play/watch_strip.h"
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
// The City panel's lines: work units, supply and demand, pressure, and during a danger
// countdown its day and the pressure that stops it.
std::vector<StatTuple> City_Panel_Lines(const City_Node& hub, const Frame_State& frame);
// The map backdrop in orientation `rotation` (0 to 7), scaled to `side` pixels square.
SurfaceType Map_Backdrop(const SurfaceType& back_picture, int rotation, int side);

// The second line of the "Paused" notice for the reasons holding the game ("" for none).
std::string_view Pause_Reason_Line(const Pause_Reasons& pauses);
// Draws "Paused" and `reason` (when not empty) centred on the map; returns the area drawn.
RectType Draw_Pause_Notice(SurfaceType& map, std::string_view reason);

// The in-game menu's entries; a tutorial game has no save and restore rows.
std::vector<MenuItem> In_Game_Menu_Items(bool tutorial);
// The end menu's entries; with `restore`, Restore Game as well (a game played, not a
// recording).
std::vector<MenuItem> End_Menu_Items(bool restore = true);

struct Recording_Seek;
// How often a fast game (a playback, fast forward) presents its frames at most.
inline constexpr int PRESENTS_PER_SECOND = 100;

class Game : public Special_Action_Target, private Viewer_Host {
  public:
    // With `watch`, a PLAYBACK game is watched as a film: at the game's pace, with the
    // viewer's keys and control strip, seeking, and the end menu at the end of the recording.
    // With `keep`, an unrecorded game is kept in the history of past games: a new one from
    // its start (on the map of `map_seed` when given), a restored one from the restored state.
    Game(Events& event, Frame_Clock& clock, std::optional<MenuCommand> restore_pos,
         std::optional<MenuCommand> challenge, PlayMode playback_mode, std::string playback_file,
         std::string record_file, bool watch = false, bool keep = false,
         std::optional<std::uint32_t> map_seed = std::nullopt);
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
    // The map's backdrop as the view draws it.
    const SurfaceType& Backdrop() const;

    // A watched recording: jumps to `target_frame` (clamped to the recording), landing on
    // exactly the state the straight playback reaches there.
    void Seek(long target_frame);
    // The frame a watched recording stands at, and its last frame.
    long Watch_Frame() const { return viewer ? viewer->Frame() : 0; }
    long Watch_Last_Frame() const { return viewer ? viewer->Last_Frame() : 0; }
    // The playback error that stopped a watched recording, or none.
    const std::optional<std::string>& Watch_Error() const;
    // The damage of a watched recording, known from the moment it was found (at the set-up,
    // or when the viewer met it) and kept whatever the viewer does next; none for a whole one.
    const std::optional<std::string>& Watch_Damage() const;
    // Why the autosave made when the player left the game failed, or none.
    const std::optional<std::string>& Leave_Autosave_Failure() const { return leave_autosave_failure; }
    const Pause_Reasons& Pauses() const { return pauses; }
    // Whether the game runs fast now: the panel's button held, Tab held or F toggled on.
    bool Fast_Forward() const;

    // Called just before each present with the window's surface and what is presented (the
    // areas, or all of it): lets a test check that nothing drawn goes unshown.
    std::function<void(const SurfaceType& window, const std::vector<RectType>& areas, bool all)> on_present;
    // How often fast frames are presented at most; 0 presents every frame.
    int presents_per_second = PRESENTS_PER_SECOND;

  private:
    void Frame();
    void Frame_Steps();
    // What the viewer asks of the screen.
    const Game_Data& Viewed_Game() const override { return *g; }
    void Adopt_Jump(Driver::Handover game, bool at_end) override;
    bool Close_Asked() override;
    void Open_End_Menu() override;
    void Silence_Alarm() override { frame.alarm.Set(0.0); }
    Menu* Shown_Menu() override;
    int Map_Side() const override { return game_screen_surf.height(); }
    // Takes over at once, or first asks whether the unfinished game may be replaced.
    void Take_Over() override;
    // The menu while watching: sound, back to watching, leave; nothing saved or restored.
    void Open_Watch_Menu() override { Set_Watch_Menu(true); }
    // Makes that menu the current one (the question before a take over gives way to it),
    // shown or not.
    void Set_Watch_Menu(bool shown);
    // Stops watching and plays on from the frame shown, as a new kept game.
    void Play_On_From_Here();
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
    // Makes the map's backdrop for the game's orientation and the layout's size.
    void Lay_Out_Backdrop();
    // Drops fast forward back to normal speed, the panel's button released.
    void Stop_Fast_Forward();
    // The keys of pause and fast forward; true when the key was one of them.
    bool Speed_Key(const Event& e);
    // Saves an unfinished, unrecorded game as the autosave; a failure is posted as a message
    // and returned.
    std::optional<std::string> Autosave_Game();
    // Leaves the game: with `to_desktop` the program as well.
    void Leave(bool to_desktop);
    // The kept recording being written, or none.
    Play_and_Record* Kept_Source() const;
    // Starts keeping the game as it stands now (restored, continued or taken over).
    void Keep_From_State(std::string_view origin);
    // Ends this game's kept recording, if any.
    void Finish_Keeping();
    // Says once on the map that this game is not being kept, and why.
    void Post_Keep_Failure(const std::string& reason);
    // The key help of the screen as it is now (the open menu's, else the map's and panel's).
    void Open_Key_Help();
    void Close_Key_Help();
    // The key help's share of the input, on every screen of the game, the viewer's included:
    // F1 or ? opens it, and while it is open any key or click only closes it. True when the
    // event went to it.
    bool Key_Help_Event(const Event& e);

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
    // The map view's own pixels, without what lies over it on the window.
    SurfaceType map_layer;

    std::unique_ptr<Menu> current_menu;
    // What the current menu is, so that its command is handled the right way.
    enum class Menu_Kind { IN_GAME, END, SAVE, RESTORE, TAKE_OVER } menu_kind = Menu_Kind::IN_GAME;
    // A menu the viewer opened (its menu, or the question before a take over) shows.
    bool viewer_menu = false;
    // The menu a slot menu goes back to: the end menu's Restore Game returns there while the
    // game stays over.
    Menu_Kind slots_from = Menu_Kind::IN_GAME;
    // The end menu for this game.
    std::unique_ptr<Menu> End_Menu() const;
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
    // What lay over the map view in the last frame (the tutorial's box, the viewer's strip,
    // the key help): the next frame presents it again, in case it went.
    std::vector<RectType> overlays;
    bool unpresented_all = false;
    std::chrono::steady_clock::time_point last_present;
    // Whether the autosave is this game's (continued from it, or written by it), so that
    // the end of this game removes it.
    bool owns_autosave = false;
    std::optional<std::string> leave_autosave_failure;
    // Whether the game is kept in the history of past games, and whether the player was told
    // that keeping it failed.
    bool keep = false;
    bool keep_failure_posted = false;
    bool take_over_asked = false;
    // Watches the kept recording's growth against the history's byte limit.
    std::optional<Kept_Growth_Watch> kept_watch;
    std::optional<std::string> keep_failure;
    // The key help's panel while it is open, else empty.
    SurfaceType key_help;
    int resize_counter = 0, resize_period = 0;

    // The viewer of a watched recording, else none.
    std::unique_ptr<Viewer> viewer;
};

}  // namespace tolvane
