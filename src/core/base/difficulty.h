// The parameters that the level of play sets, and the one record of them, DIFFICULTY.
#pragma once

#include "base/primitives.h"

namespace tolvane {

class Difficulty {
  public:
    // Starts with the INTERMEDIATE set.
    Difficulty();

    // Loads the set of one of the five levels (BEGINNER and TUTORIAL share one set,
    // INTERMEDIATE and PEACEFUL another, EXPERT has its own). Any other command is a
    // programming error: std::invalid_argument, leaving the values unchanged.
    void Set(MenuCommand level);

    bool operator==(const Difficulty&) const = default;

    // Multiplies all damage taken by buildings; the product is truncated to an integer.
    double DAMAGE_FACTOR;
    // Extra work per City tech level in the cost of a City upgrade.
    int CITY_UPGRADE_WORK_PER_LEVEL;
    // Days the City may stay below the danger pressure before the game is lost.
    int GRACE_TIME;
    // The City tech level that wins the game.
    int CITY_MAX_TECH_LEVEL;
    // Fixed part of a whole steam maker's output.
    int BASIC_STEAM_PRODUCTION;
    // Steam output per tech level of a steam maker.
    int STEAM_PRODUCTION_PER_LEVEL;
};

// The parameters of the game being played. A new game sets INTERMEDIATE before its warm-up
// and then its own level; restoring a saved game sets the restored level. Nothing else
// changes it.
extern Difficulty DIFFICULTY;

}  // namespace tolvane
