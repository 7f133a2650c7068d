// The play screen's view of the network: the map view that draws the network and turns clicks
// into actions, and the control panel of commands, stats and recorded actions.
#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "base/game_types.h"
#include "base/primitives.h"
#include "canvas/surface.h"
#include "game/playback_actions.h"
#include "random/game_random.h"

namespace tolvane {

class Network;
class Quiet_Season;
class Enhanced_Menu;

// The dirty-rectangle rule of the map view: an area joins the first rectangle it overlaps
// (replaced by their union) or is appended; merged rectangles are not compared again.
void Merge_Update_Area(std::vector<RectType>& list, const RectType& area);

class User_Interface : public Action_Player {
  public:
    // Neither is owned; a restore points the view at the restored network with Set_Network.
    User_Interface(Network& network, Game_Random& demo);
    ~User_Interface() override;
    User_Interface(const User_Interface&) = delete;
    User_Interface& operator=(const User_Interface&) = delete;

    // Map view.
    void Draw_Game(SurfaceType& output, const Quiet_Season& season_fx, bool paused);
    // An area drawn over the map view: it is restored from the background next frame.
    void Update_Area(const std::optional<RectType>& area);
    void Update_Game() { full_update = true; }
    // Copies what may have changed on `layer` (where Draw_Game draws) since the last call to
    // `view` (the window's view of the map): the areas restored, drawn or reported with
    // Update_Area. Returns those areas; none when it was the whole view.
    std::optional<std::vector<RectType>> Copy_Changed_Areas(const SurfaceType& layer, SurfaceType& view);
    void Add_Steam_Effect(SurfaceType& output, GridPosition pos);
    void Game_Mouse_Move(SurfacePosition spos);
    void Game_Mouse_Down(SurfacePosition spos);
    void Right_Mouse_Down();

    // Control panel.
    // Draws the control panel when it changed; true when it did.
    bool Draw_Controls(SurfaceType& output);
    // None when the pointer is off the panel.
    void Control_Mouse_Move(std::optional<SurfacePosition> spos);
    void Control_Mouse_Down(SurfacePosition spos);
    void Key_Press(int key);
    // Whether the panel's Pause button was pressed since the last call.
    bool Take_Pause_Press();
    void Cancel_Fast_Forward();
    bool Is_Menu_Open() const { return mode == MenuCommand::OPEN_MENU; }
    bool Is_Fast_Forward() const { return mode == MenuCommand::FAST_FORWARD; }
    void Reset();
    void Update_All();
    void Frame_Advance(double frame_time);
    // Draws the upper stats panel unless it already shows these lines; true when it drew.
    // Without a selection it shows `default_stats`; with one, the selection's lines and then
    // `brief_stats` (the day and season in small print).
    bool Draw_Stats(SurfaceType& output, const std::vector<StatTuple>& default_stats,
                    const std::vector<StatTuple>& brief_stats = {});
    // Repeats one recorded action (called by the random source's do_user_actions).
    void Playback_Action(std::string_view name, const std::vector<std::uint8_t>& values) override;

    // Points the view at another network (after a restore) and drops what referred to the old one.
    void Set_Network(Network& network);

    const std::shared_ptr<Item>& selection() const { return actions.selection; }

    Network* net;
    Game_Random* demo;
    std::unique_ptr<Enhanced_Menu> control_menu;
    std::vector<RectType> update_area_list;
    bool full_update = false;
    std::size_t stats_hash = 0;
    std::optional<GridPosition> mouse_pos;
    std::optional<MenuCommand> mode = MenuCommand::NEUTRAL;
    int blink = 255;
    SurfaceType background;
    std::vector<SurfaceType> steam_effect;
    std::size_t steam_effect_frame = 0;

  private:
    bool pause_pressed = false;
    std::vector<RectType> changed_areas;
    bool changed_all = true;
    void Note_Changed(const RectType& area);
    void Update_Reset();
    void Clear_Control_Selection();
    void Make_Control_Menu(int width);
    void Apply(const Click_Outcome& outcome);

    // The actions on the world and the selection, shared with playback and the headless driver.
    Player_Actions actions;
};

// The control panel's buttons, labelled in the player's language, with their hot keys.
std::vector<MenuItem> Control_Panel_Items();
// The key that turns fast forward on and off: the letter marked in the Fast Forward button's
// label, which the game reads itself (the button's own key is F15).
int Fast_Forward_Key();

// The control panel's menu at a panel width, with nothing chosen; `items` are the panel's
// buttons (other labels only in tests).
std::unique_ptr<Enhanced_Menu> Make_Control_Panel(int width,
                                                  std::vector<MenuItem> items = Control_Panel_Items());

// The hash of a panel's lines, covering every field of every line.
std::size_t Stats_Hash(const std::vector<StatTuple>& lines);

}  // namespace tolvane
