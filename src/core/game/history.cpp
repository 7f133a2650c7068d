// Taking one statistics sample from the game data.
#include "game/history.h"

#include <algorithm>

#include "game/game_data.h"

namespace tolvane {

// Copies the day, the City's figures and the network's counts into a fresh record; g.net and its
// hub must be set, so data built with Restore_Tag needs its network first.
Historical_Record Analyse_Network(const Game_Data& g) {
    const Network& net = *g.net;
    const City_Node& city = *net.hub;
    Historical_Record record;
    record.day = g.game_time.Get_Day();
    record.supply = city.Get_Steam_Supply();
    record.demand = city.Get_Steam_Demand();
    record.num_nodes = static_cast<int>(net.node_list.size());
    // Counts pipes one by one, unlike the nodes' plain list size: five entries with two destroyed
    // give 3.
    record.num_pipes = static_cast<int>(std::count_if(net.pipe_list.begin(), net.pipe_list.end(),
                                                      [](const auto& p) { return !p->Is_Destroyed(); }));
    record.tech_level = city.tech_level;
    record.work_units_used = g.work_units_used;
    record.work_units_avail = city.Get_Avail_Work_Units();
    record.city_pressure = city.Get_Pressure();
    return record;
}

}  // namespace tolvane
