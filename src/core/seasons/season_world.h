// What the seasons reach of the network, in one place: the random source, the item lists and
// grids, and the destroy, popup and new-well operations.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/game_types.h"
#include "world/map_items.h"
#include "world/network.h"
#include "world/partial_vector.h"

namespace tolvane {

using Building_Ref = std::shared_ptr<Building>;
using Node_Ref = std::shared_ptr<Node>;
using Pipe_Ref = std::shared_ptr<Pipe>;

inline Game_Random& Season_Random(Network& net) { return *net.demo; }
inline const std::vector<Pipe_Ref>& Pipes_Of(const Network& net) { return net.pipe_list; }
inline const std::vector<Node_Ref>& Nodes_Of(const Network& net) { return net.node_list; }

inline FloatGridPosition To_Float(GridPosition p) {
    return {static_cast<double>(p.x), static_cast<double>(p.y)};
}

// The point n / d of the way from a to b.
inline FloatGridPosition Part_Way(FloatGridPosition a, FloatGridPosition b, double n, double d) {
    return Partial_Vector(a, b, {n, d});
}

template <class T>
void Destroy_Item(Network& net, const std::shared_ptr<T>& item, const std::string& by) {
    net.Destroy(std::static_pointer_cast<Item>(item), by);
}

// A blow that left the item standing, for the player's loss messages.
template <class T>
void Note_Damage(Network& net, const std::shared_ptr<T>& item, const std::string& by) {
    if (item) net.losses.Damaged(*item, by);
}

template <class T>
void Popup_Item(Network& net, const std::shared_ptr<T>& item) {
    net.Popup(std::static_pointer_cast<Building>(item));
}

inline void Make_New_Well(Network& net) { net.Make_Well(false, true); }

// The storm grid's entries for a square, copied (destroying a pipe may tidy the grid).
inline std::vector<Pipe_Ref> Storm_Pipes_At(const Network& net, GridPosition square) {
    return net.storm_pipe_grid.Get_Pipes(square);
}

// The well or node on a square, or none.
inline std::shared_ptr<Item> Ground_Item_At(const Network& net, GridPosition square) {
    auto it = net.ground_grid.find(square);
    return it == net.ground_grid.end() ? nullptr : it->second;
}

inline bool Is_Steam_Maker(const Node_Ref& node) { return node->Kind() == Item_Kind::STEAM_MAKER; }

inline bool Is_City(const Network& net, const Building_Ref& item) {
    return item && item.get() == static_cast<const Building*>(net.hub.get());
}

}  // namespace tolvane
