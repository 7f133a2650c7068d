// A scripted player for headless games: builds steam makers on free wells, joins them to the
// network, rebuilds what the seasons wreck and upgrades the City, all through map clicks.
#pragma once

#include <set>

#include "base/game_types.h"

namespace tolvane {

class Driver;

class Builder_Script {
  public:
    // Acts once every `period` unpaused frames.
    // With `upgrade_city` it also upgrades the City whenever steam is plentiful, to win.
    explicit Builder_Script(bool upgrade_city = false, int period = 7)
        : upgrade_city(upgrade_city), period(period) {}

    void operator()(Driver& driver);

    // Counts of the actions taken, for tests and reports.
    int makers_built = 0;
    int pipes_built = 0;
    int upgrades = 0;
    int destroyed = 0;

  private:
    bool Build_Maker(Driver& driver);
    bool Reconnect(Driver& driver);
    bool Upgrade(Driver& driver);
    bool Upgrade_Maker(Driver& driver);
    bool Upgrade_Pipe(Driver& driver);
    // Joins `from` to the nearest node that will take a pipe; true if one was built.
    bool Join(Driver& driver, GridPosition from);

    bool upgrade_city;
    int period;
    long ticks = 0;
    // Wells that refused a steam maker (a pipe in the way); tried again now and then.
    std::set<GridPosition> blocked;
};

}  // namespace tolvane
