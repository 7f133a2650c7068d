// Indexes of which pipes pass through each map square: the exact trace for building checks
// and picking, and a doubled-resolution walk that sets how hard storms hit each pipe.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "base/game_types.h"

namespace tolvane {

class Node;
class Pipe;

class Pipe_Grid {
  public:
    Pipe_Grid() = default;
    virtual ~Pipe_Grid() = default;

    // The square's list itself; it may hold destroyed pipes, which callers skip.
    const std::vector<std::shared_ptr<Pipe>>& Get_Pipes(GridPosition gpos) const;
    // The next live pipe in the square, or none. Rotates the square's list so that repeated
    // calls return its live pipes in turn, and drops the destroyed pipes it meets.
    std::shared_ptr<Pipe> Get_Pipe_Rotate(GridPosition gpos);
    // The squares that a pipe between the two positions occupies in this grid.
    virtual std::vector<GridPosition> Get_Path(GridPosition a, GridPosition b) const;
    std::vector<GridPosition> Get_Path(const Node& n1, const Node& n2) const;
    // Enters the pipe in every square of its path, dropping destroyed pipes met there.
    void Add_Pipe(const std::shared_ptr<Pipe>& pipe);

    std::map<GridPosition, std::vector<std::shared_ptr<Pipe>>> pipe_grid;
};

// The storm trace: an integer line walk at double resolution, which enters most squares
// of a pipe's path more than once.
class Storm_Pipe_Grid : public Pipe_Grid {
  public:
    using Pipe_Grid::Get_Path;
    std::vector<GridPosition> Get_Path(GridPosition a, GridPosition b) const override;
};

}  // namespace tolvane
