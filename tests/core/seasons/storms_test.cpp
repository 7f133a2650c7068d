// Storms: their path and speed from the random source, the block they damage, and the season.
#include "seasons/storms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/seasons/season_fixtures.h"

namespace tolvane {
namespace {

using testing_support::Draw;
using testing_support::Feedback_Recorder;
using testing_support::Small_World;

constexpr double FRAME = 1.0 / 35;

// The draws of one storm from top to bottom at x = 10: the line's direction and its two
// ends, whether to swap them, the speed, and the distance from start to finish.
std::vector<Draw> Storm_Draws(double speed_draw, bool swapped) {
    return {Draw::Randint(0, 1, 0),   Draw::Randint(0, 49, 10),
            Draw::Randint(0, 49, 10), Draw::Randint(0, 1, swapped ? 0 : 1),
            Draw::Random(speed_draw), Draw::Hypot(0, swapped ? -60 : 60)};
}

TEST(Storm, TakesItsPathAndSpeedFromTheRandomSource) {
    struct Case {
        std::vector<Draw> draws;
        double level;
        FloatGridPosition start, velocity;
        double countdown;
    };
    const Case cases[] = {
        // Top to bottom at x = 10, not swapped: 60 squares at (0.6 x 1.5 + 0.6) = 1.5 a day.
        {Storm_Draws(0.6, false), 1.0, {10, -5}, {0, 1.5}, 40.0},
        // The same draws at level 2.0: twice as fast.
        {Storm_Draws(0.6, false), 2.0, {10, -5}, {0, 3.0}, 20.0},
        // Swapped: starts at the finish point and heads back up.
        {Storm_Draws(0.0, true), 1.0, {10, 55}, {0, -0.6}, 100.0},
        // Left to right at y = 10 (the ends drawn after the direction, start then finish).
        {{Draw::Randint(0, 1, 1), Draw::Randint(0, 49, 10), Draw::Randint(0, 49, 20), Draw::Randint(0, 1, 1),
          Draw::Random(0.6), Draw::Hypot(60, 10)},
         1.0,
         {-5, 10},
         {60 * 1.5 / std::hypot(60, 10), 10 * 1.5 / std::hypot(60, 10)},
         std::hypot(60, 10) / 1.5},
        // A line through the City's block is drawn again.
        {{Draw::Randint(0, 1, 0), Draw::Randint(0, 49, 25), Draw::Randint(0, 49, 25), Draw::Randint(0, 1, 0),
          Draw::Randint(0, 49, 10), Draw::Randint(0, 49, 10), Draw::Randint(0, 1, 1), Draw::Random(0.6),
          Draw::Hypot(0, 60)},
         1.0,
         {10, -5},
         {0, 1.5},
         40.0},
    };
    for (const auto& c : cases) {
        Small_World world;
        world.demo->Queue(c.draws);
        Storm storm(world.net, c.level);
        EXPECT_TRUE(world.demo->draws.empty()) << world.demo->draws.front().Call() << " was not drawn";
        EXPECT_EQ(storm.pos, c.start);
        EXPECT_DOUBLE_EQ(storm.velocity.x, c.velocity.x);
        EXPECT_DOUBLE_EQ(storm.velocity.y, c.velocity.y);
        EXPECT_DOUBLE_EQ(storm.countdown, c.countdown);
        EXPECT_EQ(storm.storm_frame, 0);
    }
}

// A storm parked at a spot, not moving.
Storm Parked_Storm(Small_World& world, FloatGridPosition at, double level = 1.0) {
    world.demo->Queue(Storm_Draws(0.6, false));
    Storm storm(world.net, level);
    storm.pos = at;
    storm.velocity = {0, 0};
    return storm;
}

TEST(Storm, WrecksPipesUnderItsBlockAndWearsDownNodes) {
    Small_World world;
    Feedback_Recorder rec;
    auto a = world.Node_At(10, 10);
    auto b = world.Node_At(14, 10);
    auto pipe = world.Pipe_Between(a, b);
    ASSERT_EQ(pipe->max_health, 50);
    Storm storm = Parked_Storm(world, {12.5, 10.5});
    rec.Clear();

    // Three of the pipe's squares under the block, entered twice each: 6 hits of 7 points.
    storm.Think(FRAME);
    EXPECT_EQ(pipe->health, 8);
    EXPECT_TRUE(rec.loops.empty());
    storm.Think(FRAME);
    EXPECT_TRUE(pipe->Is_Destroyed());
    EXPECT_EQ(rec.loops.at(0), (std::pair<Sounds, double>{Sounds::stormdmg, 1.0}));
    // No message for a pipe, and the nodes outside the block are untouched.
    EXPECT_TRUE(rec.mail.empty());
    EXPECT_EQ(a->health, 200);
    EXPECT_EQ(b->health, 200);
    EXPECT_EQ(storm.storm_frame, 2);
    EXPECT_DOUBLE_EQ(storm.countdown, 40.0 - 2 * FRAME);
}

TEST(Storm, SparesTheCityAndWellsAndHitsANodeOncePerFrame) {
    Small_World world;
    Feedback_Recorder rec;
    auto well = std::make_shared<Well>(GridPosition{40, 40});
    ASSERT_TRUE(world.net.Add_Grid_Item(well));
    auto node = world.Node_At(41, 41);
    Storm at_city = Parked_Storm(world, {25, 25}, 5.0);
    Storm at_node = Parked_Storm(world, {40.9, 40.2}, 1.0);
    for (int i = 0; i < 50; ++i) {
        at_city.Think(FRAME);
        at_node.Think(FRAME);
    }
    EXPECT_EQ(world.city->health, 200);
    EXPECT_FALSE(world.city->Is_Destroyed());
    EXPECT_EQ(world.net.ground_grid.at({40, 40}), well);
    EXPECT_EQ(node->health, 150);
}

TEST(Storm, TruncatesItsCentreTowardZero) {
    Small_World world;
    auto near = world.Node_At(1, 10);
    auto far = world.Node_At(2, 10);
    Storm storm = Parked_Storm(world, {-0.5, 10.0});
    storm.Think(FRAME);
    EXPECT_EQ(near->health, 199);
    EXPECT_EQ(far->health, 200);
}

// Strengths no game reaches, as a damaged save could hold: the storm acts as at the top
// strength (or at none), moves within the numbers and never hits more than a node's health.
TEST(Storm, StrengthsNoGameReachesActBoundedAndSafe) {
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double level;
        double speed;  // squares a day, from the draw 0.6
    } cases[] = {
        {3e9, 1.5 * MAX_SEASON_STRENGTH},
        {std::numeric_limits<double>::infinity(), 1.5 * MAX_SEASON_STRENGTH},
        {MAX_SEASON_STRENGTH, 1.5 * MAX_SEASON_STRENGTH},
        {NaN, 0.0},
        {-2.0, 0.0},
        {0.0, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        Small_World world;
        Feedback_Recorder rec;
        auto node = world.Node_At(10, 30);
        world.demo->Queue(Storm_Draws(0.6, false));
        Storm storm(world.net, c.level);
        EXPECT_DOUBLE_EQ(storm.velocity.y, c.speed);
        EXPECT_FALSE(std::isnan(storm.countdown));
        // Over the node, one hit at the top strength destroys it; none at strength 0.
        storm.pos = {10.5, 30.5};
        storm.Think(FRAME);
        EXPECT_EQ(node->Is_Destroyed(), c.speed > 0) << node->health;
        // Long after it has left the map, millions of squares away, it is still safe to move.
        for (int i = 0; i < 35 * 200; ++i) storm.Think(FRAME);
        EXPECT_TRUE(std::isfinite(storm.pos.y));
    }
}

TEST(Storm_Season, AddsAStormEachPeriodAndDropsThoseOffTheMap) {
    Small_World world;
    Storm_Season season(world.net, 1.2);
    EXPECT_EQ(season.name, "Storm");
    EXPECT_EQ(season.Get_Period(), 20);
    EXPECT_TRUE(season.Get_Extra_Info().empty());
    EXPECT_FALSE(season.Is_Shaking());

    auto queue_storm = [&] { world.demo->Queue(Storm_Draws(0.6, false)); };
    for (int i = 0; i < 4; ++i) {
        queue_storm();
        season.Per_Period();
    }
    ASSERT_EQ(season.storms.size(), 4u);
    EXPECT_DOUBLE_EQ(season.storms[0].difficulty, 1.2);
    for (int i = 0; i < 4; ++i) season.storms[i].countdown = i;  // 0, 1, 2, 3
    season.storms[0].countdown = -1;
    season.storms[1].countdown = -0.5;
    queue_storm();
    season.Per_Period();
    ASSERT_EQ(season.storms.size(), 3u);
    EXPECT_EQ(season.storms[0].countdown, 2);
    EXPECT_EQ(season.storms[1].countdown, 3);

    // Each frame moves every storm.
    const double y = season.storms[2].pos.y;
    season.Per_Frame(FRAME);
    EXPECT_DOUBLE_EQ(season.storms[2].pos.y, y + 1.8 * FRAME);
}

}  // namespace
}  // namespace tolvane
