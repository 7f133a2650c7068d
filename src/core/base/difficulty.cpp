// The parameters that the level of play sets, and the one record of them, DIFFICULTY.
#include "base/difficulty.h"

#include <stdexcept>
#include <string>

namespace tolvane {

// Loads one of three fixed parameter sets into the record that the whole game shares. The
// constructor goes through Set, so the global already holds a full set before the first game
// starts. Each successful Set assigns all six fields, so no value of the previous level survives a
// change.
Difficulty DIFFICULTY;

Difficulty::Difficulty() { Set(MenuCommand::INTERMEDIATE); }

void Difficulty::Set(MenuCommand level) {
    switch (level) {
        case MenuCommand::BEGINNER:
        case MenuCommand::TUTORIAL:
            DAMAGE_FACTOR = 1.0;
            CITY_UPGRADE_WORK_PER_LEVEL = 2;
            GRACE_TIME = 20;
            CITY_MAX_TECH_LEVEL = 9;
            BASIC_STEAM_PRODUCTION = 10;
            STEAM_PRODUCTION_PER_LEVEL = 6;
            return;
        case MenuCommand::INTERMEDIATE:
        case MenuCommand::PEACEFUL:
            DAMAGE_FACTOR = 1.4;
            CITY_UPGRADE_WORK_PER_LEVEL = 3;
            GRACE_TIME = 10;
            CITY_MAX_TECH_LEVEL = 12;
            BASIC_STEAM_PRODUCTION = 6;
            STEAM_PRODUCTION_PER_LEVEL = 4;
            return;
        case MenuCommand::EXPERT:
            DAMAGE_FACTOR = 1.7;
            CITY_UPGRADE_WORK_PER_LEVEL = 4;
            GRACE_TIME = 5;
            CITY_MAX_TECH_LEVEL = 15;
            BASIC_STEAM_PRODUCTION = 4;
            STEAM_PRODUCTION_PER_LEVEL = 3;
            return;
        // Leaves the switch before a field has been assigned, which is what keeps the old values
        // when the throw follows.
        default:
            break;
    }
    const std::string_view name = Name_Of(level);
    // A value outside the command table has an empty name, so its number is shown instead.
    throw std::invalid_argument("Difficulty: not a level of play: " +
                                (name.empty() ? std::to_string(static_cast<int>(level)) : std::string(name)));
}

}  // namespace tolvane
