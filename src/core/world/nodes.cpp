// Nodes, the City and steam makers: their steam step, upgrades, meters and information.
#include <cstdio>
#include <string>
#include <utility>

#include "base/difficulty.h"
#include "base/language.h"
#include "base/feedback.h"
#include "random/game_random.h"
#include "world/map_items.h"
#include "world/network.h"

namespace tolvane {

namespace {

constexpr Colour GREY{128, 128, 128};
constexpr Colour UPGRADE_COLOUR{255, 255, 50};

// Reused by every node's steam step, so that a step allocates nothing once warm.
struct Steam_Scratch {
    // Parallel to carriers: entry i here is the store at the far end of pipe i there, so the two
    // must be filled together.
    std::vector<Steam_Neighbour> neighbours;
    std::vector<Pipe*> carriers;
    // Filled by Steam_Model::Think_Into and read back by the same index as carriers.
    std::vector<double> currents;
    std::vector<double> resistances;
};

// One scratch serves every node, so its contents hold only within a single node's step, and two
// steps must not run at the same time.
Steam_Scratch& Scratch() {
    static Steam_Scratch scratch;
    return scratch;
}

}  // namespace

Node::Node(GridPosition xy, std::string name) : Node(xy, std::move(name), Item_Kind::NODE) {}

Node::Node(GridPosition xy, std::string name, Item_Kind kind) : Building(xy, std::move(name), kind) {
    max_health = NODE_HEALTH_UNITS * HEALTH_UNIT;
    base_colour = Colour{255, 192, 0};
}

void Node::Begin_Upgrade() {
    if (tech_level >= NODE_MAX_TECH_LEVEL) {
        New_Mail(tr("Node cannot be upgraded further."));
        FX(Sounds::error);
    } else if (Needs_Work()) {
        New_Mail(tr("Node must be operational before an upgrade can begin."));
        FX(Sounds::error);
    } else {
        FX(Sounds::crisp);
        tech_level += 1;
        // Health stays where it was, so the node now needs work and counts as broken: neighbours
        // leave it out of their exchange until work pulses bring health up to the new maximum.
        max_health += NODE_UPGRADE_WORK * HEALTH_UNIT;
        complete = false;
        // The larger store is there from the start of the upgrade, whereas the City gains its own
        // only when the work ends.
        steam.Capacity_Upgrade();
    }
}

void Node::Steam_Think(Network& net) {
    Steam_Scratch& s = Scratch();
    s.neighbours.clear();
    s.carriers.clear();
    // A broken pipe or a broken far end takes no part and carries nothing, so that no stale
    // flow counts towards the City's supply; this node itself may be broken and still pushes
    // what it holds.
    for (const std::shared_ptr<Pipe>& p : pipes) {
        Node& far = *p->Other_End(*this);
        if (p->Is_Broken() || far.Is_Broken()) {
            p->current_n1_to_n2 = 0.0;
            continue;
        }
        // Points into the far node itself, which the pipe keeps alive; the pointer is dropped when
        // the next node's step clears the list.
        s.neighbours.push_back({&far.steam, p->resistance});
        s.carriers.push_back(p.get());
    }
    steam.Think_Into(s.neighbours, *net.demo, s.currents, s.resistances);
    // Each current is recorded on the pipe that carried it; a current of 0.0 leaves the
    // pipe's recorded flow as it was.
    for (std::size_t i = 0; i < s.currents.size(); ++i) {
        // Flowing_From takes this node as the pushing end, which gives the flow its sign whichever
        // end of the pipe the node is.
        if (s.currents[i] > 0.0) s.carriers[i]->Flowing_From(*this, s.currents[i]);
    }
    // Chosen afresh on each step, so a node that is finished or damaged changes its picture at its
    // next steam step.
    draw_obj = Is_Broken() ? draw_obj_incomplete : draw_obj_finished;
}

std::vector<std::shared_ptr<Building>> Node::Exits() const { return {pipes.begin(), pipes.end()}; }

std::vector<BarMeterStatTuple> Node::Get_Popup_Items() const {
    return {Get_Health_Meter(), Get_Pressure_Meter()};
}

// The bar's numbers are cut to whole units, but the colour and the reading use the exact pressure:
// 7.9 draws a bar of 7 and still reads 7.9.
BarMeterStatTuple Pressure_Meter(double pressure, double capacity) {
    BarMeterStatTuple meter{static_cast<int>(pressure), PRESSURE_METER_COLOUR, static_cast<int>(capacity),
                            Colour{0, 0, 100}};
    meter.mark = static_cast<int>(PRESSURE_DANGER);
    if (pressure < PRESSURE_DANGER) meter.colour = PRESSURE_METER_WARNING;
    meter.reading = pressure;
    return meter;
}

BarMeterStatTuple Node::Get_Pressure_Meter() const {
    return Pressure_Meter(steam.Get_Pressure(), steam.Get_Capacity());
}

std::vector<StatTuple> Node::Get_Information() const {
    std::vector<StatTuple> lines = Building::Get_Information();
    lines.push_back({GREY, 15, tr_f("Steam pressure: %s P", Local_Number(Get_Pressure(), 1).c_str())});
    return lines;
}

void Node::Sound_Effect() const { FX(Sounds::bamboo); }

City_Node::City_Node(GridPosition xy, std::string name) : Node(xy, std::move(name), Item_Kind::CITY) {
    base_colour = CITY_COLOUR;
    draw_obj_finished = draw_obj_incomplete = draw_obj = Sprite_Ref{Images::city1, 3};
}

void City_Node::Begin_Upgrade() {
    if (city_upgrade == 0) {
        FX(Sounds::mechanical_1);
        // The cost is set from the level before the upgrade, so each level costs more work than
        // the last if the per-level figure is positive. The start value stays fixed as the meter's
        // full length while city_upgrade counts down.
        city_upgrade = city_upgrade_start =
            (CITY_UPGRADE_WORK + tech_level * DIFFICULTY.CITY_UPGRADE_WORK_PER_LEVEL) * HEALTH_UNIT;
        // The extra work unit is offered as soon as the upgrade begins, and steam demand rises
        // with it by WORK_STEAM_DEMAND.
        avail_work_units += 1;
    } else {
        New_Mail(tr("City is already being upgraded."));
        FX(Sounds::error);
    }
}

void City_Node::Do_Work() {
    // Network::Add_Finished_Node calls this on a new City with no upgrade running; without the
    // return the count would fall to -1 and the City would need work from then on.
    if (city_upgrade <= 0) return;
    city_upgrade -= 1;
    if (city_upgrade == 0) {
        tech_level += 1;
        steam.Capacity_Upgrade();
        FX(Sounds::cityups);
        New_Mail(tr_f("City upgraded to level %d of %d!", tech_level, DIFFICULTY.CITY_MAX_TECH_LEVEL));
    }
}

double City_Node::Get_Steam_Demand() const {
    return static_cast<double>(avail_work_units) * WORK_STEAM_DEMAND + STATIC_STEAM_DEMAND;
}

// Recorded flow is positive from n1 to n2, so its sign is turned when the City is n1: a flow of -4
// there means 4 units arriving, and adds 4.
double City_Node::Get_Steam_Supply() const {
    double supply = 0.0;
    for (const std::shared_ptr<Pipe>& p : pipes) {
        if (p->n1.get() == this) {
            supply -= p->current_n1_to_n2;
        } else {
            supply += p->current_n1_to_n2;
        }
    }
    return supply;
}

std::vector<StatTuple> City_Node::Get_Information() const {
    std::vector<StatTuple> lines = Node::Get_Information();
    if (city_upgrade != 0) {
        lines.push_back({UPGRADE_COLOUR, 12, std::string(tr("Upgrading..."))});
        lines.push_back({std::nullopt, std::nullopt, Get_City_Upgrade_Meter()});
    }
    return lines;
}

BarMeterStatTuple City_Node::Get_City_Upgrade_Meter() const {
    if (city_upgrade == 0) return BarMeterStatTuple{0, Colour{0, 0, 0}, 1, Colour{64, 64, 64}};
    // Shows work done, not work left: with 100 units in all and 30 to go, the bar stands at 70.
    return BarMeterStatTuple{city_upgrade_start - city_upgrade, UPGRADE_COLOUR, city_upgrade_start,
                             Colour{64, 64, 64}};
}

// The City consumes before it exchanges, so the exchange works from the store already lowered by
// this step's demand.
void City_Node::Steam_Think(Network& net) {
    const double x = Get_Steam_Demand();
    total_steam += x;
    // The draw stops at an empty store; total_steam counts the full demand regardless.
    steam.Source(-x);
    Node::Steam_Think(net);
}

std::vector<BarMeterStatTuple> City_Node::Get_Popup_Items() const {
    return {Get_City_Upgrade_Meter(), Get_Pressure_Meter()};
}

// False tells the caller there is nothing to destroy; Network::Destroy ignores the hub as well.
bool City_Node::Take_Damage(double) { return false; }

std::string City_Node::Get_Tech_Level() const {
    return tr_f("Tech Level %d of %d", tech_level, DIFFICULTY.CITY_MAX_TECH_LEVEL);
}

void City_Node::Sound_Effect() const { FX(Sounds::computer); }

Well_Node::Well_Node(GridPosition xy, std::string name) : Node(xy, std::move(name), Item_Kind::STEAM_MAKER) {
    base_colour = Colour{255, 0, 192};
    draw_obj_finished = Sprite_Ref{Images::maker, 1};
    draw_obj_incomplete = Sprite_Ref{Images::maker_u, 1};
    draw_obj = draw_obj_incomplete;
    emits_steam = true;
}

// Production enters the store before the exchange, so new steam can flow out in the same step. A
// damaged or upgrading maker produces nothing but still runs the exchange, pushing out what it
// holds.
void Well_Node::Steam_Think(Network& net) {
    if (!Needs_Work()) {
        production = DIFFICULTY.BASIC_STEAM_PRODUCTION + tech_level * DIFFICULTY.STEAM_PRODUCTION_PER_LEVEL;
        steam.Source(production);
    } else {
        production = 0;
    }
    Node::Steam_Think(net);
}

std::vector<StatTuple> Well_Node::Get_Information() const {
    std::vector<StatTuple> lines = Node::Get_Information();
    lines.push_back({base_colour, 15, tr_f("Steam production: %s U", Local_Number(production, 1).c_str())});
    return lines;
}

void Well_Node::Sound_Effect() const { FX(Sounds::bamboo1); }

}  // namespace tolvane
