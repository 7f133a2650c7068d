// The quake season's cycle, fault line, damage and new wells, and the line helper it shares.
#include "seasons/quakes.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/seasons/season_fixtures.h"
#include "seasons/quiet_season.h"
#include "world/intersect.h"

namespace tolvane {
namespace {

using testing_support::Draw;
using testing_support::Feedback_Recorder;
using testing_support::Scripted_Random;
using testing_support::Small_World;

TEST(Make_Quake_SF_Points, TakesItsDrawsInOrderAndRedrawsLinesThroughTheCityBlock) {
    struct Case {
        std::vector<Draw> draws;
        int off;
        std::array<GridPosition, 2> expected;
    };
    const Draw top_down = Draw::Randint(0, 1, 0), left_right = Draw::Randint(0, 1, 1);
    const auto at = [](int x) { return Draw::Randint(0, 49, x); };
    const Case cases[] = {
        // Top to bottom, touching both diagonals only at their ends: accepted.
        {{top_down, at(18), at(18)}, 5, {{{18, -5}, {18, 55}}}},
        // Left to right: the start's row, then the finish's.
        {{left_right, at(3), at(7)}, 2, {{{-2, 3}, {52, 7}}}},
        // Top to bottom: the start's column, then the finish's.
        {{top_down, at(3), at(7)}, 2, {{{3, -2}, {7, 52}}}},
        // Straight through the City: drawn again.
        {{top_down, at(25), at(25), left_right, at(3), at(7)}, 5, {{{-5, 3}, {55, 7}}}},
    };
    for (const auto& c : cases) {
        Scripted_Random demo;
        demo.Queue(c.draws);
        EXPECT_EQ(Make_Quake_SF_Points(demo, c.off), c.expected);
        EXPECT_TRUE(demo.draws.empty());
    }
}

TEST(Make_Quake_SF_Points, AlwaysCrossesTheWholeMapBesideTheCity) {
    const FloatGridLine d1{{18, 18}, {32, 32}}, d2{{18, 32}, {32, 18}};
    for (std::uint64_t seed = 1; seed <= 300; ++seed) {
        Game_Random demo(seed);
        const int off = seed % 2 ? 5 : 2;
        const auto [a, b] = Make_Quake_SF_Points(demo, off);
        if (a.y == -off) {
            EXPECT_EQ(b.y, 50 + off);
            EXPECT_TRUE(a.x >= 0 && a.x <= 49 && b.x >= 0 && b.x <= 49);
        } else {
            EXPECT_EQ(a.x, -off);
            EXPECT_EQ(b.x, 50 + off);
            EXPECT_TRUE(a.y >= 0 && a.y <= 49 && b.y >= 0 && b.y <= 49);
        }
        const FloatGridLine line{{double(a.x), double(a.y)}, {double(b.x), double(b.y)}};
        EXPECT_FALSE(Lines_Intersect(line, d1));
        EXPECT_FALSE(Lines_Intersect(line, d2));
    }
}

TEST(Quiet_Season, DoesNothingForAnyNumberOfFramesAndPeriods) {
    Small_World world;
    Feedback_Recorder rec;
    auto node = world.Node_At(10, 10);
    rec.Clear();
    Quiet_Season quiet(world.net);
    EXPECT_EQ(quiet.name, "Quiet");
    EXPECT_EQ(quiet.Get_Period(), 10);
    for (int i = 0; i < 500; ++i) {
        quiet.Per_Frame(1.0 / 35);
        quiet.Per_Period();
    }
    EXPECT_TRUE(quiet.Get_Extra_Info().empty());
    EXPECT_FALSE(quiet.Is_Shaking());
    EXPECT_EQ(node->health, 200);
    EXPECT_EQ(world.net.node_list.size(), 2u);
    EXPECT_TRUE(rec.sounds.empty());
    EXPECT_TRUE(rec.mail.empty());
    EXPECT_TRUE(world.demo->made.empty());
}

// Queues the draws of one fault line: a horizontal line at row 5; five jags, each splitting
// the first of the line's segments halfway with no offset (the split is drawn from the
// segments there are: one, then two, and so on); the subdivision's distances, which draw
// nothing; and no reversal.
void Queue_Fault_Line(Scripted_Random& demo) {
    demo.Queue({Draw::Randint(0, 1, 1), Draw::Randint(0, 49, 5), Draw::Randint(0, 49, 5)});
    for (int segments = 1; segments <= 5; ++segments) {
        demo.Queue(
            {Draw::Randint(0, segments - 1, 0), Draw::Random(0.5), Draw::Random(0.5), Draw::Random(0.5)});
    }
    demo.Queue({Draw::Randint(0, 1, 1)});
}

TEST(Quake_Season, RunsItsCycleWithWarningsRumbleAndShaking) {
    Small_World world;
    Feedback_Recorder rec;
    Quake_Season quake(world.net, 2.5);  // no wells at this level
    EXPECT_EQ(quake.name, "Quake");
    EXPECT_EQ(quake.Get_Period(), 2);

    struct Step {
        int state;
        bool warning, shaking, alarm, rumble, fade;
    };
    const Step steps[] = {
        {1, false, false, false, false, false},  {2, true, false, true, false, false},
        {3, true, false, false, false, false},   {4, true, false, false, true, false},
        {5, false, true, false, true, false},    {6, false, true, false, true, false},
        {7, false, false, false, false, true},   {8, false, false, false, false, false},
        {14, false, false, false, false, false}, {0, false, false, false, false, false},
        {1, false, false, false, false, false},
    };
    int state_before = 0;
    for (const auto& step : steps) {
        // Jump over the quiet stretch of the cycle.
        while (quake.state + 1 != step.state && !(step.state == 0 && quake.state == 14)) quake.Per_Period();
        rec.Clear();
        if (step.state == Quake_Season::QUAKE) Queue_Fault_Line(*world.demo);
        state_before = quake.state;
        quake.Per_Period();
        SCOPED_TRACE("state " + std::to_string(step.state) + " from " + std::to_string(state_before));
        EXPECT_EQ(quake.state, step.state);
        EXPECT_EQ(!quake.Get_Extra_Info().empty(), step.warning);
        if (step.warning) {
            EXPECT_EQ(std::get<std::string>(quake.Get_Extra_Info()[0].content), "Quake warning!");
        }
        EXPECT_EQ(quake.Is_Shaking(), step.shaking);
        EXPECT_EQ(rec.Played(Sounds::firealrm), step.alarm);
        EXPECT_EQ(!rec.loops.empty(), step.rumble);
        if (step.rumble) {
            EXPECT_EQ(rec.loops[0], (std::pair<Sounds, double>{Sounds::earthquake, 1.0}));
        }
        EXPECT_EQ(!rec.fades.empty(), step.fade);
    }
    EXPECT_TRUE(quake.fault_lines.empty());
    EXPECT_EQ(quake.unfurling, 0);
}

TEST(Quake_Season, MakesAJaggedLineWithNoSegmentLongerThanTenSquares) {
    Small_World world;
    Quake_Season quake(world.net, 1.0);
    quake.state = Quake_Season::QUAKE - 1;
    Queue_Fault_Line(*world.demo);
    quake.Per_Period();
    ASSERT_GE(quake.fault_lines.size(), 7u);
    EXPECT_TRUE(world.demo->draws.empty());
    // The first jag lands halfway along the straight line with offsets of 0.5 x 12 - 6 = 0.
    for (std::size_t i = 0; i + 1 < quake.fault_lines.size(); ++i) {
        const auto& a = quake.fault_lines[i];
        const auto& b = quake.fault_lines[i + 1];
        EXPECT_LE(std::hypot(a.x - b.x, a.y - b.y), 10.0);
    }
    // The ends are those of the straight line, kept in order (no reversal drawn).
    EXPECT_EQ(quake.fault_lines.front(), (FloatGridPosition{-2, 5}));
    EXPECT_EQ(quake.fault_lines.back(), (FloatGridPosition{52, 5}));
}

TEST(Quake_Season, UnfurlsOneVertexPerFrameAndRetractsFromTheFirstEnd) {
    Small_World world;
    Quake_Season quake(world.net, 1.0);
    quake.fault_lines = {{0, 1}, {1, 1}, {2, 1}};
    quake.state = Quake_Season::QUAKE;
    for (int i = 0; i < 4; ++i) quake.Per_Frame(1.0 / 35);
    EXPECT_EQ(quake.unfurling, 4);
    quake.state = Quake_Season::QUAKE_AFTERMATH;
    quake.Per_Frame(1.0 / 35);
    EXPECT_EQ(quake.fault_lines, (std::vector<FloatGridPosition>{{1, 1}, {2, 1}}));
    for (int i = 0; i < 4; ++i) quake.Per_Frame(1.0 / 35);
    EXPECT_TRUE(quake.fault_lines.empty());
    EXPECT_EQ(quake.unfurling, 4);
}

struct Quake_Damage : ::testing::Test {
    Small_World world;
    Feedback_Recorder rec;

