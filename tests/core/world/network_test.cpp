// The network: the starting map, the checks on new nodes and pipes, the work pulse,
// destruction, popups, new wells, and playing a recorded construction back.
#include "world/network.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <set>

#include "core/world/network_fixture_support.h"

namespace tolvane {
namespace {

using fixture::Difficulty_Guard;
using fixture::Feedback_Recorder;
using fixture::Hypot_Call;
using fixture::Make_Hub_Network;
using fixture::Place;
using fixture::Randint_Call;
using fixture::Tracing_Random;
using fixture::Whole_Pipe;

using Pipes = std::vector<std::shared_ptr<Pipe>>;

// Checks how a network builds its starting map, accepts or refuses nodes and pipes, hands out
// work, destroys items and moves steam, and that a recorded run plays back the same. The tests run
// on a fixture with a finished City at the centre, a random source that logs its calls, and a
// recorder for sounds and mails. Setup steps make sounds and draws too, so tests clear the
// recorder or the logs before the step they judge. Members are built in the order written: the
// difficulty and the sinks are in place before the network exists, and outlive it.
class NetworkTest : public ::testing::Test {
  protected:
    Difficulty_Guard level{MenuCommand::INTERMEDIATE};
    Feedback_Recorder rec;
    std::shared_ptr<Tracing_Random> demo = std::make_shared<Tracing_Random>();
    std::unique_ptr<Network> net = Make_Hub_Network(demo);
};

// A failed ASSERT leaves this helper but not the calling test, which goes on with its next check.
// The list sizes are therefore asserted before the indexing that relies on them.
void Expect_Starting_Map(const Network& net, bool teaching) {
    ASSERT_EQ(net.well_list.size(), 11u);
    std::set<GridPosition> squares;
    // The ten drawn wells come first in the list. The eleventh, at index 10, lies under the first
    // steam maker and is checked apart: it is between 5 and 6 squares from the centre and would
    // break the distance rule of 10.
    for (std::size_t i = 0; i < 10; ++i) {
        const GridPosition w = net.well_list[i]->pos;
        EXPECT_GE(std::hypot(w.x - 25, w.y - 25), 10.0) << w.x << "," << w.y;
        EXPECT_TRUE(w.x >= 0 && w.x < 50 && w.y >= 0 && w.y < 50);
        if (teaching) {
            EXPECT_GE(w.x, 25);
        }
        squares.insert(w);
    }
    // The set drops repeats, so a size of 10 shows that no two drawn wells share a square.
    EXPECT_EQ(squares.size(), 10u);
    const GridPosition first = net.well_list[10]->pos;
    EXPECT_EQ(first.x, 30);
    // The row is 25 plus a draw from -3 to 3, which gives 22 to 28.
    EXPECT_TRUE(first.y >= 22 && first.y <= 28) << first.y;

    ASSERT_EQ(net.node_list.size(), 2u);
    const auto& maker = net.node_list[0];
    EXPECT_EQ(maker->Kind(), Item_Kind::STEAM_MAKER);
    EXPECT_EQ(maker->pos, first);
    EXPECT_TRUE(maker->tutor_special);
    EXPECT_TRUE(maker->complete);
    // The square holds the maker, not the well beneath it, although that well is still in
    // well_list.
    EXPECT_EQ(net.ground_grid.at(first), maker);
    EXPECT_EQ(net.node_list[1], net.hub);
    EXPECT_EQ(net.hub->pos, (GridPosition{25, 25}));
    EXPECT_FALSE(net.hub->tutor_special);

    ASSERT_EQ(net.pipe_list.size(), 1u);
    const auto& pipe = net.pipe_list[0];
    EXPECT_EQ(pipe->n1, net.hub);
    EXPECT_EQ(pipe->n2, maker);
    EXPECT_TRUE(pipe->complete);
    EXPECT_EQ(pipe->health, pipe->max_health);

    EXPECT_EQ(net.connection_value, 2);
    EXPECT_TRUE(net.Is_Connected(*maker));
    EXPECT_TRUE(net.Is_Connected(*net.hub));
    EXPECT_TRUE(net.Is_Connected(*pipe));
    EXPECT_FALSE(net.Is_Connected(*net.well_list[0]));
    EXPECT_TRUE(net.popups.empty());
}

TEST_F(NetworkTest, NewNetworkHasTheStartingMap) {
    // Two modes with twelve seeds make 24 maps. The rules have to hold whatever the source draws,
    // so the helper checks ranges and not exact squares, apart from the fixed column 30 of the
    // first maker.
    for (bool teaching : {false, true}) {
        for (std::uint64_t seed = 1; seed <= 12; ++seed) {
            SCOPED_TRACE(std::to_string(seed) + (teaching ? " teaching" : ""));
            // Cleared each round so that the sounds compared below come from this one
            // construction.
            rec.Clear();
            Network fresh(std::make_shared<Tracing_Random>(seed), teaching);
            Expect_Starting_Map(fresh, teaching);
            // The maker's and the pipe's completion, and the pipe being laid.
            EXPECT_EQ(rec.sounds, (std::vector<Sounds>{Sounds::whoosh1, Sounds::bamboo1, Sounds::whoosh1}));
            EXPECT_TRUE(rec.mails.empty());
        }
    }
}

// Recordings hold every draw of the construction, so their order and arguments are fixed:
// each new well first tests the centre (still free, so its distance 0 is drawn), then draws
// squares until one is free and far enough; then the first maker's row; then the pipe's
// length from the City to the maker.
TEST_F(NetworkTest, ConstructionDrawsInItsFixedOrder) {
    auto scripted = std::make_shared<Tracing_Random>();
    // The first well is drawn too near, then at (2, 2); the second meets (2, 2) taken and
    // draws no distance for it; the rest land on free squares along row 2.
    scripted->scripted_randints = {26, 26, 2, 2, 2, 2, 6, 2};
    // The pairs are offsets from (25, 25). The first well gives the centre test, (26, 26) as (1,
    // 1) and (2, 2) as (-23, -23); the second gives its own centre test and then (6, 2) as (-19,
    // -23).
    std::vector<Hypot_Call> hypots = {{0, 0}, {1, 1}, {-23, -23}, {0, 0}, {-19, -23}};
    std::vector<GridPosition> wells = {{2, 2}, {6, 2}};
    // The columns 10, 14 and so on to 38 make eight more wells, ten with the two above. Row 2 is
    // 23 rows from the centre, so a square there passes the distance test in any column.
    for (int x = 10; x <= 38; x += 4) {
        scripted->scripted_randints.insert(scripted->scripted_randints.end(), {x, 2});
        hypots.insert(hypots.end(), {{0, 0}, {static_cast<double>(x - 25), -23}});
        wells.push_back({x, 2});
    }
    scripted->scripted_randints.push_back(2);  // the maker's row: 25 + 2
    hypots.push_back({-5, -2});                // City (25, 25) minus maker (30, 27)
    wells.push_back({30, 27});
    // Every scripted draw but the row is a coordinate from 0 to 49.
    std::vector<Randint_Call> randints(scripted->scripted_randints.size() - 1, Randint_Call{0, 49});
    // The script holds 8 + 16 + 1 = 25 values. The 24 coordinates are asked for in the range 0 to
    // 49, and the last draw, the maker's row, in the range -3 to 3.
    randints.push_back({-3, 3});

    Network fresh(scripted, false);
    // An empty script shows that no draw was left out. A draw too many would be answered by the
    // seeded source instead, but it would still be logged and fail the comparison of randint_calls
    // below.
    EXPECT_TRUE(scripted->scripted_randints.empty());
    EXPECT_EQ(scripted->hypot_calls, hypots);
    EXPECT_EQ(scripted->randint_calls, randints);

    std::vector<GridPosition> made;
    for (const auto& w : fresh.well_list) made.push_back(w->pos);
    EXPECT_EQ(made, wells);
    EXPECT_EQ(fresh.node_list[0]->pos, (GridPosition{30, 27}));
    // Compared exactly, without a tolerance: the length is the very result of the last logged
    // hypot call, the square root of 29.
    EXPECT_EQ(fresh.pipe_list[0]->length, std::hypot(-5.0, -2.0));
}

TEST_F(NetworkTest, StartingNetworkWarmsUpToGoodPressure) {
    for (std::uint64_t seed = 1; seed <= 5; ++seed) {
        SCOPED_TRACE(seed);
        Network fresh(std::make_shared<Tracing_Random>(seed), false);
        int steps = 0;
        // The limit of 300 steps turns a network that fails to warm up into a failed check below
        // instead of an endless loop.
        while (steps < 300 && fresh.hub->Get_Pressure() < PRESSURE_GOOD) {
            fresh.Steam_Think();
            ++steps;
        }
        EXPECT_GE(fresh.hub->Get_Pressure(), PRESSURE_GOOD);
        EXPECT_GT(fresh.hub->Get_Steam_Supply(), 0.0);
        EXPECT_GT(fresh.hub->total_steam, 0.0);
    }
}

TEST_F(NetworkTest, ItemsGetDistinctStableIds) {
    Network fresh(std::make_shared<Tracing_Random>(3), false);
    std::set<int> ids;
    for (const auto& w : fresh.well_list) ids.insert(w->id);
    for (const auto& n : fresh.node_list) ids.insert(n->id);
    for (const auto& p : fresh.pipe_list) ids.insert(p->id);
    // Eleven wells, two nodes and one pipe make 14. Wells, nodes and pipes share one run of
    // numbers, so an id is unique across the three lists and not just within its own.
    EXPECT_EQ(ids.size(), 14u);
    EXPECT_FALSE(ids.contains(0));
    // The set is sorted, so rbegin gives the largest id in use, and the next item must get the one
    // after it.
    EXPECT_EQ(fresh.next_item_id, *ids.rbegin() + 1);

    auto refused = std::make_shared<Node>(GridPosition{25, 25});
    EXPECT_FALSE(fresh.Add_Grid_Item(refused, true));
    // An id of 0 marks an item that the network has not taken in. The refused node, aimed at the
    // City's square, must keep it.
    EXPECT_EQ(refused->id, 0);
}

// The cases share one network and run in order. An accepted item stays on its square for the cases
// after it, so a new case needs a square that no earlier case has filled.
TEST_F(NetworkTest, AddGridItemChecksAndRefusals) {
    auto a = Place(*net, {30, 25});
    Whole_Pipe(*net, net->hub, a);
    Place(*net, {20, 30});
    auto well = std::make_shared<Well>(GridPosition{20, 20});
    ASSERT_TRUE(net->Add_Grid_Item(well));

    enum class Make { NODE, DESTROYED_NODE, MAKER, WELL };
    struct Case {
        const char* name;
        Make make;
        GridPosition square;
        // Inhibit silences the mail and the error sound but does not change the answer: the quiet
        // cases are still refused.
        bool inhibit;
        bool placed;
        std::vector<std::string> mails;
        std::vector<Sounds> sounds;
    };
    const std::vector<std::string> none;
    // The order of the checks shows in the City case: its square holds a building and the end of a
    // pipe, and the pipe is the one reported. Squares off the map are refused without a mail even
    // when inhibit is false. Valid coordinates run from 0 to 49, so (49, 49) is accepted and (50,
    // 0) is not.
    const Case cases[] = {
        {"destroyed", Make::DESTROYED_NODE, {10, 10}, false, false, {"Item is destroyed."}, {}},
        {"destroyed quietly", Make::DESTROYED_NODE, {10, 10}, true, false, none, {}},
        {"on the pipe",
         Make::NODE,
         {27, 25},
         false,
         false,
         {"Can't build there - pipe in the way!"},
         {Sounds::error}},
        {"on the pipe quietly", Make::NODE, {27, 25}, true, false, none, {}},
        {"well on the pipe",
         Make::WELL,
         {28, 25},
         false,
         false,
         {"Can't build there - pipe in the way!"},
         {Sounds::error}},
        {"on a node",
         Make::NODE,
         {20, 30},
         false,
         false,
         {"Can't build there - building in the way!"},
         {Sounds::error}},
        {"well on a node",
         Make::WELL,
         {20, 30},
         false,
         false,
         {"Can't build there - building in the way!"},
         {Sounds::error}},
        {"on a node quietly", Make::MAKER, {20, 30}, true, false, none, {}},
        {"on the City, whose pipe leaves it",
         Make::NODE,
         {25, 25},
         false,
         false,
         {"Can't build there - pipe in the way!"},
         {Sounds::error}},
        {"off the map", Make::NODE, {200, 200}, false, false, none, {}},
        {"well left of the map", Make::WELL, {-1, 5}, false, false, none, {}},
        {"one past the last column", Make::MAKER, {50, 0}, false, false, none, {}},
        {"one past the last row", Make::NODE, {0, 50}, false, false, none, {}},
        {"last square of the map", Make::NODE, {49, 49}, false, true, none, {}},
        {"first square of the map", Make::NODE, {0, 0}, false, true, none, {}},
        {"beside the pipe", Make::NODE, {27, 26}, false, true, none, {}},
        {"on a well", Make::MAKER, {20, 20}, false, true, none, {}},
        {"free square", Make::WELL, {5, 5}, false, true, none, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rec.Clear();
        std::shared_ptr<Item> item;
        switch (c.make) {
            case Make::NODE:
                item = std::make_shared<Node>(c.square);
                break;
            case Make::DESTROYED_NODE: {
                auto n = std::make_shared<Node>(c.square);
                // Marks the node destroyed directly, without Network::Destroy, since this node has
                // not been added to the network.
                n->Prepare_To_Die();
                item = n;
                break;
            }
            case Make::MAKER:
                item = std::make_shared<Well_Node>(c.square);
                break;
            case Make::WELL:
                item = std::make_shared<Well>(c.square);
                break;
        }
        const std::size_t nodes = net->node_list.size();
        const std::size_t wells = net->well_list.size();
        // Taken before the call, because a refusal must leave the square as it was, whether it was
        // empty or held a node, a well or the City.
        const std::shared_ptr<Item> standing =
            net->ground_grid.contains(c.square) ? net->ground_grid.at(c.square) : nullptr;

        EXPECT_EQ(net->Add_Grid_Item(item, c.inhibit), c.placed);
        EXPECT_EQ(rec.mails, c.mails);
        EXPECT_EQ(rec.sounds, c.sounds);
        if (c.placed) {
            EXPECT_EQ(net->ground_grid.at(c.square), item);
            // The item may be a node or a well, so the two lists are counted together. A maker
            // placed on a well also adds one, because the well is not taken off its list.
            EXPECT_EQ(net->node_list.size() + net->well_list.size(), nodes + wells + 1);
        } else {
            EXPECT_EQ(net->node_list.size(), nodes);
            EXPECT_EQ(net->well_list.size(), wells);
            EXPECT_EQ(net->ground_grid.contains(c.square) ? net->ground_grid.at(c.square) : nullptr,
                      standing);
        }
    }
    // The well under the new steam maker stays listed.
    EXPECT_EQ(std::count(net->well_list.begin(), net->well_list.end(), well), 1);
}

// This is the square (27, 25) that the refusal test above finds blocked by the same pipe, so the
// destruction alone makes the difference.
TEST_F(NetworkTest, NodeMayStandWhereADestroyedPipeRan) {
    auto a = Place(*net, {30, 25});
    auto p = Whole_Pipe(*net, net->hub, a);
    net->Destroy(p);
    EXPECT_TRUE(net->Add_Grid_Item(std::make_shared<Node>(GridPosition{27, 25})));
}

TEST_F(NetworkTest, AddPipeChecksAndRefusals) {
    // The City at (25, 25) joined to A at (30, 25); a well at (25, 20) north of the City.
    auto a = Place(*net, {30, 25});
    auto existing = Whole_Pipe(*net, net->hub, a);
    ASSERT_TRUE(net->Add_Grid_Item(std::make_shared<Well>(GridPosition{25, 20})));
    auto north = Place(*net, {28, 20});
    auto south = Place(*net, {28, 30});
    auto beyond = Place(*net, {35, 25});
    auto far_north = Place(*net, {25, 15});
    auto west = Place(*net, {20, 25});
    // A line from top to bottom crosses the first pipe and runs through `between` too.
    auto top = Place(*net, {27, 20});
    auto bottom = Place(*net, {27, 30});
    Place(*net, {27, 28});
    auto dead = Place(*net, {10, 10});
    net->Destroy(dead);

    struct Case {
        const char* name;
        std::shared_ptr<Node> n1, n2;
        const char* message;  // none when accepted
    };
    // The two accepted cases come last because their pipes stay in the network and could block the
    // cases before them. The line from top to bottom crosses the first pipe at (27, 25) and a node
    // at (27, 28), yet the node is reported, so buildings are checked before crossings. From the
    // west the City at x = 25 is met before A at x = 30, so the City is named.
    const Case cases[] = {
        {"destroyed end", net->hub, dead, "Nodes are destroyed."},
        {"destroyed start", dead, a, "Nodes are destroyed."},
        {"same direction", net->hub, a, "There is already a pipe there."},
        {"reverse direction", a, net->hub, "There is already a pipe there."},
        {"crossing", north, south, "That crosses an existing pipe."},
        // The first building in the way is named, and placed as seen from the City.
        {"through a node", net->hub, beyond, "Pipe collides with a node east of the City."},
        {"through a node and across a pipe", top, bottom,
         "Pipe collides with a node south-east of the City."},
        {"through the City", west, beyond, "Pipe collides with the City."},
        {"to itself", a, a, "A pipe needs two different nodes."},
        {"from an existing end", a, north, nullptr},
        {"over a well", net->hub, far_north, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rec.Clear();
        // A copy, not a reference, so that the comparison after a refusal would show a pipe that
        // was added, removed or moved in the list.
        const Pipes before = net->pipe_list;
        std::shared_ptr<Pipe> p = net->Add_Pipe(c.n1, c.n2);
        if (c.message) {
            EXPECT_EQ(p, nullptr);
            EXPECT_EQ(rec.mails, std::vector<std::string>{c.message});
            EXPECT_EQ(rec.sounds, std::vector<Sounds>{Sounds::error});
            EXPECT_EQ(net->pipe_list, before);
        } else {
            ASSERT_NE(p, nullptr);
            EXPECT_TRUE(rec.mails.empty());
            EXPECT_EQ(rec.sounds, std::vector<Sounds>{Sounds::bamboo1});
            EXPECT_EQ(net->pipe_list.back(), p);
            EXPECT_EQ(p->n1, c.n1);
            EXPECT_EQ(p->n2, c.n2);
            // Entered in both grids, on every square of its path.
            for (GridPosition square : net->pipe_grid.Get_Path(*c.n1, *c.n2)) {
                const Pipes& here = net->pipe_grid.Get_Pipes(square);
                EXPECT_NE(std::find(here.begin(), here.end(), p), here.end());
            }
            for (GridPosition square : net->storm_pipe_grid.Get_Path(*c.n1, *c.n2)) {
                const Pipes& here = net->storm_pipe_grid.Get_Pipes(square);
                EXPECT_NE(std::find(here.begin(), here.end(), p), here.end());
            }
        }
    }
    // A destroyed pipe no longer stands in the way.
    net->Destroy(existing);
    // The same pair was refused above as crossing, since x = 28 meets the first pipe at (28, 25).
    EXPECT_NE(net->Add_Pipe(north, south), nullptr);
}

// The City upgrading, a new pipe from it and a new node beyond: work reaches them in that
// order, one unit each, as far as the points go.
TEST_F(NetworkTest, WorkPulseServesTheCityThenOutwards) {
    struct Case {
        int points, used, city_done, pipe_health, node_health;
    };
    // Three items want work: the City, the pipe and the node. Two points reach the City and the
    // pipe and leave the node at 0; nine points still use only three, because an item takes one
    // unit per pulse and the rest are left over.
    const Case cases[] = {
        {3, 3, 1, 1, 1}, {2, 2, 1, 1, 0}, {1, 1, 1, 0, 0}, {0, 0, 0, 0, 0}, {9, 3, 1, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points);
        // A new network for each case, since the work done in one pulse would carry over into the
        // health values checked in the next.
        auto fresh = Make_Hub_Network(demo);
        City_Node& city = *fresh->hub;
        // A finished City takes no work. The upgrade makes it want a unit, which puts it at the
        // head of the order.
        city.Begin_Upgrade();
        auto node = Place(*fresh, {25, 30}, false);
        auto pipe = fresh->Add_Pipe(fresh->hub, node);
        ASSERT_TRUE(pipe);

        EXPECT_EQ(fresh->Work_Pulse(c.points), c.used);
        // The counter city_upgrade runs down from city_upgrade_start as work is done, so the
        // difference is the number of units the City has received.
        EXPECT_EQ(city.city_upgrade_start - city.city_upgrade, c.city_done);
        EXPECT_EQ(pipe->health, c.pipe_health);
        EXPECT_EQ(node->health, c.node_health);
        // Every reachable item is marked, built or not; what got work shows its popup.
        EXPECT_TRUE(fresh->Is_Connected(*node));
        EXPECT_TRUE(fresh->Is_Connected(*pipe));
        EXPECT_EQ(fresh->popups.size(), static_cast<std::size_t>(c.used));
        for (const auto& shown : fresh->popups) EXPECT_EQ(shown->popup_countdown, Network::POPUP_PULSES);
    }
}

TEST_F(NetworkTest, WorkPulseServesALevelByDistanceThenPosition) {
    auto near = Place(*net, {27, 25});
    auto south = Place(*net, {25, 35});
    auto west = Place(*net, {15, 25});
    auto p_near = net->Add_Pipe(net->hub, near);    // midpoint (26, 25), distance 1
    auto p_south = net->Add_Pipe(net->hub, south);  // midpoint (25, 30), distance 5
    auto p_west = net->Add_Pipe(net->hub, west);    // midpoint (20, 25), distance 5
    // Two points for three pipes that all leave the City. The nearest takes the first; the other
    // two tie at distance 5, and the midpoint with x = 20 goes before the one with x = 25,
    // although the south pipe was added first.
    EXPECT_EQ(net->Work_Pulse(2), 2);
    EXPECT_EQ(p_near->health, 1);
    EXPECT_EQ(p_west->health, 1);
    EXPECT_EQ(p_south->health, 0);
}

TEST_F(NetworkTest, WorkPulseBreaksATieOnXByY) {
    auto south = Place(*net, {25, 35});
    auto north = Place(*net, {25, 15});
    auto p_south = net->Add_Pipe(net->hub, south);  // midpoint (25, 30), distance 5
    auto p_north = net->Add_Pipe(net->hub, north);  // midpoint (25, 20), distance 5
    // Distance and x are equal here, so the smaller y decides: 20 goes before 30. The south pipe
    // is added first to show that the order of adding does not matter.
    EXPECT_EQ(net->Work_Pulse(1), 1);
    EXPECT_EQ(p_north->health, 1);
    EXPECT_EQ(p_south->health, 0);
}

// In a ring the last pipe is reached from both of its ends in the same level; it still
// gets one unit, like everything else, however many points are left.
TEST_F(NetworkTest, WorkPulseGivesEachItemOfARingOneUnit) {
    auto south = Place(*net, {25, 30}, false);
    auto east = Place(*net, {30, 25}, false);
    const Pipes ring = {net->Add_Pipe(net->hub, south), net->Add_Pipe(net->hub, east),
                        net->Add_Pipe(south, east)};
    for (const auto& p : ring) ASSERT_TRUE(p);
    // Three pipes and two unfinished nodes make five units, and the finished City takes none. A
    // sixth unit would mean that the closing pipe was served once from each end.
    EXPECT_EQ(net->Work_Pulse(20), 5);
    EXPECT_EQ(south->health, 1);
    EXPECT_EQ(east->health, 1);
    for (const auto& p : ring) EXPECT_EQ(p->health, 1);
    EXPECT_EQ(net->popups.size(), 5u);
}

TEST_F(NetworkTest, WorkPulseWithoutPointsRenewsTheConnections) {
    auto a = Place(*net, {30, 25});
    auto p = Whole_Pipe(*net, net->hub, a);
    // A pulse without points still walks the network and marks what it reaches, so the connections
    // are up to date even when there is no work to give.
    EXPECT_EQ(net->Work_Pulse(0), 0);
    EXPECT_TRUE(net->Is_Connected(*a));
    net->Destroy(p);
    EXPECT_EQ(net->Work_Pulse(0), 0);
    // The node still stands, but its only pipe to the City is gone. The marks are renewed by the
    // pulse, which is why one is run after the destruction and before this check.
    EXPECT_FALSE(net->Is_Connected(*a));
    EXPECT_FALSE(net->Is_Connected(*p));
    EXPECT_TRUE(net->Is_Connected(*net->hub));
    // Nothing unconnected gets work, however many points there are.
    a->health = 10;
    EXPECT_EQ(net->Work_Pulse(5), 0);
    EXPECT_EQ(a->health, 10);
}

TEST_F(NetworkTest, MessagesWithoutAColourOfTheirOwnAreGrey) {
    auto a = Place(*net, {30, 25});
    auto pipe = Whole_Pipe(*net, net->hub, a);
    auto unfinished = Place(*net, {10, 10}, false);
    // The actions run in order on the same network, and each must cause exactly one mail. They
    // reach it through the add checks and the upgrade checks, so both routes are tested for the
    // default colour.
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"Can't build there - pipe in the way!",
         [&] {
             net->Add_Grid_Item(std::make_shared<Node>(GridPosition{27, 25}));
         }},
        {"A pipe needs two different nodes.", [&] { net->Add_Pipe(a, a); }},
        {"Node must be operational before an upgrade can begin.", [&] { unfinished->Begin_Upgrade(); }},
        {"Pipe cannot be upgraded further.",
         [&] {
             // Set straight to the top level so that the very next upgrade request is refused.
             pipe->tech_level = PIPE_MAX_TECH_LEVEL;
             pipe->Begin_Upgrade();
         }},
        {"City is already being upgraded.",
         [&] {
             // The first call starts the upgrade and must be silent, or the check for a single
             // mail would fail; the second is the one that is refused.
             net->hub->Begin_Upgrade();
             net->hub->Begin_Upgrade();
         }},
    };
    for (const auto& [text, act] : cases) {
        SCOPED_TRACE(text);
        rec.Clear();
        act();
        ASSERT_EQ(rec.mails, std::vector<std::string>{text});
        EXPECT_EQ(rec.mail_colours, std::vector<Colour>{(Colour{128, 128, 128})});
    }
}

TEST_F(NetworkTest, DestroyingASteamMakerBringsItsWellBack) {
    auto well = std::make_shared<Well>(GridPosition{30, 30});
    ASSERT_TRUE(net->Add_Grid_Item(well));
    // Placed on the well's square after the well, so it takes over the square in ground_grid while
    // the well waits underneath.
    auto maker = Place<Well_Node>(*net, {30, 30});
    auto other = Place(*net, {35, 30});
    auto p1 = Whole_Pipe(*net, net->hub, maker);
    auto p2 = Whole_Pipe(*net, maker, other);
    net->dirty = false;
    rec.Clear();

    // Destroying the maker also destroys both pipes joined to it. The word passed here names the
    // cause and opens the mail expected below.
    net->Destroy(maker, "storms");
    // The loss is told with the rest of the wave, once the log is pulsed.
    EXPECT_TRUE(rec.mails.empty());
    net->losses.Post_All(net->hub->pos);
    // Three losses become one sentence, with the pipes ahead of the maker and the places given as
    // seen from the City.
    EXPECT_EQ(rec.mails, std::vector<std::string>{"Storms destroyed a pipe by the City, a pipe south-east of "
                                                  "the City and a steam maker south-east of the City."});
    // One sound for three losses: the maker makes it, and the pipes that go with it are silent.
    EXPECT_EQ(rec.sounds, std::vector<Sounds>{Sounds::destroy});
    EXPECT_TRUE(maker->Is_Destroyed());
    EXPECT_EQ(maker->health, 0);
    EXPECT_TRUE(p1->Is_Destroyed());
    EXPECT_TRUE(p2->Is_Destroyed());
    EXPECT_TRUE(net->pipe_list.empty());
    EXPECT_TRUE(maker->pipes.empty());
    EXPECT_TRUE(net->hub->pipes.empty());
    EXPECT_TRUE(other->pipes.empty());
    EXPECT_EQ(net->node_list, (std::vector<std::shared_ptr<Node>>{net->hub, other}));
    // The well takes its square back, so the place can be built on as a steam site again.
    EXPECT_EQ(net->ground_grid.at({30, 30}), well);
    EXPECT_TRUE(net->dirty);
    // What still refers to a destroyed item can read it.
    EXPECT_EQ(p1->n2, maker);
    EXPECT_EQ(p1->n2->pos, (GridPosition{30, 30}));
}

TEST_F(NetworkTest, DestroyOfEachKind) {
    auto well = std::make_shared<Well>(GridPosition{40, 40});
    ASSERT_TRUE(net->Add_Grid_Item(well));
    auto node = Place(*net, {30, 25});
    auto pipe = Whole_Pipe(*net, net->hub, node);
    // A node never placed, on the well's square: destroying it stops after the sound.
    auto stray = std::make_shared<Node>(GridPosition{40, 40});
    net->dirty = false;

    struct Case {
        const char* name;
        std::shared_ptr<Item> item;
        const char* by;
        bool destroyed;
        std::vector<Sounds> sounds;
    };
    // The City and the well survive and make no sound. The pipe goes before its node, so the
    // node's own case starts without pipes. The player's case passes an empty cause.
    const Case cases[] = {
        {"the City", net->hub, "aliens", false, {}},
        {"a well", well, "quakes", false, {}},
        {"a pipe", pipe, "aliens", true, {}},
        {"a node the square does not hold", stray, "aliens", false, {Sounds::destroy}},
        {"a node by the player", node, "", true, {Sounds::destroy}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rec.Clear();
        // Reset for each case. Otherwise the mark left by the pipe's destruction would still be
        // set when the stray node is checked.
        net->dirty = false;
        net->Destroy(c.item, c.by);
        EXPECT_EQ(c.item->Is_Destroyed(), c.destroyed);
        EXPECT_TRUE(rec.mails.empty());
        EXPECT_EQ(rec.sounds, c.sounds);
        if (c.item == stray) {
            EXPECT_FALSE(net->dirty);
        }
    }
    EXPECT_TRUE(net->dirty);
    EXPECT_EQ(net->node_list, (std::vector<std::shared_ptr<Node>>{net->hub}));
    EXPECT_TRUE(net->pipe_list.empty());
    EXPECT_FALSE(net->ground_grid.contains({30, 25}));
    // The stray node shares this square with the well, so the well would be lost if Destroy
    // cleared the square without checking who holds it.
    EXPECT_EQ(net->ground_grid.at({40, 40}), well);
    EXPECT_EQ(net->well_list, (std::vector<std::shared_ptr<Well>>{well}));
}

TEST_F(NetworkTest, PopupsExpireAfterFortyPulses) {
    auto node = Place(*net, {30, 25});
    net->Popup(node);
    // A null popup is ignored: the list still has one entry afterwards.
    net->Popup(nullptr);
    ASSERT_EQ(net->popups.size(), 1u);
    // After 39 pulses the popup is still listed; the fortieth takes it off.
    for (int i = 0; i < 39; ++i) net->Expire_Popups();
    EXPECT_EQ(net->popups.size(), 1u);
    net->Expire_Popups();
    EXPECT_TRUE(net->popups.empty());

    // A renewed popup starts its forty pulses again and is listed once.
    net->Popup(node);
    // Thirty pulses leave ten to go. The renewal must put the count back to forty, because the
    // next 39 pulses would otherwise outlast the popup.
    for (int i = 0; i < 30; ++i) net->Expire_Popups();
    net->Popup(node);
    EXPECT_EQ(net->popups.size(), 1u);
    for (int i = 0; i < 39; ++i) net->Expire_Popups();
    EXPECT_EQ(net->popups.size(), 1u);
    net->Expire_Popups();
    EXPECT_TRUE(net->popups.empty());

    // A destroyed building leaves the list at once, with the pipes that went with it.
    auto other = Place(*net, {35, 25});
    auto pipe = Whole_Pipe(*net, node, other);
    auto lone = Whole_Pipe(*net, net->hub, Place(*net, {25, 30}));
    net->Popup(node);
    net->Popup(pipe);
    net->Popup(other);
    net->Popup(lone);
    net->Destroy(node);
    // The node takes its popup and that of its pipe with it. The node at the pipe's far end was
    // not destroyed, so it stays, and the order of the rest is kept.
    EXPECT_EQ(net->popups, (std::vector<std::shared_ptr<Building>>{other, lone}));
    net->Destroy(lone);
    EXPECT_EQ(net->popups, (std::vector<std::shared_ptr<Building>>{other}));
}

TEST_F(NetworkTest, GetPipeTurnsThroughTheLivePipesOfASquare) {
    auto west = Place(*net, {20, 30});
    auto east = Place(*net, {30, 30});
    auto north = Place(*net, {26, 28});
    auto south = Place(*net, {26, 32});
    auto across = net->Add_Pipe(west, east);
    EXPECT_EQ(net->Get_Pipe({26, 30}), across);
    // Asked twice because each call moves on to the next pipe. With a single pipe on the square
    // the turn must come back to the same one.
    EXPECT_EQ(net->Get_Pipe({26, 30}), across);
    EXPECT_EQ(net->Get_Pipe({10, 10}), nullptr);
    net->Destroy(across);
    EXPECT_EQ(net->Get_Pipe({26, 30}), nullptr);
    auto down = net->Add_Pipe(north, south);
    // Both pipes have run through (26, 30), but the first is destroyed. The answer must be the
    // live one, whichever place it has on the square.
    EXPECT_EQ(net->Get_Pipe({26, 30}), down);
}

TEST_F(NetworkTest, MakeWellDrawsUntilAFreeFarSquare) {
    auto blocker = Place(*net, {30, 40});
    struct Case {
        const char* name;
        bool teaching;
        std::vector<int> draws;
        GridPosition well;
        std::size_t hypots;  // the centre holds the City, so its distance is never drawn
    };
    // The draws are read in pairs, x and then y. (26, 26) is about 1.4 from the centre and is
    // drawn again after its distance is taken; (30, 40) holds the blocker and is drawn again
    // without one. In a teaching game an x below 25 moves right by 25, so 3 becomes 28, while 40
    // stays.
    const Case cases[] = {
        {"first draw", false, {40, 40}, {40, 40}, 1},
        {"too near, then far", false, {26, 26, 40, 5}, {40, 5}, 2},
        {"occupied, then free", false, {30, 40, 2, 2}, {2, 2}, 1},
        {"teaching moves it right", true, {3, 40}, {28, 40}, 1},
        {"teaching keeps the right half", true, {40, 3}, {40, 3}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rec.Clear();
        demo->hypot_calls.clear();
        demo->scripted_randints.assign(c.draws.begin(), c.draws.end());
        const std::size_t wells = net->well_list.size();
        net->dirty = false;
        net->Make_Well(c.teaching);
        EXPECT_TRUE(demo->scripted_randints.empty());
        ASSERT_EQ(net->well_list.size(), wells + 1);
        EXPECT_EQ(net->well_list.back()->pos, c.well);
        EXPECT_EQ(demo->hypot_calls.size(), c.hypots);
        // The logged dy holds the offset in x, and dx the offset in y. The last call belongs to
        // the accepted square and uses the x after the teaching move, so a draw of 3 is logged as
        // 28 - 25 = 3.
        EXPECT_EQ(demo->hypot_calls.back().dy, c.well.x - 25);
        EXPECT_EQ(demo->hypot_calls.back().dx, c.well.y - 25);
        EXPECT_TRUE(net->dirty);
        EXPECT_TRUE(rec.mails.empty());
    }
    EXPECT_EQ(net->ground_grid.at({30, 40}), blocker);
}

TEST_F(NetworkTest, MakeWellGivesUpWhenAPipeRunsThroughTheSquare) {
    auto a = Place(*net, {5, 5});
    auto b = Place(*net, {5, 15});
    Whole_Pipe(*net, a, b);
    struct Case {
        bool teaching, inhibit;
        std::vector<std::string> mails;
    };
    // A square that is taken or too near is drawn again, but a pipe across it ends the attempt:
    // one pair of draws is used and no well is added. The third case expects no mail although
    // inhibit is false, since a teaching game keeps quiet about it.
    const Case cases[] = {
        {false, false, {"Can't build there - pipe in the way!"}}, {false, true, {}}, {true, false, {}}};
    for (const Case& c : cases) {
        rec.Clear();
        // In a teaching game x = 5 moves to 30: the square (30, 10) with a pipe across it.
        if (c.teaching) {
            auto c1 = Place(*net, {30, 5});
            auto c2 = Place(*net, {30, 15});
            Whole_Pipe(*net, c1, c2);
        }
        demo->scripted_randints = {5, 10};
        const std::size_t wells = net->well_list.size();
        net->Make_Well(c.teaching, c.inhibit);
        EXPECT_TRUE(demo->scripted_randints.empty());
        EXPECT_EQ(net->well_list.size(), wells);
        EXPECT_EQ(rec.mails, c.mails);
    }
}

TEST_F(NetworkTest, LoseEmptiesEveryStore) {
    Network fresh(std::make_shared<Tracing_Random>(5), false);
    for (int i = 0; i < 300; ++i) fresh.Steam_Think();
    // Without steam in the City beforehand, the zeros checked after Lose would prove nothing.
    ASSERT_GT(fresh.hub->Get_Pressure(), 0.0);
    fresh.Lose();
    for (const auto& n : fresh.node_list) EXPECT_EQ(n->Get_Pressure(), 0.0);
}

// The steam step visits the nodes in node order, one report each; a node later in the
// order already sees the charge that an earlier neighbour pushed to it in this step.
TEST_F(NetworkTest, SteamStepRunsInNodeOrder) {
    auto a = Place(*net, {10, 10});
    auto b = Place(*net, {15, 10});
    auto c = Place(*net, {40, 40});
    auto p = Whole_Pipe(*net, a, b);
    // The charges are set by hand so that the voltages can be worked out: a charge of 8.0 is
    // reported as a voltage of 8.0. Node c has no pipe and shows a node on its own.
    a->steam.charge = 8.0;
    b->steam.charge = 3.0;
    c->steam.charge = 1.0;
    demo->steam_reports.clear();
    net->Steam_Think();

    ASSERT_EQ(net->node_list, (std::vector<std::shared_ptr<Node>>{net->hub, a, b, c}));
    // One report for each node, so the index into steam_reports matches the index into node_list.
    ASSERT_EQ(demo->steam_reports.size(), 4u);
    EXPECT_EQ(demo->steam_reports[0].voltage, 0.0);  // the City, drawn dry
    // a still sees b's voltage of 0 from before this step and pushes the full difference.
    const double i = 8.0 / p->resistance;
    EXPECT_EQ(demo->steam_reports[1].voltage, 8.0);
    EXPECT_EQ(demo->steam_reports[1].currents, std::vector<double>{i});
    // A tenth of the current arrives as charge within the same step, so b reports more than its
    // own 3.0. It sends nothing back because a is at the higher voltage, which gives the current
    // of 0.0 below.
    EXPECT_EQ(demo->steam_reports[2].voltage, 3.0 + i * 0.1);
    EXPECT_EQ(demo->steam_reports[2].currents, std::vector<double>{0.0});
    EXPECT_EQ(demo->steam_reports[3].voltage, 1.0);
    EXPECT_TRUE(demo->steam_reports[3].currents.empty());
}

TEST_F(NetworkTest, SaveHooksForgetDotsAndTheGenerator) {
    auto a = Place(*net, {30, 25});
    auto p = Whole_Pipe(*net, net->hub, a);
    // Given a dot by hand, since an empty list could not show that Pre_Save clears it.
    p->dot_positions = {{1.0, 1.0}};
    net->Pre_Save();
    EXPECT_TRUE(p->dot_positions.empty());
    // Pre_Save strips the live source itself, not a copy, so it has no generator until Post_Load
    // gives one back.
    EXPECT_FALSE(demo->Has_Generator());
    net->Post_Load();
    EXPECT_TRUE(demo->Has_Generator());
}

// Nodes and their live pipes refer to each other; the network must still free them all,
// while an item held elsewhere outlives it.
TEST_F(NetworkTest, ItemsAreFreedWithTheNetworkUnlessHeldElsewhere) {
    // Weak pointers watch the items without keeping them alive; a shared pointer here would defeat
    // the test.
    std::vector<std::weak_ptr<Item>> items;
    std::shared_ptr<Pipe> held;
    {
        Network fresh(std::make_shared<Tracing_Random>(9), false);
        auto extra = std::make_shared<Node>(GridPosition{25, 35});
        ASSERT_TRUE(fresh.Add_Grid_Item(extra));
        held = fresh.Add_Pipe(fresh.hub, extra);
        ASSERT_TRUE(held);
        auto doomed = std::make_shared<Node>(GridPosition{20, 25});
        ASSERT_TRUE(fresh.Add_Grid_Item(doomed));
        // This pipe is destroyed while its network lives, so the test also covers a node that once
        // had a pipe and lost it.
        fresh.Destroy(fresh.Add_Pipe(fresh.hub, doomed));
        for (const auto& n : fresh.node_list) items.push_back(n);
        for (const auto& w : fresh.well_list) items.push_back(w);
        items.push_back(doomed);
    }
    for (const auto& item : items) {
        // The held pipe owns its two ends, the City and the extra node, so those may live on. For
        // a freed item lock gives null, which matches neither end, and the check below is made.
        if (item.lock() == held->n1 || item.lock() == held->n2) continue;
        EXPECT_TRUE(item.expired());
    }
    // The held pipe keeps its two ends readable.
    EXPECT_EQ(held->n1->pos, GRID_CENTRE);
    EXPECT_EQ(held->n2->pos, (GridPosition{25, 35}));
}

// What two runs must have in common. The defaulted comparison goes member by member and takes the
// doubles exactly, so a playback that differs in the last digit of a length or a pressure counts
// as different.
struct Map_Summary {
    std::vector<GridPosition> wells;
    std::vector<GridPosition> nodes;
    std::vector<double> lengths;
    double city_pressure = 0;
    auto operator<=>(const Map_Summary&) const = default;
};

// Builds a network on `demo`, runs a few pulses and steam steps, and sums it up.
Map_Summary Build_And_Run(const std::shared_ptr<Game_Random>& demo) {
    Network net(demo, false);
    auto junction = std::make_shared<Node>(GridPosition{25, 35});
    net.Add_Grid_Item(junction);
    net.Add_Pipe(net.hub, junction);
    for (int i = 0; i < 20; ++i) {
        net.Work_Pulse(net.hub->Get_Avail_Work_Units());
        net.Steam_Think();
    }
    // Inhibit is set, so the attempt stays quiet if a pipe is in the way. Whether or not a well is
    // added, the outcome must be the same in both runs.
    net.Make_Well(false, true);
    Map_Summary s;
    for (const auto& w : net.well_list) s.wells.push_back(w->pos);
    for (const auto& n : net.node_list) s.nodes.push_back(n->pos);
    for (const auto& p : net.pipe_list) s.lengths.push_back(p->length);
    s.city_pressure = net.hub->Get_Pressure();
    return s;
}

class RecordedNetworkTest : public NetworkTest {
  protected:
    void SetUp() override {
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        // The clock value in the name keeps runs that share the temporary directory from using the
        // same file.
        file = std::filesystem::temp_directory_path() /
               ("tolvane-network-test-" + std::to_string(stamp) + ".rec");
    }
    // Removing a file that does not exist is no error, so this also works for a test that stopped
    // before it wrote one.
    void TearDown() override { std::filesystem::remove(file); }

    // Returns the summary of the recorded run for comparison. The file is ready to read only after
    // this function has returned, when the last reference to the source is gone.
    Map_Summary Record() {
        auto source = std::make_shared<Play_and_Record>();
        source->begin_write(file.string(), MenuCommand::INTERMEDIATE);
        return Build_And_Run(source);  // the source goes with the network: the file is finished
    }

    std::filesystem::path file;
};

TEST_F(RecordedNetworkTest, RecordedConstructionPlaysBack) {
    const Map_Summary recorded = Record();
    auto player = std::make_shared<Play_and_Record>();
    // The level given to begin_write comes back from begin_read, so the recording carries it along
    // with the draws.
    EXPECT_EQ(player->begin_read(file.string()), MenuCommand::INTERMEDIATE);
    EXPECT_EQ(Build_And_Run(player), recorded);
    // Everything recorded was read back: only the recording's end record is left.
    EXPECT_EQ(player->read_any().name, END_PACKET);
    // With the end record taken, a further draw has nothing to answer it and throws instead of
    // making up a number.
    EXPECT_THROW(player->randint(0, 1), PlaybackEOF);
}

TEST_F(RecordedNetworkTest, PlaybackNoticesADifferentSteamStep) {
    Record();
    auto player = std::make_shared<Play_and_Record>();
    player->begin_read(file.string());
    Network net(player, false);
    // Changed after the construction, which still has to match the recording. The extra charge
    // alters what the City reports in its next steam step, and the player compares that with the
    // recorded step and throws.
    net.hub->steam.charge += 1.0;
    EXPECT_THROW(
        {
            auto junction = std::make_shared<Node>(GridPosition{25, 35});
            net.Add_Grid_Item(junction);
            net.Add_Pipe(net.hub, junction);
            net.Work_Pulse(1);
            net.Steam_Think();
        },
        PlaybackError);
}

}  // namespace
}  // namespace tolvane
