// Pipes: length, health and resistance from the drawn distance, recorded flow, damage,
// upgrades and the dots' phase.
#include <gtest/gtest.h>

#include <cmath>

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

// Checks pipes in two ways: pipes that a Network builds between placed nodes, and bare Pipe
// objects made straight from two Nodes and a length where no network is needed. The fixture's
// difficulty, feedback recorder, tracing random source and hub network are made afresh for each
// test. Network tests place two nodes and then add a pipe or take a whole one; their expected
// numbers depend on the intermediate level. Doubles are mostly compared exactly, so expected
// values repeat the same arithmetic in the same order.
class PipesTest : public ::testing::Test {
  protected:
    Difficulty_Guard level{MenuCommand::INTERMEDIATE};
    Feedback_Recorder rec;
    std::shared_ptr<Tracing_Random> demo = std::make_shared<Tracing_Random>();
    std::unique_ptr<Network> net = Make_Hub_Network(demo, {40, 40});
};

// Maximum health is int(length + 1) x 10: length 5.83 gives 6 x 10 = 60, the same as length 5, and
// 12.73 gives 130. The midpoint is halved as integers, so 25 and 30 give 27.
TEST_F(PipesTest, LengthHealthAndResistanceComeFromTheDrawnDistance) {
    struct Case {
        GridPosition a, b;
        double length;
        int max_health;
        double resistance;
        GridPosition midpoint;
    };
    const Case cases[] = {
        {{25, 25}, {30, 25}, 5.0, 60, (5.0 + 2.0) * 0.55, {27, 25}},
        {{25, 25}, {30, 22}, std::hypot(-5.0, 3.0), 60, (std::hypot(-5.0, 3.0) + 2.0) * 0.55, {27, 23}},
        {{3, 9}, {4, 9}, 1.0, 20, 3.0 * 0.55, {3, 9}},
        {{0, 0}, {9, 9}, std::hypot(-9.0, -9.0), 130, (std::hypot(-9.0, -9.0) + 2.0) * 0.55, {4, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.length));
        auto a = Place(*net, c.a);
        auto b = Place(*net, c.b);
        // Placing the nodes may already have used the tracer, so it is emptied here and the count
        // of one below belongs to Add_Pipe alone.
        demo->hypot_calls.clear();
        auto p = net->Add_Pipe(a, b);
        ASSERT_TRUE(p);
        // The distance goes through the random source with x1 - x2 and y1 - y2.
        ASSERT_EQ(demo->hypot_calls.size(), 1u);
        // The recorded names are crossed against the axes: dy holds the x difference and dx the y
        // difference. Swapping them could change the last bits of the length.
        EXPECT_EQ(demo->hypot_calls[0].dy, c.a.x - c.b.x);
        EXPECT_EQ(demo->hypot_calls[0].dx, c.a.y - c.b.y);
        EXPECT_EQ(p->length, c.length);
        EXPECT_EQ(p->max_health, c.max_health);
        EXPECT_EQ(p->resistance, c.resistance);
        EXPECT_EQ(p->pos, c.midpoint);
        EXPECT_EQ(p->health, 0);
        EXPECT_EQ(p->n1, a);
        EXPECT_EQ(p->n2, b);
        EXPECT_EQ(a->pipes.back(), p);
        EXPECT_EQ(b->pipes.back(), p);
        EXPECT_EQ(p->Exits(), (std::vector<std::shared_ptr<Building>>{a, b}));
        EXPECT_EQ(p->Other_End(*a), b);
        EXPECT_EQ(p->Other_End(*b), a);
        // The second case places a node on {25, 25} again, so both ends must be gone before the
        // next round.
        net->Destroy(a);
        net->Destroy(b);
    }
    EXPECT_NEAR((std::hypot(5.0, 3.0) + 2.0) * 0.55, 4.307, 0.001);
}

// A positive current means flow from n1 to n2. The caller passes a positive amount and the pushing
// end decides the sign, so 2.5 from b is stored as -2.5.
TEST_F(PipesTest, FlowSignFollowsThePushingEnd) {
    auto a = Place(*net, {10, 10});
    auto b = Place(*net, {15, 10});
    auto p = Whole_Pipe(*net, a, b);
    p->Flowing_From(*a, 1.5);
    EXPECT_EQ(p->current_n1_to_n2, 1.5);
    p->Flowing_From(*b, 2.5);
    EXPECT_EQ(p->current_n1_to_n2, -2.5);
}

TEST_F(PipesTest, DamageGrowsWithLength) {
    struct Case {
        MenuCommand level;
        double dmg_level;
        int lost;
    };
    // int(dmg x (length + 1) x factor) for a pipe of length 5.
    const Case cases[] = {{MenuCommand::INTERMEDIATE, 1, 8},
                          {MenuCommand::BEGINNER, 1, 6},
                          {MenuCommand::EXPERT, 1, 10},
                          {MenuCommand::INTERMEDIATE, 0.1, 0}};
    for (const Case& c : cases) {
        Difficulty_Guard guard(c.level);
        auto a = std::make_shared<Node>(GridPosition{25, 25});
        auto b = std::make_shared<Node>(GridPosition{30, 25});
        Pipe p(a, b, 5.0);
        p.health = 60;
        EXPECT_FALSE(p.Take_Damage(c.dmg_level));
        EXPECT_EQ(p.health, 60 - c.lost);
    }
}