    void Quake_At(Quake_Season& quake, std::vector<FloatGridPosition> line) {
        quake.state = Quake_Season::QUAKE;
        quake.fault_lines = std::move(line);
        quake.Per_Period();
    }
};

TEST_F(Quake_Damage, CutsCrossingPipesAndDamagesTheirNodesByDistance) {
    auto a = world.Node_At(10, 10);
    auto b = world.Node_At(10, 20);
    auto c = world.Node_At(20, 5);
    auto d = world.Node_At(22, 30);
    auto e = world.Node_At(40, 16);
    auto f = world.Node_At(45, 16);
    auto ab = world.Pipe_Between(a, b);
    auto cd = world.Pipe_Between(c, d);
    auto ef = world.Pipe_Between(e, f);
    // A node never built, at the end of a cut pipe.
    auto g = std::make_shared<Node>(GridPosition{30, 5});
    ASSERT_TRUE(world.net.Add_Grid_Item(g));
    auto h = world.Node_At(30, 21);
    auto gh = world.net.Add_Pipe(g, h);
    ASSERT_TRUE(gh);
    // Crosses a-b, c-d (beside the vertex at x = 20) and g-h; runs beside e-f without crossing.
    world.demo->Queue({Draw::Randint(0, 3, 0)});
    Quake_Season quake(world.net, 1.0);
    Quake_At(quake, {{0, 15.5}, {5, 15.5}, {20, 15.5}, {50, 15.5}});

    for (const auto& p : {ab, cd, gh}) EXPECT_TRUE(p->Is_Destroyed());
    EXPECT_FALSE(ef->Is_Destroyed());
    EXPECT_EQ(world.net.pipe_list.size(), 1u);
    // a: 5 from the vertex at x = 5, so 5 x 1.4 = 7 points; b: 4.5 in y, 5.5 x 1.4 = 7.
    EXPECT_EQ(a->health, 193);
    EXPECT_EQ(b->health, 193);
    // Sharing x = 20 with a vertex puts c at distance 0: 14 points however far away; d is 2 off.
    EXPECT_EQ(c->health, 186);
    EXPECT_EQ(d->health, 189);
    // Beside the line but without a cut pipe: untouched.
    EXPECT_EQ(e->health, 200);
    // Unbuilt g takes 0 points at distance 10 and is destroyed all the same.
    EXPECT_TRUE(g->Is_Destroyed());
    // The wave's losses are told together, once half a day has passed without another.
    EXPECT_FALSE(rec.Posted("Node destroyed by quakes."));
    for (int pulse = 0; pulse < Loss_Log::QUIET_PULSES; ++pulse) world.net.losses.Pulse(world.city->pos);
    EXPECT_EQ(rec.mail, (std::vector<std::pair<std::string, Colour>>{
                            {"Quakes destroyed 2 pipes north-west of the City, a pipe north-east of the City "
                             "and a node north of the City.",
                             Colour{255, 0, 0}},
                            {"Quakes damaged a node north-west of the City, a node west of the City, a node "
                             "north of the City and 2 more.",
                             Colour{255, 255, 0}},
                        }));
    EXPECT_EQ(h->health, 194);
    // The City never takes damage, and the draw for wells came up 0.
    EXPECT_EQ(world.city->health, 200);
    EXPECT_EQ(world.net.well_list.size(), 0u);
}

TEST_F(Quake_Damage, BringsNewWellsOnlyBelowLevelTwo) {
    struct Case {
        double level;
        std::vector<Draw> draws;
        std::size_t wells;
        const char* message;
    };
    // Each well: a square (the centre, where the loop starts, holds the City), then the
    // distance of a free square from the centre.
    const auto at = [](int x) { return Draw::Randint(0, 49, x); };
    const Case cases[] = {
        {1.0, {Draw::Randint(0, 3, 0)}, 0, nullptr},
        {1.0,
         {Draw::Randint(0, 3, 1), at(45), at(45), Draw::Hypot(20, 20)},
         1,
         "A new steam well has appeared!"},
        // The second well's first square is taken by the first well, so it draws again.
        {1.728,
         {Draw::Randint(0, 3, 3), at(45), at(45), Draw::Hypot(20, 20), at(45), at(45), at(5), at(45),
          Draw::Hypot(-20, 20), at(45), at(5), Draw::Hypot(20, -20)},
         3,
         "Some new steam wells have appeared!"},
        {2.0736, {}, 0, nullptr},
    };
    for (const auto& c : cases) {
        Small_World fresh;
        Feedback_Recorder messages;
        fresh.demo->Queue(c.draws);
        Quake_Season quake(fresh.net, c.level);
        Quake_At(quake, {{0, 10.5}, {50, 10.5}});
        SCOPED_TRACE(c.level);
        EXPECT_EQ(fresh.net.well_list.size(), c.wells);
        EXPECT_TRUE(fresh.demo->draws.empty());
        EXPECT_EQ(fresh.demo->Made(Draw::Kind::RANDINT).empty(), c.level >= 2.0);
        if (c.message) {
            ASSERT_EQ(messages.mail.size(), 1u);
            EXPECT_EQ(messages.mail[0].first, c.message);
            EXPECT_EQ(messages.mail[0].second, (Colour{128, 128, 128}));
        } else {
            EXPECT_TRUE(messages.mail.empty());
        }
    }
}

}  // namespace
}  // namespace tolvane
