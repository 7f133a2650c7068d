// The parameter sets of the levels of play and the refusal of other commands.
#include "base/difficulty.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tolvane {
namespace {

// Checks that choosing a level loads its complete set of parameters and that a command which is no
// level is refused with an exception. The table below is the single source of expected values, and
// one helper compares an object with a row of it, so the tests differ only in what they do to the
// object beforehand.
struct Expected {
    MenuCommand level;
    double damage_factor;
    int city_upgrade_work_per_level, grace_time, city_max_tech_level, basic_steam_production,
        steam_production_per_level;
};

// The order counts: tests pick INTERMEDIATE as row 2 and EXPERT as row 4. TUTORIAL repeats the
// values of BEGINNER, and PEACEFUL those of INTERMEDIATE.
const Expected LEVELS[] = {
    {MenuCommand::BEGINNER, 1.0, 2, 20, 9, 10, 6},     {MenuCommand::TUTORIAL, 1.0, 2, 20, 9, 10, 6},
    {MenuCommand::INTERMEDIATE, 1.4, 3, 10, 12, 6, 4}, {MenuCommand::PEACEFUL, 1.4, 3, 10, 12, 6, 4},
    {MenuCommand::EXPERT, 1.7, 4, 5, 15, 4, 3},
};

void Expect_Set(const Difficulty& d, const Expected& e) {
    // Names the level in each failure message until the function returns.
    SCOPED_TRACE(std::string(Name_Of(e.level)));
    EXPECT_EQ(d.DAMAGE_FACTOR, e.damage_factor);
    EXPECT_EQ(d.CITY_UPGRADE_WORK_PER_LEVEL, e.city_upgrade_work_per_level);
    EXPECT_EQ(d.GRACE_TIME, e.grace_time);
    EXPECT_EQ(d.CITY_MAX_TECH_LEVEL, e.city_max_tech_level);
    EXPECT_EQ(d.BASIC_STEAM_PRODUCTION, e.basic_steam_production);
    EXPECT_EQ(d.STEAM_PRODUCTION_PER_LEVEL, e.steam_production_per_level);
}

TEST(DifficultyTest, StartsWithTheIntermediateSet) { Expect_Set(Difficulty(), LEVELS[2]); }

// Every level loaded after every other one: nothing of the previous set may remain.
TEST(DifficultyTest, EachLevelLoadsItsWholeSetWhateverCameBefore) {
    for (const auto& before : LEVELS) {
        for (const auto& after : LEVELS) {
            // A fresh object for each of the 25 pairs, so just the one level named in the trace
            // came before.
            Difficulty d;
            d.Set(before.level);
            d.Set(after.level);
            SCOPED_TRACE("after " + std::string(Name_Of(before.level)));
            Expect_Set(d, after);
        }
    }
}

TEST(DifficultyTest, CommandsThatAreNotLevelsAreRefusedAndChangeNothing) {
    const MenuCommand not_levels[] = {MenuCommand::NEW_GAME, MenuCommand::MENU, MenuCommand::SAVE0,
                                      static_cast<MenuCommand>(999)};
    for (const MenuCommand command : not_levels) {
        Difficulty d;
        // EXPERT differs from the starting set in all six values, so a refused command that reset
        // or overwrote even one of them would be seen.
        d.Set(MenuCommand::EXPERT);
        EXPECT_THROW(d.Set(command), std::invalid_argument) << static_cast<int>(command);
        Expect_Set(d, LEVELS[4]);
    }
}

}  // namespace
}  // namespace tolvane
