// The integer line walk that the storm grid is built on.
#pragma once

#include <vector>

#include "base/game_types.h"

namespace tolvane {

// A midpoint walk from start to end. Its irregularities are relied on by the storm grid and
// must stay: the row step of a column is taken before the column's point is emitted, so the
// start usually appears twice, 45-degree lines run one row beyond the true line, and the end
// is appended after the walk when the walk misses it. Steep lines are walked with the axes
// swapped; lines running left are walked from the other end and reversed.
std::vector<GridPosition> Line(GridPosition start, GridPosition end);

}  // namespace tolvane
