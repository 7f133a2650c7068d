// The simulated world: owns every well, node and pipe, checks every change to the map,
// hands out the City's work units and runs the steam step.
#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/game_types.h"
#include "world/loss_log.h"
#include "world/map_items.h"
#include "world/pipe_grid.h"

namespace tolvane {

class Game_Random;

// Removes the first occurrence of `item` from `list`, if there is one.
template <class T>
void List_Destroy(std::vector<T>& list, const T& item) {
    auto it = std::find(list.begin(), list.end(), item);
    if (it != list.end()) list.erase(it);
}

class Network {
  public:
    static constexpr int INITIAL_WELLS = 10;
    // Random wells lie at least this far from the centre.
    static constexpr double WELL_MIN_DISTANCE = 10;
    // Work pulses a popup meter stays after its latest Popup.
    static constexpr int POPUP_PULSES = 40;

    // The starting map: ten random wells, the first steam maker on its own well east of
    // the City, the City, and a finished pipe between them. Every draw goes through `demo`.
    Network(std::shared_ptr<Game_Random> demo, bool teaching);
    // An empty network with no City, for a saved-game loader to fill.
    struct Restore_Tag {};
    Network(std::shared_ptr<Game_Random> demo, Restore_Tag);
    ~Network();
    Network(const Network&) = delete;
    Network& operator=(const Network&) = delete;

    // Adds a new node already complete.
    void Add_Finished_Node(const std::shared_ptr<Node>& node);
    // Places a new well or node; false (with a message and the error sound unless
    // inhibit_effects) when refused.
    bool Add_Grid_Item(const std::shared_ptr<Item>& item, bool inhibit_effects = false);
    // True when the latest work pulse reached the item.
    bool Is_Connected(const Item& item) const;
    // Hands out work units breadth-first from the City; returns the units spent.
    int Work_Pulse(int work_points);
    // Shows the building's popup meters for the next POPUP_PULSES pulses; none is ignored.
    void Popup(const std::shared_ptr<Building>& item);
    void Expire_Popups();
    // One steam step of every node, in node order.
    void Steam_Think();
    // A new unbuilt pipe between two different nodes, or none (with a message and the
    // error sound) when refused.
    std::shared_ptr<Pipe> Add_Pipe(const std::shared_ptr<Node>& n1, const std::shared_ptr<Node>& n2);
    // The next live pipe crossing the square, in turn, or none.
    std::shared_ptr<Pipe> Get_Pipe(GridPosition gpos) { return pipe_grid.Get_Pipe_Rotate(gpos); }
    // Destroys a pipe or a node (with its pipes); the City and wells are ignored. A
    // non-empty cause (the season that struck) enters what it cost in `losses`.
    void Destroy(const std::shared_ptr<Item>& item, const std::string& by = "");
    // Adds one well at a random free square at least WELL_MIN_DISTANCE from the centre
    // (in a teaching game, in the right half); no second try if a pipe is in the way.
    void Make_Well(bool teaching = false, bool inhibit_effects = false);
    void Pre_Save();
    void Post_Load();
    // Empties every node's store.
    void Lose();

    std::shared_ptr<Game_Random> demo;
    // The one well or node standing on each occupied square.
    std::map<GridPosition, std::shared_ptr<Item>> ground_grid;
    Pipe_Grid pipe_grid;
    Storm_Pipe_Grid storm_pipe_grid;
    // Every well ever made, in creation order, those under steam makers included.
    std::vector<std::shared_ptr<Well>> well_list;
    // Live nodes in the order they were added: the order of the steam step.
    std::vector<std::shared_ptr<Node>> node_list;
    // Live pipes in creation order.
    std::vector<std::shared_ptr<Pipe>> pipe_list;
    // Set when a well is made or an item destroyed; the map view redraws and clears it.
    bool dirty = false;
    // Buildings whose popup meters are showing, in the order they were first shown.
    std::vector<std::shared_ptr<Building>> popups;
    std::shared_ptr<City_Node> hub;
    // Mark of the latest work pulse.
    int connection_value = 1;
    // The id the next adopted item receives.
    int next_item_id = 1;
    // What seasons and the player destroyed, for the messages and the map's flashes only.
    Loss_Log losses;

  private:
    void Destroy_Pipe(const std::shared_ptr<Pipe>& pipe);
    void Adopt(Item& item);
};

}  // namespace tolvane
