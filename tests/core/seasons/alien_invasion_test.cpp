// The alien season: ranking targets, waves, and one alien's flight, circling and attack.
#include "seasons/alien_invasion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "core/seasons/season_fixtures.h"

namespace tolvane {
namespace {

using testing_support::Draw;
using testing_support::Feedback_Recorder;
using testing_support::Small_World;

constexpr double FRAME = 1.0 / 35;

TEST(Alien_Season, RanksTheBusiestPipesJunctionsAndMakersButNeverTheCity) {
    Small_World world;
    auto a = world.Node_At(20, 20);
    auto b = world.Node_At(30, 20);
    auto m = world.Maker_At(30, 30);
    auto c_a = world.Pipe_Between(world.city, a);
    auto c_b = world.Pipe_Between(world.city, b);
    auto a_b = world.Pipe_Between(a, b);
    auto b_m = world.Pipe_Between(b, m);
    c_a->current_n1_to_n2 = -2.0;
    c_b->current_n1_to_n2 = 5.0;
    a_b->current_n1_to_n2 = 2.0;  // ties with c_a by flow; c_a's first node (25, 25) ranks it higher
    b_m->current_n1_to_n2 = -7.0;

    Alien_Season season(world.net, 1.0);
    EXPECT_EQ(season.name, "Alien");
    EXPECT_EQ(season.Get_Period(), 16);
    std::vector<std::shared_ptr<Building>> items;
    for (const auto& d : season.target_list) items.push_back(d->item);
    // Pipes ascending by |flow|, then nodes by pipe count (the City, with 2, is dropped;
    // b has 3), then the steam maker by the flow through its pipes.
    const std::vector<std::shared_ptr<Building>> expected{a_b, c_a, c_b, b_m, m, a, b, m};
    EXPECT_EQ(items, expected);
    EXPECT_EQ(season.target_list[0]->pos, (FloatGridPosition{25, 20}));
    EXPECT_DOUBLE_EQ(season.target_list.back()->sort_key.value, 7.0);
}

TEST(Alien_Season, KeepsOnlyTheLargestOfEachKind) {
    Small_World world;
    std::vector<std::shared_ptr<Pipe>> pipes;
    std::shared_ptr<Node> previous = world.city;
    // A chain of 14 nodes and pipes, flows 1 .. 14.
    for (int i = 0; i < 14; ++i) {
        auto node = world.Node_At(2 + 3 * i, i % 2 ? 5 : 8);
        pipes.push_back(world.Pipe_Between(previous, node));
        pipes.back()->current_n1_to_n2 = i + 1;
        previous = node;
    }
    Alien_Season season(world.net, 1.0);
    // 10 pipes (flows 5 .. 14) and 5 nodes; no steam makers.
    ASSERT_EQ(season.target_list.size(), 15u);
    EXPECT_EQ(season.target_list[0]->item, pipes[4]);
    EXPECT_EQ(season.target_list[9]->item, pipes[13]);
}

TEST(Alien_Season, AWaveOverAnEmptyNetworkDrawsButMakesNoAliens) {
    Small_World world;
    Feedback_Recorder rec;
    Alien_Season season(world.net, 1.0);
    EXPECT_TRUE(season.target_list.empty());
    // The number of aliens, the angle and the number of targets; shuffling nothing draws nothing.
    world.demo->Queue({Draw::Randint(2, 3, 3), Draw::Random(0.25), Draw::Randint(1, 2, 2)});
    season.Per_Period();
    EXPECT_TRUE(world.demo->draws.empty());
    EXPECT_TRUE(season.alien_list.empty());
    season.Per_Frame(FRAME);
    EXPECT_TRUE(rec.sounds.empty());
}

struct Alien_Wave : ::testing::Test {
    Small_World world;
    Feedback_Recorder rec;
    std::shared_ptr<Node> a, b;

