// The player's actions on the map, in the core: what a click on the map or on the control
// panel does to the world and how it is reported to the random source, and the replay of a
// recorded action. The map view, playback and the headless driver all go through here.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "base/game_types.h"
#include "base/primitives.h"
#include "random/game_random.h"

namespace tolvane {

class Network;
class Item;

// What the control panel and the map view must do after an action.
struct Click_Outcome {
    // The command (Destroy, Upgrade) has acted and goes back to NEUTRAL.
    bool clear_command = false;
    // The map must be drawn again in full.
    bool full_redraw = false;
};

class Player_Actions : public Action_Player {
  public:
    // Neither is owned; a restore points `net` at the restored network.
    Player_Actions(Network& network, Game_Random& demo);

    // A click on map square g in the given mode (none acts as NEUTRAL): builds, joins,
    // destroys, upgrades or selects, reports each action and the resulting selection.
    Click_Outcome Map_Click(std::optional<MenuCommand> mode, GridPosition g);
    // A press on the control panel that left `mode` chosen: Destroy and Upgrade act at once
    // on the selection. A selection that a season has destroyed meanwhile is dropped
    // instead, since its squares no longer name it and its replay could not find it.
    Click_Outcome Panel_Press(std::optional<MenuCommand> mode);

    // Drops the selection when the tutorial's new lesson asks for it. Not recorded: the
    // selection is the view's, and playback repeats the lessons from the recorded actions.
    void Follow_Tutorial();

    // Repeats one recorded action on the network without reporting it again. Throws
    // PlaybackError when the action does not fit the map or is unknown.
    void Playback_Action(std::string_view name, const std::vector<std::uint8_t>& values) override;

    Network* net;
    Game_Random* demo;
    // The map view's selection: a node or a pipe, or none.
    std::shared_ptr<Item> selection;

  private:
    void Report(std::string_view name, const std::shared_ptr<Item>& item);
    // Destroys the item and tells the player what went, with a flash of its square.
    void Destroy(const std::shared_ptr<Item>& item);
};

// The payload written as its numbers: "(12, 30)", "()" for none.
std::string Render_Payload(const std::vector<std::uint8_t>& values);

}  // namespace tolvane
