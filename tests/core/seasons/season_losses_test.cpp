// What the player is told a season cost: every building a storm, an alien or a quake destroys
// is told as destroyed, once, whether one hit or many brought it down; every building it only
// damages is told as damaged.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/seasons/season_fixtures.h"
#include "seasons/alien_invasion.h"
#include "seasons/quakes.h"
#include "seasons/storms.h"

namespace tolvane {
namespace {

using testing_support::Draw;
using testing_support::Feedback_Recorder;
using testing_support::Small_World;

constexpr double FRAME = 1.0 / 35;

enum class Cause { STORM, ALIEN, QUAKE };

// The building under attack. For a quake, a node is reached through its pipe to the City,
// and a pipe runs between two nodes 9.5 squares from the fault line, whose 0.5 x 1.4 points
// of damage come to nothing.
std::shared_ptr<Building> Build(Small_World& world, Cause cause, Item_Kind kind) {
    switch (kind) {
        case Item_Kind::NODE:
            return world.Node_At(10, 10);
        case Item_Kind::STEAM_MAKER:
            return world.Maker_At(10, 10);
        default:
            break;
    }
    if (cause == Cause::QUAKE) return world.Pipe_Between(world.Node_At(10, 3), world.Node_At(10, 22));
    return world.Pipe_Between(world.Node_At(10, 10), world.Node_At(10, 14));
}

// Builds what `cause` needs to strike `target` at `level`, and returns one blow.
std::function<void()> Striker(Small_World& world, Cause cause, const std::shared_ptr<Building>& target,
                              double level) {
    const FloatGridPosition at{static_cast<double>(target->pos.x), static_cast<double>(target->pos.y)};
    switch (cause) {
        case Cause::STORM: {
            // Parked over the target: a pipe's three middle squares, or the node's own.
            world.demo->Queue({Draw::Randint(0, 1, 0), Draw::Randint(0, 49, 10), Draw::Randint(0, 49, 10),
                               Draw::Randint(0, 1, 1), Draw::Random(0.6), Draw::Hypot(0, 60)});
            auto storm = std::make_shared<Storm>(world.net, level);
            storm->pos = {at.x + 0.5, at.y + 0.5};
            storm->velocity = {0, 0};
            return [storm] { storm->Think(FRAME); };
        }
        case Cause::ALIEN: {
            world.demo->Queue({Draw::Random(0.0)});
            auto alien = std::make_shared<Alien>(world.net);
            alien->pos = FloatGridPosition{-40, at.y};
            alien->alien_tech_level = level;
            alien->targets.push_back(
                std::make_shared<Alien_Destination>(Alien_Destination{{0, at}, target, at}));
            alien->Per_Frame(FRAME);  // takes its destination
            alien->in_zone = true;
            return [alien] { alien->Per_Frame(FRAME); };
        }
        case Cause::QUAKE:
            break;
    }
    auto quake = std::make_shared<Quake_Season>(world.net, level);
    return [&world, quake, target, level] {
        auto node = std::dynamic_pointer_cast<Node>(target);
        // Each quake cuts the node's pipe to the City; the next needs a new one.
        if (node && node->pipes.empty()) world.Pipe_Between(node, world.city);
        if (level < 2.0) world.demo->Queue({Draw::Randint(0, 3, 0)});  // no new wells
        quake->state = Quake_Season::QUAKE;
        quake->fault_lines = {{0, 15.5}, {10, 15.5}, {50, 15.5}};
        if (!node) quake->fault_lines = {{0, 12.5}, {50, 12.5}};
        quake->Per_Period();
    };
}

TEST(Season_Losses, EveryLossIsToldOnceAsWhatItIs) {
    const struct Case {
        const char* name;
        Cause cause;
        Item_Kind kind;
        double level;
        int most_blows;
        int destroyed_by;  // the blow that destroyed it, 0 if it still stands
        const char* told;  // the messages, one a line
    } cases[] = {
        // A storm takes 1 point a frame from a node at level 1, 140 at 100 and all at 1000; a
        // pipe of length 4 under it 42 a frame at level 1 (six hits of 7) and all at 1000.
        {"storm wears a node", Cause::STORM, Item_Kind::NODE, 1, 3, 0,
         "Storms damaged a node north-west of the City."},
        {"storm wrecks a node", Cause::STORM, Item_Kind::NODE, 100, 5, 2,
         "Storms destroyed a node north-west of the City."},
        {"storm wrecks a node at once", Cause::STORM, Item_Kind::NODE, 1000, 5, 1,
         "Storms destroyed a node north-west of the City."},
        {"storm wears a steam maker", Cause::STORM, Item_Kind::STEAM_MAKER, 1, 3, 0,
         "Storms damaged a steam maker north-west of the City."},
        {"storm wrecks a steam maker", Cause::STORM, Item_Kind::STEAM_MAKER, 100, 5, 2,
         "Storms destroyed a steam maker north-west of the City."},
        {"storm wrecks a steam maker at once", Cause::STORM, Item_Kind::STEAM_MAKER, 1000, 5, 1,
         "Storms destroyed a steam maker north-west of the City."},
        {"storm wears a pipe", Cause::STORM, Item_Kind::PIPE, 1, 1, 0,
         "Storms damaged a pipe north-west of the City."},
        {"storm wrecks a pipe", Cause::STORM, Item_Kind::PIPE, 1, 5, 2,
         "Storms destroyed a pipe north-west of the City."},
        {"storm wrecks a pipe at once", Cause::STORM, Item_Kind::PIPE, 1000, 5, 1,
         "Storms destroyed a pipe north-west of the City."},
        // An alien's shot: 1 point from a node at level 1, 140 at 100; 7 from the pipe at 1, 35 at 5.
        {"alien wears a node", Cause::ALIEN, Item_Kind::NODE, 1, 3, 0,
         "Aliens damaged a node north-west of the City."},
        {"alien wrecks a node", Cause::ALIEN, Item_Kind::NODE, 100, 5, 2,
         "Aliens destroyed a node north-west of the City."},
        {"alien wrecks a node at once", Cause::ALIEN, Item_Kind::NODE, 1000, 5, 1,
         "Aliens destroyed a node north-west of the City."},
        {"alien wears a steam maker", Cause::ALIEN, Item_Kind::STEAM_MAKER, 1, 3, 0,
         "Aliens damaged a steam maker north-west of the City."},
        {"alien wrecks a steam maker at once", Cause::ALIEN, Item_Kind::STEAM_MAKER, 1000, 5, 1,
         "Aliens destroyed a steam maker north-west of the City."},
        {"alien wears a pipe", Cause::ALIEN, Item_Kind::PIPE, 1, 3, 0,
         "Aliens damaged a pipe north-west of the City."},
        {"alien wrecks a pipe", Cause::ALIEN, Item_Kind::PIPE, 5, 5, 2,
         "Aliens destroyed a pipe north-west of the City."},
        {"alien wrecks a pipe at once", Cause::ALIEN, Item_Kind::PIPE, 1000, 5, 1,
         "Aliens destroyed a pipe north-west of the City."},
        // A quake cuts the node's pipe to the City and takes 14 points a level from the node on
        // its line; a pipe across the line is always cut at once.
        {"quake shakes a node", Cause::QUAKE, Item_Kind::NODE, 1, 1, 0,
         "Quakes destroyed a pipe north-west of the City.\n"
         "Quakes damaged a node north-west of the City."},
        {"quake wrecks a node", Cause::QUAKE, Item_Kind::NODE, 10, 5, 2,
         "Quakes destroyed 2 pipes north-west of the City and a node north-west of the City."},
        {"quake wrecks a node at once", Cause::QUAKE, Item_Kind::NODE, 1000, 5, 1,
         "Quakes destroyed a pipe north-west of the City and a node north-west of the City."},
        {"quake shakes a steam maker", Cause::QUAKE, Item_Kind::STEAM_MAKER, 1, 1, 0,
         "Quakes destroyed a pipe north-west of the City.\n"
         "Quakes damaged a steam maker north-west of the City."},
        {"quake wrecks a steam maker at once", Cause::QUAKE, Item_Kind::STEAM_MAKER, 1000, 5, 1,
         "Quakes destroyed a pipe north-west of the City and a steam maker north-west of the City."},
        // Its two nodes lose no health, and nothing is said of them.
        {"quake cuts a pipe", Cause::QUAKE, Item_Kind::PIPE, 1, 5, 1,
         "Quakes destroyed a pipe north-west of the City."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Small_World world;
        Feedback_Recorder rec;
        const std::shared_ptr<Building> target = Build(world, c.cause, c.kind);
        const std::function<void()> blow = Striker(world, c.cause, target, c.level);
        int destroyed_by = 0;
        for (int n = 1; n <= c.most_blows && !destroyed_by; ++n) {
            blow();
            if (target->Is_Destroyed()) destroyed_by = n;
        }
        EXPECT_EQ(destroyed_by, c.destroyed_by);
        EXPECT_TRUE(world.demo->draws.empty());
        rec.Clear();
        world.net.losses.Post_All(world.city->pos);
        std::string told;
        for (const auto& m : rec.mail) told += (told.empty() ? "" : "\n") + m.first;
        EXPECT_EQ(told, c.told);
    }
}

TEST(Season_Losses, ABuildingStruckAgainAfterItFellIsToldOnce) {
    // Two aliens at one pipe: the second fires at it in the frame the first destroyed it.
    Small_World world;
    Feedback_Recorder rec;
    const std::shared_ptr<Building> pipe = Build(world, Cause::ALIEN, Item_Kind::PIPE);
    const std::function<void()> first = Striker(world, Cause::ALIEN, pipe, 1000);
    const std::function<void()> second = Striker(world, Cause::ALIEN, pipe, 1000);
    first();
    ASSERT_TRUE(pipe->Is_Destroyed());
    second();
    world.net.losses.Post_All(world.city->pos);
    ASSERT_EQ(rec.mail.size(), 1u);
    EXPECT_EQ(rec.mail[0].first, "Aliens destroyed a pipe north-west of the City.");
}

}  // namespace
}  // namespace tolvane
