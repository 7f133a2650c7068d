// The scripted builder: a simple, deterministic player that keeps the network alive.
#include "game/scripted_player.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "base/difficulty.h"
#include "game/driver.h"
#include "world/network.h"

namespace tolvane {

namespace {

int Manhattan(GridPosition a, GridPosition b) { return std::abs(a.x - b.x) + std::abs(a.y - b.y); }

}  // namespace

void Builder_Script::operator()(Driver& driver) {
    if (++ticks % period != 0) return;
    if (ticks % (period * 200) == 0) blocked.clear();
    if (Reconnect(driver)) return;
    // One project at a time: the City's few work units go to what is being built or mended.
    const Network& net = *driver.Game().net;
    for (const auto& node : net.node_list) {
        if (node != net.hub && node->Needs_Work() && net.Is_Connected(*node)) return;
    }
    for (const auto& pipe : net.pipe_list) {
        if (pipe->Needs_Work() && net.Is_Connected(*pipe)) return;
    }
    // Build or strengthen steam makers until they make well over what the City asks,
    // counting the demand of one more City level; only then upgrade the City.
    const City_Node& city = *net.hub;
    int production = 0;
    for (const auto& node : net.node_list) {
        if (node->Kind() == Item_Kind::STEAM_MAKER && !node->pipes.empty()) {
            production +=
                DIFFICULTY.BASIC_STEAM_PRODUCTION + node->tech_level * DIFFICULTY.STEAM_PRODUCTION_PER_LEVEL;
        }
    }
    const double wanted = (city.Get_Steam_Demand() + WORK_STEAM_DEMAND) * 1.6;
    const bool plenty = city.Get_Pressure() >= 25.0;
    if (upgrade_city && plenty && production >= wanted && Upgrade(driver)) return;
    if (Build_Maker(driver)) return;
    // No well left: make the makers and the City's pipes stronger while it is safe.
    if (city.Get_Pressure() >= 12.0 && !Upgrade_Maker(driver)) Upgrade_Pipe(driver);
}

bool Builder_Script::Join(Driver& driver, GridPosition from) {
    Network& net = *driver.Game().net;
    std::vector<std::shared_ptr<Node>> candidates;
    for (const auto& node : net.node_list) {
        if (node->pos != from && node != net.hub && net.Is_Connected(*node)) candidates.push_back(node);
    }
    std::stable_sort(candidates.begin(), candidates.end(), [from](const auto& a, const auto& b) {
        return Manhattan(a->pos, from) < Manhattan(b->pos, from);
    });
    if (candidates.size() > 3) candidates.resize(3);
    // The City first: every pipe straight into it adds to what can flow in, and a wrecked
    // pipe elsewhere does not cut it off.
    candidates.insert(candidates.begin(), net.hub);
    for (const auto& target : candidates) {
        const std::size_t before = net.pipe_list.size();
        driver.Click(MenuCommand::BUILD_PIPE, from);
        driver.Click(MenuCommand::BUILD_PIPE, target->pos);
        if (net.pipe_list.size() > before) {
            ++pipes_built;
            return true;
        }
    }
    driver.Click(MenuCommand::NEUTRAL, from);
    return false;
}

bool Builder_Script::Reconnect(Driver& driver) {
    Network& net = *driver.Game().net;
    // Nodes that the latest work pulse did not reach: cut off from the City.
    std::vector<GridPosition> cut_off;
    for (const auto& node : net.node_list) {
        if (node != net.hub && !net.Is_Connected(*node)) cut_off.push_back(node->pos);
    }
    for (const GridPosition where : cut_off) {
        if (Join(driver, where)) return true;
    }
    for (const GridPosition where : cut_off) {
        auto it = net.ground_grid.find(where);
        if (it != net.ground_grid.end() && it->second->Is_Node() &&
            std::static_pointer_cast<Node>(it->second)->pipes.empty()) {
            // Nothing will take a pipe from here: clear the square so a maker can return later.
            driver.Click(MenuCommand::DESTROY, where);
            ++destroyed;
            return true;
        }
    }
    return false;
}

bool Builder_Script::Build_Maker(Driver& driver) {
    Network& net = *driver.Game().net;
    std::vector<GridPosition> free_wells;
    for (const auto& well : net.well_list) {
        auto it = net.ground_grid.find(well->pos);
        if (it != net.ground_grid.end() && it->second == well && !blocked.count(well->pos)) {
            free_wells.push_back(well->pos);
        }
    }
    if (free_wells.empty()) return false;
    // The well nearest to the network, for the shortest pipe.
    auto reach = [&net](GridPosition w) {
        int best = 1 << 30;
        for (const auto& node : net.node_list) {
            if (!node->pipes.empty() || node == net.hub) best = std::min(best, Manhattan(node->pos, w));
        }
        return best;
    };
    const GridPosition best = *std::min_element(free_wells.begin(), free_wells.end(),
                                                [&reach](auto a, auto b) { return reach(a) < reach(b); });
    driver.Click(MenuCommand::BUILD_NODE, best);
    auto it = net.ground_grid.find(best);
    if (it == net.ground_grid.end() || !it->second->Is_Node()) {
        blocked.insert(best);
        return true;
    }
    ++makers_built;
    Join(driver, best);
    return true;
}

bool Builder_Script::Upgrade_Maker(Driver& driver) {
    Network& net = *driver.Game().net;
    std::shared_ptr<Node> weakest;
    for (const auto& node : net.node_list) {
        if (node->Kind() == Item_Kind::STEAM_MAKER && !node->Needs_Work() && !node->pipes.empty() &&
            node->tech_level < NODE_MAX_TECH_LEVEL && (!weakest || node->tech_level < weakest->tech_level)) {
            weakest = node;
        }
    }
    if (!weakest) return false;
    driver.Click(MenuCommand::UPGRADE, weakest->pos);
    ++upgrades;
    return true;
}

bool Builder_Script::Upgrade(Driver& driver) {
    Network& net = *driver.Game().net;
    const City_Node& city = *net.hub;
    const double pressure = city.Get_Pressure();
    if (city.city_upgrade == 0 && pressure > 8.0 && city.tech_level < DIFFICULTY.CITY_MAX_TECH_LEVEL) {
        driver.Click(MenuCommand::UPGRADE, city.pos);
        ++upgrades;
        return true;
    }
    return false;
}

bool Builder_Script::Upgrade_Pipe(Driver& driver) {
    Network& net = *driver.Game().net;
    for (const auto& pipe : net.hub->pipes) {
        if (!pipe->Needs_Work() && pipe->tech_level < PIPE_MAX_TECH_LEVEL) {
            // As a player does: pick the pipe on the map, then press Upgrade on the panel.
            driver.Actions().selection = pipe;
            driver.Press(MenuCommand::UPGRADE);
            driver.Actions().selection.reset();
            ++upgrades;
            return true;
        }
    }
    return false;
}

}  // namespace tolvane
