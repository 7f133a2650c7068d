// Items, wells and what every building shares: damage, work, completion sounds, the
// information lines and the diagram colour.
#include "world/map_items.h"

#include <gtest/gtest.h>

#include "core/world/network_fixture_support.h"

namespace tolvane {
namespace {

using fixture::Difficulty_Guard;
using fixture::Feedback_Recorder;

// The finished state is set by hand instead of through Do_Work, so no completion sound is
// involved. Full health is 200 points here, which the damage tests below count down from.
std::shared_ptr<Node> Whole_Node(GridPosition at = {3, 3}) {
    auto n = std::make_shared<Node>(at);
    n->health = n->max_health;
    n->complete = n->was_once_complete = true;
    return n;
}

// A pipe of length 5 and 60 health points, not attached to its nodes.
std::shared_ptr<Pipe> Length_Five_Pipe() {
    return std::make_shared<Pipe>(std::make_shared<Node>(GridPosition{25, 25}),
                                  std::make_shared<Node>(GridPosition{30, 25}), 5.0);
}

using fixture::Text;

// The rows pin truncation, not rounding: at BEGINNER 2.9 costs 2 points, and 0.5 costs none. They
// also bound the factors: at EXPERT 10 costs 17, so its factor is at least 1.7 and below 1.8, yet
// a hit of 1 still costs only 1.
TEST(MapItemsTest, DamageIsTheLevelTimesTheFactorTruncated) {
    struct Case {
        MenuCommand level;
        double dmg_level;
        int points;
    };
    const Case cases[] = {
        {MenuCommand::BEGINNER, 1, 1},     {MenuCommand::BEGINNER, 0.5, 0},
        {MenuCommand::BEGINNER, 2.9, 2},   {MenuCommand::INTERMEDIATE, 1, 1},
        {MenuCommand::INTERMEDIATE, 2, 2}, {MenuCommand::INTERMEDIATE, 5, 7},
        {MenuCommand::EXPERT, 1, 1},       {MenuCommand::EXPERT, 2, 3},
        {MenuCommand::EXPERT, 10, 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(Name_Of(c.level)) + " " + std::to_string(c.dmg_level));
        // The level has to be in force before Take_Damage runs, since the same dmg_level costs
        // different points at each level: 2 costs 2 at INTERMEDIATE but 3 at EXPERT.
        Difficulty_Guard level(c.level);
        auto n = Whole_Node();
        // Take_Damage returns whether the hit destroyed the building, so a hit that truncates to
        // nothing on a healthy node gives false and leaves all 200 points.
        EXPECT_FALSE(n->Take_Damage(c.dmg_level));
        EXPECT_EQ(n->health, 200 - c.points);
        EXPECT_FALSE(n->Is_Destroyed());
    }
}

TEST(MapItemsTest, DamageThatReachesZeroDestroys) {
    // At BEGINNER these whole-number hits cost exactly their own value, which puts the boundary
    // between 199 (one point left) and 200 (destroyed).
    Difficulty_Guard level(MenuCommand::BEGINNER);
    struct Case {
        int health;
        double dmg_level;
        bool destroyed;
        int health_after;
    };
    // An unbuilt building falls to any damage at all, even one that truncates to nothing.
    const Case cases[] = {{0, 0.5, true, 0}, {200, 200, true, 0}, {200, 199, false, 1}, {5, 300, true, 0}};
    // Health stops at zero: 5 points hit by 300 end at 0, not at -295.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.health) + " hit by " + std::to_string(c.dmg_level));
        auto n = Whole_Node();
        // Only health is lowered; the node keeps its complete flags, so the outcome here turns on
        // health alone.
        n->health = c.health;
        EXPECT_EQ(n->Take_Damage(c.dmg_level), c.destroyed);
        EXPECT_EQ(n->Is_Destroyed(), c.destroyed);
        EXPECT_EQ(n->health, c.health_after);
        if (!c.destroyed) {
            EXPECT_TRUE(n->Is_Broken());
        }
    }
}

TEST(MapItemsTest, WellsAreNeverDamagedAndEmitSteam) {
    // At EXPERT a hit of 100 would cost a building at least 170 points, so the well's survival
    // cannot come from truncation.
    Difficulty_Guard level(MenuCommand::EXPERT);
    Well w({7, 8});
    EXPECT_FALSE(w.Take_Damage(100));
    EXPECT_FALSE(w.Is_Destroyed());
    EXPECT_TRUE(w.emits_steam);
    EXPECT_FALSE(w.Is_Building());
    EXPECT_EQ(w.name_type, "Well");
    EXPECT_EQ(w.Get_Information(), (std::vector<StatTuple>{{Colour{255, 255, 0}, 20, std::string("Well")}}));
}

TEST(MapItemsTest, WorkCompletesWithTheFirstOrTheRepairSound) {
    Feedback_Recorder rec;
    auto p = Length_Five_Pipe();
    // Two points short of 60: the first unit of work reaches 59 and must change nothing else, the
    // second reaches 60 and completes the pipe.
    p->health = 58;
    p->Do_Work();
    EXPECT_EQ(p->health, 59);
    EXPECT_FALSE(p->complete);
    EXPECT_TRUE(rec.sounds.empty());
    p->Do_Work();
    EXPECT_TRUE(p->complete);
    EXPECT_TRUE(p->was_once_complete);
    EXPECT_EQ(rec.sounds, std::vector<Sounds>{Sounds::whoosh1});

    // Damaged and repaired: still complete meanwhile, and the repair sounds "double".
    rec.Clear();
    // Health is lowered directly and complete stays true, so Needs_Work has to answer from health,
    // not from the flag.
    p->health = 59;
    EXPECT_TRUE(p->complete);
    EXPECT_TRUE(p->Needs_Work());
    p->Do_Work();
    EXPECT_EQ(p->health, 60);
    EXPECT_FALSE(p->Needs_Work());
    EXPECT_EQ(rec.sounds, std::vector<Sounds>{Sounds::double_});
}

TEST(MapItemsTest, DestroyedBuildingTakesNoMoreWork) {
    Feedback_Recorder rec;
    auto p = Length_Five_Pipe();
    // One point short of completion, so a unit of work wrongly accepted after Prepare_To_Die would
    // show up in both health and sound.
    p->health = 59;
    p->Prepare_To_Die();
    p->Do_Work();
    EXPECT_EQ(p->health, 0);
    EXPECT_TRUE(p->Is_Destroyed());
    EXPECT_TRUE(rec.sounds.empty());
}

TEST(MapItemsTest, InformationLinesFollowTheBuildingState) {
    const BarMeterStatTuple meter_17{17, {0, 255, 0}, 60, {255, 0, 0}};
    struct Case {
        int health;
        bool complete;
        std::vector<std::string> texts;
    };
    // An empty text marks the slot of the health meter. For 17 of 60 points, 17 / 60 gives 28% and
    // 60 - 17 leaves 43 units; at 59 the wording turns singular. An unbuilt pipe at 0 has neither
    // meter nor unit count.
    const Case cases[] = {
        {17, false, {"Pipe", "Building, 28% done", "", "43 more units req'd to finish building"}},
        {59, false, {"Pipe", "Building, 98% done", "", "1 more unit req'd to finish building"}},
        {0, false, {"Pipe", "Not Built"}},
        {60, true, {"Pipe", "Operational", "Tech Level 1"}},
        {30,
         true,
         {"Pipe", "Damaged, 50% health", "", "30 more units req'd to complete repairs", "Tech Level 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.health);
        auto p = Length_Five_Pipe();
        p->health = c.health;
        p->complete = c.complete;
        std::vector<StatTuple> lines = p->Get_Information();
        // The pipe's own two lines follow the building's.
        ASSERT_EQ(lines.size(), c.texts.size() + 2);
        for (std::size_t i = 0; i < c.texts.size(); ++i) {
            SCOPED_TRACE(i);
            if (c.texts[i].empty()) {
                EXPECT_EQ(std::get<BarMeterStatTuple>(lines[i].content), p->Get_Health_Meter());
                EXPECT_FALSE(lines[i].colour.has_value());
            } else {
                EXPECT_EQ(Text(lines[i]), c.texts[i]);
            }
        }
        EXPECT_EQ(lines[0].colour, (Colour{255, 255, 0}));
        EXPECT_EQ(lines[0].size, 20);
        EXPECT_EQ(lines[1].colour, p->Get_Diagram_Colour());
        EXPECT_EQ(lines[1].size, 15);
    }
    auto p = Length_Five_Pipe();
    p->health = 17;
    // The loop compares the meter line with the getter itself; this checks the getter against
    // literal values.
    EXPECT_EQ(p->Get_Health_Meter(), meter_17);
    const std::vector<StatTuple> lines = p->Get_Information();
    // Index 3 is the line counting the units still required, after name, status and meter.
    EXPECT_EQ(lines[3].colour, (Colour{128, 128, 128}));
    EXPECT_EQ(lines[3].size, 10);
}

TEST(MapItemsTest, TechLevelLineHasItsOwnColour) {
    auto n = Whole_Node();
    n->tech_level = 3;
    // The qualified call bypasses any override in Node, leaving just the shared lines: name,
    // status and tech level.
    const std::vector<StatTuple> lines = n->Building::Get_Information();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2], (StatTuple{Colour{128, 128, 0}, 15, std::string("Tech Level 3")}));
}

TEST(MapItemsTest, DiagramColourShadesByHealth) {
    struct Case {
        Colour base;
        int health, max_health;
        bool complete;
        Colour expected;
    };
    // Complete buildings shade towards red as health falls: at half health green 192 drops to 96
    // while red stays 255. In the incomplete rows red and blue shrink with health and green holds:
    // 150 of 200 turns 255, 0, 192 into 191, 0, 144. An unbuilt one is plain grey.
    const Case cases[] = {
        {{255, 192, 0}, 100, 200, true, {255, 96, 0}},  {{255, 192, 0}, 100, 200, false, {128, 192, 0}},
        {{255, 192, 0}, 200, 200, true, {255, 192, 0}}, {{255, 192, 0}, 0, 200, false, {128, 128, 128}},
        {{0, 255, 0}, 30, 60, true, {128, 127, 0}},     {{255, 0, 192}, 150, 200, false, {191, 0, 144}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.health) + (c.complete ? " complete" : " building"));
        Node n({1, 1});
        n.base_colour = c.base;
        n.health = c.health;
        // The shade follows the ratio, not the points, so 30 of 60 counts as half just as 100 of
        // 200 does.
        n.max_health = c.max_health;
        n.complete = c.complete;
        EXPECT_EQ(n.Get_Diagram_Colour(), c.expected);
    }
}

TEST(MapItemsTest, ManhattanDistanceAndActionCoordinates) {
    Node a({25, 25});
    Well w({30, 22});
    // |25 - 30| + |25 - 22| = 5 + 3 = 8, the same from either item.
    EXPECT_EQ(a.Manhattan_Distance_From(w), 8);
    EXPECT_EQ(w.Manhattan_Distance_From(a), 8);
    EXPECT_EQ(a.Action_Coordinates(), (std::vector<GridPosition>{GridPosition{25, 25}}));
    auto p = Length_Five_Pipe();
    // A pipe is acted on at both its end nodes, listed in the order they were given to the
    // constructor, where a node has just its own square.
    EXPECT_EQ(p->Action_Coordinates(), (std::vector<GridPosition>{{25, 25}, {30, 25}}));
}

}  // namespace
}  // namespace tolvane