    void SetUp() override {
        a = world.Node_At(20, 20);
        b = world.Node_At(30, 30);
        world.Pipe_Between(world.city, a)->current_n1_to_n2 = 3.0;
        world.Pipe_Between(world.city, b)->current_n1_to_n2 = 4.0;
        rec.Clear();
    }
    // One wave: num_aliens, angle draw, num_targets, the shuffle's draws, one draw per alien.
    // shuffled: the length of the list the wave shuffles (by default the current list's).
    void Wave(Alien_Season& season, int aliens, int targets, int shuffled = -1) {
        const int n = shuffled >= 0 ? shuffled : static_cast<int>(season.target_list.size());
        const int level = static_cast<int>(season.alien_tech_level);
        world.demo->Queue(
            {Draw::Randint(2, 2 + level, aliens), Draw::Random(0.0), Draw::Randint(1, 1 + level, targets)});
        for (int i = 1; i < n; ++i) world.demo->Queue({Draw::Randint(0, i, 0)});
        for (int i = 0; i < aliens; ++i) world.demo->Queue({Draw::Random(0.5)});
        season.Per_Period();
        ASSERT_TRUE(world.demo->draws.empty()) << world.demo->draws.front().Call() << " was not drawn";
    }
};

TEST_F(Alien_Wave, SendsAliensFromTheEdgeAlongOneRouteToTheFarSide) {
    Alien_Season season(world.net, 1.0);
    ASSERT_EQ(season.target_list.size(), 4u);
    Wave(season, 3, 2);
    ASSERT_EQ(season.alien_list.size(), 3u);
    const Alien& first = season.alien_list[0];
    EXPECT_DOUBLE_EQ(first.pos->x, 75.0);
    EXPECT_DOUBLE_EQ(first.pos->y, 25.0);
    EXPECT_DOUBLE_EQ(season.alien_list[1].pos->y, 25 + 50 * std::sin(0.15));
    EXPECT_DOUBLE_EQ(first.rotation, 0.075);
    EXPECT_EQ(first.colour1, (Colour{128, 0, 0}));
    EXPECT_EQ(first.colour2, (Colour{255, 100, 0}));
    // Two targets, then the exit point opposite the first alien's entry.
    ASSERT_EQ(first.targets.size(), 3u);
    EXPECT_EQ(first.targets[0], season.target_list[0]);
    EXPECT_EQ(first.targets[1], season.target_list[1]);
    EXPECT_FALSE(first.targets[2]->item);
    EXPECT_NEAR(first.targets[2]->pos.x, -25.0, 1e-12);
    EXPECT_NEAR(first.targets[2]->pos.y, 25.0, 1e-9);
    EXPECT_EQ(season.alien_list[2].targets[0], first.targets[0]);

    EXPECT_EQ(std::get<std::string>(season.Get_Extra_Info().at(0).content), "Aliens approaching!");
    season.Per_Frame(FRAME);
    EXPECT_EQ(rec.sounds, std::vector<Sounds>{Sounds::ring});
    season.Per_Frame(FRAME);
    EXPECT_EQ(rec.sounds.size(), 1u);
}

// Strengths no game reaches, as a damaged save could hold: the wave's random ranges stay
// within the int range and the wave at most MAX_SEASON_STRENGTH + 2 aliens strong.
TEST_F(Alien_Wave, StrengthsNoGameReachesDrawBoundedRanges) {
    const int top = static_cast<int>(MAX_SEASON_STRENGTH);
    const struct {
        double level;
        int acting;
    } cases[] = {
        {3e9, top},         {std::numeric_limits<double>::infinity(), top},
        {1e300, top},       {std::numeric_limits<double>::quiet_NaN(), 0},
        {-2147483648.0, 0}, {MAX_SEASON_STRENGTH, top},
        {2.5, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        Alien_Season season(world.net, c.level);
        const int n = static_cast<int>(season.target_list.size());
        world.demo->Queue(
            {Draw::Randint(2, 2 + c.acting, 2), Draw::Random(0.0), Draw::Randint(1, 1 + c.acting, 1)});
        for (int i = 1; i < n; ++i) world.demo->Queue({Draw::Randint(0, i, 0)});
        world.demo->Queue({Draw::Random(0.5), Draw::Random(0.5)});
        season.Per_Period();
        ASSERT_TRUE(world.demo->draws.empty()) << world.demo->draws.front().Call() << " was not drawn";
        ASSERT_EQ(season.alien_list.size(), 2u);
        world.demo->made.clear();
    }
}

TEST_F(Alien_Wave, FromLevelOnePointSevenRetargetsEveryWaveInYellow) {
    Alien_Season season(world.net, 1.728);
    Wave(season, 2, 1);
    EXPECT_EQ(std::count(rec.sounds.begin(), rec.sounds.end(), Sounds::alient2), 1);
    EXPECT_TRUE(season.t2_announced);
    EXPECT_EQ(season.alien_list[0].colour1, (Colour{128, 128, 0}));
    EXPECT_EQ(season.alien_list[0].colour2, (Colour{255, 200, 0}));
    // A new pipe joins the ranking at the next wave, without a second announcement.
    auto c = world.Node_At(20, 30);
    world.Pipe_Between(world.city, c)->current_n1_to_n2 = 9.0;
    Wave(season, 2, 1, 5);
    EXPECT_EQ(std::count(rec.sounds.begin(), rec.sounds.end(), Sounds::alient2), 1);
    bool found = false;
    for (const auto& d : season.target_list) found = found || d->item == c;
    EXPECT_TRUE(found);

    // At 1.44 the list stays the one made when the season began.
    Alien_Season weaker(world.net, 1.44);
    const auto before = weaker.target_list;
    auto d = world.Node_At(35, 15);
    world.Pipe_Between(world.city, d)->current_n1_to_n2 = 20.0;
    Wave(weaker, 2, 1);
    EXPECT_EQ(weaker.target_list.size(), before.size());
    EXPECT_FALSE(weaker.t2_announced);
}

TEST_F(Alien_Wave, DropsFinishedAliensFromTheFrontOnly) {
    Alien_Season season(world.net, 1.0);
    Wave(season, 2, 1);
    season.alien_list[0].done = true;
    Wave(season, 2, 1);
    EXPECT_EQ(season.alien_list.size(), 3u);
    season.alien_list[1].done = true;
    season.alien_list[2].done = true;  // not first: kept until the ones before it go
    Wave(season, 2, 1);
    EXPECT_EQ(season.alien_list.size(), 5u);
    season.alien_list[0].done = true;
    Wave(season, 2, 1);
    EXPECT_EQ(season.alien_list.size(), 4u);
}

// One alien flying to a single destination, placed by hand.
struct Alien_Flight : ::testing::Test {
    Small_World world;
    Feedback_Recorder rec;

    Alien Make(FloatGridPosition at, std::shared_ptr<Building> item, FloatGridPosition target) {
        world.demo->Queue({Draw::Random(0.0)});
        Alien alien(world.net);
        alien.pos = at;
        alien.targets.push_back(
            std::make_shared<Alien_Destination>(Alien_Destination{{0, target}, item, target}));
        return alien;
    }
};

TEST_F(Alien_Flight, AcceleratesToTheTopSpeedAndStopsOnTheAttackPoint) {
    Alien alien = Make({-40, 10}, nullptr, {10, 10});
    alien.Per_Frame(FRAME);  // chooses the destination; nothing moves
    EXPECT_EQ(*alien.pos, (FloatGridPosition{-40, 10}));
    EXPECT_DOUBLE_EQ(alien.attack_angle, std::numbers::pi);
    EXPECT_FALSE(alien.in_zone);
    for (int i = 0; i < 35; ++i) alien.Per_Frame(FRAME);
    EXPECT_DOUBLE_EQ(alien.speed, 14.0);
    alien.Per_Frame(FRAME);
    EXPECT_DOUBLE_EQ(alien.speed, 14.0);
    EXPECT_TRUE(alien.rookie);

    // At the top speed, 0.3 short of the attack point (7.5, 10): moves 0.3, not 0.4.
    alien.pos = FloatGridPosition{7.2, 10};
    alien.Per_Frame(FRAME);
    EXPECT_NEAR(alien.pos->x, 7.5, 1e-12);
    EXPECT_FALSE(alien.in_zone);
    alien.Per_Frame(FRAME);
    EXPECT_TRUE(alien.in_zone);
    EXPECT_TRUE(alien.rookie);
    alien.Per_Frame(FRAME);
    EXPECT_FALSE(alien.rookie);
    // The nose points at the target.
    EXPECT_NEAR(alien.points[0].x, 8.5, 1e-9);
}

TEST_F(Alien_Flight, FiresFortyTwoFramesAtATargetThenMovesOn) {
    auto node = world.Node_At(10, 10);
    Alien alien = Make({-40, 10}, node, {10, 10});
    alien.targets.push_back(
        std::make_shared<Alien_Destination>(Alien_Destination{{0, {60, 60}}, nullptr, {60, 60}}));
    alien.Per_Frame(FRAME);
    alien.in_zone = true;
    rec.Clear();
    int firing = 0;
    while (alien.current_target && firing < 100) {
        alien.Per_Frame(FRAME);
        if (alien.laser) ++firing;
    }
    EXPECT_EQ(firing, 42);
    // 1 point a frame at level 1.0 and factor 1.4, and the popup renewed while firing.
    EXPECT_EQ(node->health, 158);
    EXPECT_EQ(node->popup_countdown, 40);
    EXPECT_EQ(rec.loops.size(), 42u);
    EXPECT_EQ(rec.loops[0], (std::pair<Sounds, double>{Sounds::clicker, 1.0}));
    EXPECT_FALSE(alien.current_target);
    alien.Per_Frame(FRAME);  // takes the exit point as its next destination
    ASSERT_TRUE(alien.current_target);
    EXPECT_FALSE(alien.current_target->item);
    // Circling the exit point the laser shows, but the guns are not heard.
    alien.in_zone = true;
    rec.Clear();
    alien.Per_Frame(FRAME);
    EXPECT_TRUE(alien.laser);
    EXPECT_TRUE(rec.loops.empty());
}

TEST_F(Alien_Flight, LeavesATargetAsSoonAsItIsDestroyed) {
    auto a = world.Node_At(10, 10);
    auto b = world.Node_At(10, 14);
    auto pipe = world.Pipe_Between(a, b);
    Alien alien = Make({-40, 12}, pipe, {10, 12});
    alien.alien_tech_level = 2.0;
    alien.Per_Frame(FRAME);
    alien.in_zone = true;
    // A pipe of length 4 takes trunc(2 x 5 x 1.4) = 14 a frame: 50 health lasts 4 frames.
    for (int i = 0; i < 3; ++i) alien.Per_Frame(FRAME);
    EXPECT_EQ(pipe->health, 8);
    EXPECT_TRUE(alien.laser);
    alien.Per_Frame(FRAME);
    EXPECT_TRUE(pipe->Is_Destroyed());
    EXPECT_FALSE(alien.current_target);
    EXPECT_FALSE(alien.laser);
    alien.Per_Frame(FRAME);
    EXPECT_TRUE(alien.done);
}

TEST_F(Alien_Flight, TheCityTakesNoDamage) {
    Alien alien = Make({-40, 25}, world.city, {25, 25});
    alien.Per_Frame(FRAME);
    alien.in_zone = true;
    for (int i = 0; i < 42; ++i) alien.Per_Frame(FRAME);
    EXPECT_EQ(world.city->health, 200);
    EXPECT_FALSE(world.city->Is_Destroyed());
}

}  // namespace
}  // namespace tolvane
