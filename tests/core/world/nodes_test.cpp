// Nodes, the City and steam makers: the steam step and its flows, demand and supply,
// upgrades with their refusals, meters and information lines.
#include <gtest/gtest.h>

#include "core/world/network_fixture_support.h"
#include "world/map_items.h"
#include "world/network.h"

namespace tolvane {
namespace {

using fixture::Difficulty_Guard;
using fixture::Feedback_Recorder;
using fixture::Make_Hub_Network;
using fixture::Place;
using fixture::Tracing_Random;
using fixture::Whole_Pipe;

using fixture::Text;

// Drives plain nodes, the City and steam makers on a small network and checks what a step or call
// leaves behind. A step turns a node's charge into currents over its usable pipes, records each
// current on its pipe with a sign relative to n1 and n2, and adds charge at the receiving end; the
// City's supply is then read back from those recorded flows. Mails and sounds land in the recorder
// and steam reports in the tracing random source, so a test that expects exact mails or sounds
// clears the recorder first. Upgrade, meter and information tests call the objects directly,
// without a step.
class NodesTest : public ::testing::Test {
  protected:
    Difficulty_Guard level{MenuCommand::INTERMEDIATE};
    Feedback_Recorder rec;
    // Shared with the network, so a test can read from steam_reports what a node's step has just
    // written.
    std::shared_ptr<Tracing_Random> demo = std::make_shared<Tracing_Random>();
    // Members are initialised in declaration order, so the difficulty is set and demo exists
    // before this call. Declared above demo, it would be handed a pointer that is not yet
    // constructed.
    std::unique_ptr<Network> net = Make_Hub_Network(demo);
};

TEST_F(NodesTest, CityDemandGrowsWithItsWorkUnits) {
    struct Case {
        int units;
        double demand;
    };
    // The expected values repeat the arithmetic instead of giving rounded literals, because
    // EXPECT_EQ on doubles needs the same bits.
    const Case cases[] = {{1, 1 * 4.52 + 2.85}, {2, 2 * 4.52 + 2.85}, {3, 3 * 4.52 + 2.85}};
    for (const Case& c : cases) {
        net->hub->avail_work_units = c.units;
        EXPECT_EQ(net->hub->Get_Steam_Demand(), c.demand);
    }
    // The loop ends with 3 units still set: 3 x 4.52 + 2.85 = 16.41. The literal needs a
    // tolerance, since the computed sum may differ from it in the last bit.
    EXPECT_NEAR(net->hub->Get_Steam_Demand(), 16.41, 1e-12);
}

TEST_F(NodesTest, CityCountsItsFullDemandEvenWhenItsStoreIsEmpty) {
    net->hub->avail_work_units = 3;
    net->hub->steam.charge = 0.0;
    net->hub->Steam_Think(*net);
    net->hub->Steam_Think(*net);
    EXPECT_EQ(net->hub->total_steam, (3 * 4.52 + 2.85) + (3 * 4.52 + 2.85));
    EXPECT_EQ(net->hub->Get_Pressure(), 0.0);
}

// A positive current_n1_to_n2 runs from n1 to n2, so the City has to flip the sign on pipes where
// it is n1. One pipe of each orientation is used here to cover both cases.
TEST_F(NodesTest, SupplyCountsFlowTowardsTheCity) {
    auto a = Place(*net, {30, 25});
    auto b = Place(*net, {20, 25});
    auto out = Whole_Pipe(*net, net->hub, a);  // the City is n1
    auto in = Whole_Pipe(*net, b, net->hub);   // the City is n2
    // Negative means from a to the City, so this counts as a supply of +3.0.
    out->current_n1_to_n2 = -3.0;
    EXPECT_EQ(net->hub->Get_Steam_Supply(), 3.0);
    // Pushed from n2 (the far node) with 2.5: recorded as -2.5, counted as +2.5.
    out->Flowing_From(*a, 2.5);
    EXPECT_EQ(out->current_n1_to_n2, -2.5);
    // Flowing_From replaces the recorded flow and does not add to it: the supply is 2.5, not 3.0 +
    // 2.5.
    EXPECT_EQ(net->hub->Get_Steam_Supply(), 2.5);
    in->Flowing_From(*b, 1.25);
    EXPECT_EQ(in->current_n1_to_n2, 1.25);
    // Supply is summed over the pipes: 2.5 through out plus 1.25 through in.
    EXPECT_EQ(net->hub->Get_Steam_Supply(), 3.75);
    // Flow out of the City counts against it.
    out->Flowing_From(*net->hub, 4.0);
    // Supply is a net figure and may fall below zero: 1.25 in and 4.0 out give -2.75.
    EXPECT_EQ(net->hub->Get_Steam_Supply(), 1.25 - 4.0);
}

// The currents go to the pipes that carried them: an unfinished pipe before a whole one
// shows no flow, and the whole one's stale flow is replaced.
TEST_F(NodesTest, EachCurrentIsRecordedOnThePipeThatCarriedIt) {
    auto centre = Place(*net, {10, 10});
    auto far_a = Place(*net, {10, 5});
    auto far_b = Place(*net, {15, 10});
    auto unfinished = net->Add_Pipe(centre, far_a);
    auto whole = Whole_Pipe(*net, centre, far_b);
    // The order matters: with the unfinished pipe at index 0, a current list that holds usable
    // pipes only is one place out of step with centre->pipes, and matching the two by index would
    // credit the wrong pipe.
    ASSERT_EQ(centre->pipes, (std::vector<std::shared_ptr<Pipe>>{unfinished, whole}));
    // Stale flows from an earlier step: the broken pipe's goes, the whole pipe's is replaced.
    unfinished->current_n1_to_n2 = 0.5;
    whole->current_n1_to_n2 = 0.75;

    centre->steam.charge = 10.0;
    centre->Steam_Think(*net);

    // The far node is empty, so the whole charge of 10 acts as the pressure difference, and
    // current is that difference over resistance.
    const double expected = 10.0 / whole->resistance;
    EXPECT_EQ(unfinished->current_n1_to_n2, 0.0);
    EXPECT_EQ(whole->current_n1_to_n2, expected);
    EXPECT_EQ(far_a->steam.charge, 0.0);
    // A step moves current x 0.1 of charge, so the receiver gains a tenth of the recorded current.
    EXPECT_EQ(far_b->steam.charge, expected * 0.1);
    // The step reported one neighbour: the whole pipe.
    ASSERT_FALSE(demo->steam_reports.empty());
    EXPECT_EQ(demo->steam_reports.back().resistances, std::vector<double>{whole->resistance});
    EXPECT_EQ(demo->steam_reports.back().currents, std::vector<double>{expected});
}

// A pipe whose far node is broken takes no part either; the current of the whole pipe
// behind it is still recorded on that whole pipe.
TEST_F(NodesTest, PipeToABrokenNodeGetsNoCurrent) {
    enum class Far { UNBUILT, DAMAGED, UPGRADING };
    for (Far state : {Far::UNBUILT, Far::DAMAGED, Far::UPGRADING}) {
        SCOPED_TRACE(static_cast<int>(state));
        // A new network for each state, so that the same squares are free again and no charge or
        // flow carries over.
        auto fresh = Make_Hub_Network(demo);
        auto centre = Place(*fresh, {10, 10});
        auto broken = Place(*fresh, {10, 5});
        auto far_b = Place(*fresh, {15, 10});
        auto to_broken = Whole_Pipe(*fresh, centre, broken);
        auto whole = Whole_Pipe(*fresh, centre, far_b);
        // Three routes to a broken node: no health at all, health below the maximum, and an
        // upgrade that raises the maximum above the present health.
        switch (state) {
            case Far::UNBUILT:
                broken->health = 0;
                broken->complete = broken->was_once_complete = false;
                break;
            case Far::DAMAGED:
                broken->health -= 10;
                break;
            case Far::UPGRADING:
                broken->Begin_Upgrade();
                break;
        }
        ASSERT_TRUE(broken->Is_Broken());
        to_broken->current_n1_to_n2 = 3.0;  // what it carried while the node was whole

        centre->steam.charge = 10.0;
        centre->Steam_Think(*fresh);
        // The pipe itself is whole, so its old flow of 3.0 must be cleared on account of the far
        // node alone.
        EXPECT_EQ(to_broken->current_n1_to_n2, 0.0);
        EXPECT_EQ(whole->current_n1_to_n2, 10.0 / whole->resistance);
        EXPECT_EQ(broken->steam.charge, 0.0);
    }
}

// A steam maker whose first pipe is unfinished pushes to the City through its second: the
// City's supply counts that current and the unfinished pipe shows none.
TEST_F(NodesTest, CitySupplyCountsTheCurrentOnThePipeThatBroughtIt) {
    auto maker = Place<Well_Node>(*net, {30, 25});
    auto beyond = Place(*net, {35, 25});
    auto unfinished = net->Add_Pipe(maker, beyond);
    // The City is n1 here, so steam arriving from the maker is recorded as a negative flow.
    auto to_city = Whole_Pipe(*net, net->hub, maker);
    ASSERT_EQ(maker->pipes, (std::vector<std::shared_ptr<Pipe>>{unfinished, to_city}));

    maker->Steam_Think(*net);  // makes 10 x 0.1 = 1.0 and pushes it towards the empty City
    const double i = 1.0 / to_city->resistance;
    EXPECT_EQ(to_city->current_n1_to_n2, -i);
    EXPECT_EQ(net->hub->Get_Steam_Supply(), i);
    EXPECT_EQ(unfinished->current_n1_to_n2, 0.0);

    // Once the pipe to the City is damaged the City counts no supply from it, whichever end
    // takes its steam step.
    to_city->health -= 1;
    net->hub->Steam_Think(*net);
    EXPECT_EQ(to_city->current_n1_to_n2, 0.0);
    EXPECT_EQ(net->hub->Get_Steam_Supply(), 0.0);
    // The City's step has already cleared the flow, so it is put back by hand; otherwise the
    // maker's step would have nothing to clear and the check would prove nothing.
    to_city->current_n1_to_n2 = -i;
    maker->Steam_Think(*net);
    EXPECT_EQ(to_city->current_n1_to_n2, 0.0);
}

TEST_F(NodesTest, ZeroCurrentLeavesTheRecordedFlow) {
    auto a = Place(*net, {10, 10});
    auto b = Place(*net, {15, 10});
    auto p = Whole_Pipe(*net, a, b);
    p->current_n1_to_n2 = -2.0;
    a->steam.charge = 5.0;
    // Sets the voltage directly, because b takes no step of its own here and a's step compares
    // against the voltage b already holds.
    b->steam.voltage = 5.0;  // level: nothing moves
    a->Steam_Think(*net);
    EXPECT_EQ(p->current_n1_to_n2, -2.0);
}

// Being broken blocks a node as a receiver, not as a source, so the same pipe carries steam one
// way only.
TEST_F(NodesTest, BrokenNodePushesOutButReceivesNothing) {
    auto broken = Place(*net, {10, 10});
    auto whole = Place(*net, {15, 10});
    Whole_Pipe(*net, broken, whole);
    broken->health -= 1;
    ASSERT_TRUE(broken->Is_Broken());

    broken->steam.charge = 4.0;
    broken->Steam_Think(*net);
    EXPECT_GT(whole->steam.charge, 0.0);

    // The whole node, now higher, sends nothing back.
    whole->steam.charge = 40.0;
    const double before = broken->steam.charge;
    whole->Steam_Think(*net);
    EXPECT_EQ(broken->steam.charge, before);
    // The broken neighbour is left out of the report altogether; it does not appear with a zero
    // current.
    EXPECT_EQ(demo->steam_reports.back().currents.size(), 0u);
}

// The picture is chosen again in each step from the node's health, so a change of health shows
// only after the next Steam_Think.
TEST_F(NodesTest, SpriteFollowsTheBrokenState) {
    auto n = Place(*net, {10, 10}, false);
    n->Steam_Think(*net);
    EXPECT_EQ(n->draw_obj, (Sprite_Ref{Images::node_u, 1}));
    n->health = n->max_health;
    n->Steam_Think(*net);
    EXPECT_EQ(n->draw_obj, (Sprite_Ref{Images::node, 1}));
    auto maker = Place<Well_Node>(*net, {12, 12});
    maker->Steam_Think(*net);
    EXPECT_EQ(maker->draw_obj, (Sprite_Ref{Images::maker, 1}));
    EXPECT_EQ(net->hub->draw_obj, (Sprite_Ref{Images::city1, 3}));
}

// Output depends on both difficulty and tech level: at INTERMEDIATE, two more levels raise it from
// 10 to 18, while EXPERT needs level 2 to reach the 10 that INTERMEDIATE gives at level 1.
TEST_F(NodesTest, SteamMakerProducesOnlyWhileWhole) {
    struct Case {
        MenuCommand level;
        int tech_level, production;
    };
    const Case cases[] = {{MenuCommand::BEGINNER, 1, 16},
                          {MenuCommand::INTERMEDIATE, 1, 10},
                          {MenuCommand::INTERMEDIATE, 3, 18},
                          {MenuCommand::EXPERT, 2, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(Name_Of(c.level)) + " level " + std::to_string(c.tech_level));
        Difficulty_Guard guard(c.level);
        // Built after the guard, so construction and step both run at the case's difficulty. It
        // has no pipes, so all it makes stays in its own charge: 16 produced leaves 1.6.
        Well_Node maker({12, 12});
        maker.health = maker.max_health;
        maker.tech_level = c.tech_level;
        maker.Steam_Think(*net);
        EXPECT_EQ(maker.production, c.production);
        EXPECT_EQ(maker.steam.charge, 0.0 + c.production * 0.1);
    }
}

// An upgrade leaves the maker needing work, which stops production but not the outflow: with
// nothing made, the 6.0 it held can only fall.
TEST_F(NodesTest, UpgradingSteamMakerMakesNothingButGivesAwayWhatItHolds) {
    auto maker = Place<Well_Node>(*net, {10, 10});
    auto n = Place(*net, {15, 10});
    Whole_Pipe(*net, maker, n);
    maker->Begin_Upgrade();
    ASSERT_TRUE(maker->Needs_Work());
    maker->steam.charge = 6.0;
    maker->Steam_Think(*net);
    EXPECT_EQ(maker->production, 0);
    EXPECT_LT(maker->steam.charge, 6.0);
    EXPECT_GT(n->steam.charge, 0.0);
}

TEST_F(NodesTest, NodeUpgradeAndItsRefusals) {
    struct Case {
        int tech_level;
        bool damaged;
        std::string message;
    };
    // The second case meets both grounds for refusal and expects the level message, which fixes
    // the order of the checks: top level first, damage second.
    const Case cases[] = {{5, false, "Node cannot be upgraded further."},
                          {5, true, "Node cannot be upgraded further."},
                          {2, true, "Node must be operational before an upgrade can begin."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        rec.Clear();
        Node n({4, 4});
        n.tech_level = c.tech_level;
        n.health = c.damaged ? 150 : 200;
        n.complete = true;
        n.Begin_Upgrade();
        EXPECT_EQ(rec.mails, std::vector<std::string>{c.message});
        EXPECT_EQ(rec.sounds, std::vector<Sounds>{Sounds::error});
        // A refusal must change nothing, so level, maximum health, capacity and completeness are
        // all compared with their values before the call.
        EXPECT_EQ(n.tech_level, c.tech_level);
        EXPECT_EQ(n.max_health, 200);
        EXPECT_EQ(n.steam.capacity, 50.0);
        EXPECT_TRUE(n.complete);
    }

    rec.Clear();
    Node n({4, 4});
    n.health = 200;
    n.complete = true;
    n.tech_level = 4;
    n.Begin_Upgrade();
    EXPECT_EQ(rec.sounds, std::vector<Sounds>{Sounds::crisp});
    EXPECT_TRUE(rec.mails.empty());
    // A node gains its level and capacity as soon as the upgrade begins, before any work is done;
    // the City gains them only when its work ends.
    EXPECT_EQ(n.tech_level, 5);
    EXPECT_EQ(n.max_health, 300);
    EXPECT_FALSE(n.complete);
    EXPECT_TRUE(n.Is_Broken());
    // The upgrade adds 15 to the present capacity of 50. Setting tech_level by hand above did not
    // change the capacity, so the result is 65 even at level 5.
    EXPECT_EQ(n.steam.capacity, 65.0);
    // The upgrade is built like new work: 100 more units.
    for (int i = 0; i < 100; ++i) n.Do_Work();
    EXPECT_TRUE(n.complete);
    EXPECT_FALSE(n.Is_Broken());
}

// The City's upgrade runs on its own countdown, not on health, so the City needs work without
// being broken. The cost at level 1 is (15 + 1 x 3) x 10 = 180 units.
TEST_F(NodesTest, CityUpgradeFromLevelOneAtIntermediate) {
    City_Node& city = *net->hub;
    rec.Clear();
    city.Begin_Upgrade();
    EXPECT_EQ(rec.sounds, std::vector<Sounds>{Sounds::mechanical_1});
    EXPECT_EQ(city.city_upgrade, 180);
    EXPECT_EQ(city.city_upgrade_start, 180);
    // The second work unit is offered from the moment the upgrade begins.
    EXPECT_EQ(city.Get_Avail_Work_Units(), 2);
    EXPECT_TRUE(city.Needs_Work());
    EXPECT_FALSE(city.Is_Broken());

    rec.Clear();
    city.Begin_Upgrade();
    EXPECT_EQ(rec.mails, std::vector<std::string>{"City is already being upgraded."});
    EXPECT_EQ(rec.sounds, std::vector<Sounds>{Sounds::error});
    // The refused second call must neither restart the countdown nor offer yet another work unit.
    EXPECT_EQ(city.city_upgrade, 180);
    EXPECT_EQ(city.Get_Avail_Work_Units(), 2);

    rec.Clear();
    // Stops one unit short to show that level and sound wait for the last unit. The meter shows
    // work done, 180 - 1 = 179, not work left.
    for (int i = 0; i < 179; ++i) city.Do_Work();
    EXPECT_EQ(city.tech_level, 1);
    EXPECT_EQ(city.Get_City_Upgrade_Meter(), (BarMeterStatTuple{179, {255, 255, 50}, 180, {64, 64, 64}}));
    EXPECT_TRUE(rec.sounds.empty());
    city.Do_Work();
    EXPECT_EQ(city.tech_level, 2);
    EXPECT_EQ(city.steam.Get_Capacity(), 65.0);
    // Still 2: the extra unit was granted when the upgrade began and is not granted again when it
    // ends.
    EXPECT_EQ(city.Get_Avail_Work_Units(), 2);
    EXPECT_FALSE(city.Needs_Work());
    EXPECT_EQ(rec.sounds, std::vector<Sounds>{Sounds::cityups});
    EXPECT_EQ(rec.mails, std::vector<std::string>{"City upgraded to level 2 of 12!"});
    // When idle the meter reads 0 out of 1, so its maximum is not zero.
    EXPECT_EQ(city.Get_City_Upgrade_Meter(), (BarMeterStatTuple{0, {0, 0, 0}, 1, {64, 64, 64}}));
    // Its health is never touched by work; further work does nothing while idle.
    city.Do_Work();
    EXPECT_EQ(city.tech_level, 2);
    EXPECT_EQ(city.health, city.max_health);

    // The next upgrade costs (15 + 2 x 3) x 10.
    city.Begin_Upgrade();
    EXPECT_EQ(city.city_upgrade, 210);
    EXPECT_EQ(city.Get_Avail_Work_Units(), 3);
}

TEST_F(NodesTest, CityIsNeverDamaged) {
    Difficulty_Guard guard(MenuCommand::EXPERT);
    EXPECT_FALSE(net->hub->Take_Damage(1000));
    EXPECT_EQ(net->hub->health, net->hub->max_health);
    EXPECT_FALSE(net->hub->Is_Destroyed());
}

// The colour changes exactly at 4: 4.0 is still blue and 3.99 is red. The bar drops the fraction,
// so 12.9 fills 12, while reading keeps the exact pressure. The mark stays at 4 for a capacity of
// 50 or 95.
TEST(PressureMeterTest, MarkAtTheDangerLevelAndTheWarningColourBelowIt) {
    const Colour BLUE{100, 100, 255}, RED{255, 0, 0};
    const struct {
        double pressure, capacity;
        int value, maximum;
        Colour colour;
    } cases[] = {
        {12.9, 50, 12, 50, BLUE}, {6.0, 50, 6, 50, BLUE}, {4.0, 50, 4, 50, BLUE},
        {3.99, 50, 3, 50, RED},   {0.0, 50, 0, 50, RED},  {80.0, 95, 80, 95, BLUE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pressure);
        const BarMeterStatTuple m = Pressure_Meter(c.pressure, c.capacity);
        EXPECT_EQ(m.value, c.value);
        EXPECT_EQ(m.maximum, c.maximum);
        EXPECT_EQ(m.colour, c.colour);
        EXPECT_EQ(m.background, (Colour{0, 0, 100}));
        EXPECT_EQ(m.mark, 4);
        EXPECT_EQ(m.reading, c.pressure);
    }
}

TEST_F(NodesTest, MetersAndPopupItems) {
    auto n = Place(*net, {10, 10});
    n->steam.charge = 12.9;
    const BarMeterStatTuple pressure = Pressure_Meter(12.9, 50);
    EXPECT_EQ(n->Get_Pressure_Meter(), pressure);
    // The order is part of the check: health first, then pressure. The City shows its upgrade
    // meter in the place of health, which work never changes.
    EXPECT_EQ(n->Get_Popup_Items(), (std::vector<BarMeterStatTuple>{n->Get_Health_Meter(), pressure}));
    net->hub->Begin_Upgrade();
    EXPECT_EQ(net->hub->Get_Popup_Items(), (std::vector<BarMeterStatTuple>{net->hub->Get_City_Upgrade_Meter(),
                                                                           net->hub->Get_Pressure_Meter()}));
}

TEST_F(NodesTest, InformationLinesOfEachKind) {
    auto n = Place(*net, {10, 10});
    n->steam.charge = 7.25;
    std::vector<StatTuple> lines = n->Get_Information();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(Text(lines[0]), "Node");
    EXPECT_EQ(Text(lines[1]), "Operational");
    // 7.25 is held exactly in binary, so printing one decimal is a tie, and it goes to the even
    // digit: 7.2, not 7.3.
    EXPECT_EQ(lines[3], (StatTuple{Colour{128, 128, 128}, 15, std::string("Steam pressure: 7.2 P")}));

    auto maker = Place<Well_Node>(*net, {12, 12});
    maker->Steam_Think(*net);
    lines = maker->Get_Information();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(Text(lines[0]), "Steam Maker");
    // One step at 10 U stores 10 x 0.1 = 1.0, so the maker's two figures differ by a factor of
    // ten.
    EXPECT_EQ(Text(lines[3]), "Steam pressure: 1.0 P");
    EXPECT_EQ(lines[4], (StatTuple{Colour{255, 0, 192}, 15, std::string("Steam production: 10.0 U")}));

    City_Node& city = *net->hub;
    lines = city.Get_Information();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(Text(lines[0]), "City");
    EXPECT_EQ(Text(lines[2]), "Tech Level 1 of 12");
    city.Begin_Upgrade();
    city.Do_Work();
    lines = city.Get_Information();
    // An upgrade in progress adds two lines to the usual four: a text and a meter. The meter sits
    // in the same content variant as the texts, and std::get throws if the line holds another
    // kind.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[4], (StatTuple{Colour{255, 255, 50}, 12, std::string("Upgrading...")}));
    EXPECT_EQ(std::get<BarMeterStatTuple>(lines[5].content), city.Get_City_Upgrade_Meter());
}

TEST_F(NodesTest, EachKindHasItsSound) {
    struct Case {
        std::shared_ptr<Item> item;
        std::optional<Sounds> sound;  // a well makes no sound of its own
    };
    auto a = std::make_shared<Node>(GridPosition{1, 1});
    auto b = std::make_shared<Node>(GridPosition{4, 1});
    const Case cases[] = {{a, Sounds::bamboo},
                          {net->hub, Sounds::computer},
                          {std::make_shared<Well_Node>(GridPosition{2, 2}), Sounds::bamboo1},
                          {std::make_shared<Pipe>(a, b, 3.0), Sounds::bamboo2},
                          {std::make_shared<Well>(GridPosition{3, 3}), std::nullopt}};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].item->name_type);
        rec.Clear();
        cases[i].item->Sound_Effect();
        // A silent item expects an empty list, so any sound from the well would fail, not merely a
        // wrong one. This relies on the recorder being cleared before each item.
        const std::vector<Sounds> expected =
            cases[i].sound ? std::vector<Sounds>{*cases[i].sound} : std::vector<Sounds>{};
        EXPECT_EQ(rec.sounds, expected);
    }
}

}  // namespace
}  // namespace tolvane