TEST_F(PipesTest, FrameAdvanceWrapsThePhase) {
    struct Case {
        int phase;
        double current;
        int expected;
    };
    // At 1/35 day per frame the phase moves by 4 x flow, truncated toward zero.
    const Case cases[] = {{500, 5.0, 8},    {3, -1.5, 509}, {0, -128.0, 0}, {100, 0.2, 100},
                          {100, -0.2, 100}, {0, 0.3, 1},    {511, 0.25, 0}, {10, -2.6, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.phase) + " with " + std::to_string(c.current));
        auto a = std::make_shared<Node>(GridPosition{25, 25});
        auto b = std::make_shared<Node>(GridPosition{30, 25});
        Pipe p(a, b, 5.0);
        p.dot_drawing_offset = c.phase;
        p.current_n1_to_n2 = c.current;
        p.Frame_Advance(1.0 / 35.0);
        EXPECT_EQ(p.dot_drawing_offset, c.expected);
    }
}

TEST_F(PipesTest, UpgradesLowerResistanceUpToTheLimit) {
    auto a = Place(*net, {25, 25});
    auto b = Place(*net, {30, 25});
    auto p = Whole_Pipe(*net, a, b);
    // Drops whatever building the pipe reported, because the sound and mail lists below are
    // compared whole.
    rec.Clear();

    p->Begin_Upgrade();
    EXPECT_EQ(rec.sounds, std::vector<Sounds>{Sounds::crisp});
    EXPECT_EQ(p->tech_level, 2);
    EXPECT_EQ(p->max_health, 110);
    EXPECT_FALSE(p->complete);
    EXPECT_TRUE(p->Is_Broken());
    EXPECT_EQ(p->resistance, (5.0 + 2.0) * 0.55 * 0.8);

    // Not whole yet: refused.
    rec.Clear();
    p->Begin_Upgrade();
    EXPECT_EQ(rec.mails, std::vector<std::string>{"Pipe must be operational before an upgrade can begin."});
    EXPECT_EQ(rec.sounds, std::vector<Sounds>{Sounds::error});
    EXPECT_EQ(p->tech_level, 2);

    // The first upgrade raised the maximum from 60 to 110, and fifty calls of Do_Work are enough
    // to make the pipe whole again.
    for (int i = 0; i < 50; ++i) p->Do_Work();
    ASSERT_FALSE(p->Needs_Work());
    p->Begin_Upgrade();
    EXPECT_EQ(p->tech_level, 3);
    EXPECT_EQ(p->max_health, 160);
    EXPECT_EQ(p->resistance, (5.0 + 2.0) * 0.55 * 0.8 * 0.8);
    EXPECT_NEAR(p->resistance, 2.464, 1e-12);

    // Filling the health directly makes the pipe whole, so the refusal below can come only from
    // the level limit and not from unfinished work.
    p->health = p->max_health;
    rec.Clear();
    p->Begin_Upgrade();
    EXPECT_EQ(rec.mails, std::vector<std::string>{"Pipe cannot be upgraded further."});
    EXPECT_EQ(rec.sounds, std::vector<Sounds>{Sounds::error});
    EXPECT_EQ(p->tech_level, 3);
    EXPECT_EQ(p->max_health, 160);
}

TEST_F(PipesTest, UpgradeCostFollowsLength) {
    auto a = Place(*net, {25, 25});
    auto b = Place(*net, {30, 22});
    auto p = Whole_Pipe(*net, a, b);
    p->Begin_Upgrade();
    // An upgrade adds int(length x 10), here int(58.3) = 58, while the starting maximum rounds the
    // length down first and gives 60.
    EXPECT_EQ(p->max_health, 60 + 58);
}

TEST_F(PipesTest, BrokenPipeCarriesNothing) {
    auto a = Place(*net, {10, 10});
    auto b = Place(*net, {15, 10});
    auto p = Whole_Pipe(*net, a, b);
    // One point below full health is enough to stop the flow, even with 20.0 of charge on one side
    // and none on the other.
    p->health -= 1;
    a->steam.charge = 20.0;
    a->Steam_Think(*net);
    EXPECT_EQ(b->steam.charge, 0.0);
    EXPECT_EQ(p->current_n1_to_n2, 0.0);
}

TEST_F(PipesTest, InformationAddsLengthAndFlowRate) {
    auto a = Place(*net, {25, 25});
    auto b = Place(*net, {30, 22});
    auto p = Whole_Pipe(*net, a, b);
    // The flow is shown without its sign and to one decimal, so -3.46 reads as 3.5, and the length
    // 5.83 reads as 5.8.
    p->current_n1_to_n2 = -3.46;
    const std::vector<StatTuple> lines = p->Get_Information();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(Text(lines[0]), "Pipe");
    EXPECT_EQ(Text(lines[1]), "Operational");
    EXPECT_EQ(lines[3], (StatTuple{Colour{128, 128, 128}, 15, std::string("5.8 km")}));
    EXPECT_EQ(lines[4], (StatTuple{Colour{128, 128, 128}, 15, std::string("Flow rate: 3.5 U")}));
}

TEST_F(PipesTest, PreSaveForgetsTheDots) {
    auto a = std::make_shared<Node>(GridPosition{1, 1});
    auto b = std::make_shared<Node>(GridPosition{5, 1});
    Pipe p(a, b, 4.0);
    p.dot_positions = {{1.0, 2.0}, {3.0, 4.0}};
    p.Pre_Save();
    EXPECT_TRUE(p.dot_positions.empty());
}

}  // namespace
}  // namespace tolvane
