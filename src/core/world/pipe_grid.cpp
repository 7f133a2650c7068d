// The two pipe indexes by square, and their lazy dropping of destroyed pipes.
#include "world/pipe_grid.h"

#include <algorithm>

#include "world/bresenham.h"
#include "world/intersect.h"
#include "world/map_items.h"

namespace tolvane {

namespace {

// Keeps a list of pipes per square and clears destroyed ones out when Add_Pipe or Get_Pipe_Rotate
// touches that list. Add_Pipe takes its squares from the virtual Get_Path, so the storm grid fills
// its map from its own trace. Halving here rounds down, so -3 gives -2, not -1.
int Floor_Div2(int a) { return (a >= 0) ? a / 2 : -((-a + 1) / 2); }

}  // namespace

const std::vector<std::shared_ptr<Pipe>>& Pipe_Grid::Get_Pipes(GridPosition gpos) const {
    // The returned reference must outlive the call, so squares with no entry share one static
    // list.
    static const std::vector<std::shared_ptr<Pipe>> empty;
    auto it = pipe_grid.find(gpos);
    return it == pipe_grid.end() ? empty : it->second;
}

std::shared_ptr<Pipe> Pipe_Grid::Get_Pipe_Rotate(GridPosition gpos) {
    auto it = pipe_grid.find(gpos);
    if (it == pipe_grid.end()) return nullptr;
    std::vector<std::shared_ptr<Pipe>>& list = it->second;
    while (!list.empty()) {
        std::shared_ptr<Pipe> front = std::move(list.front());
        list.erase(list.begin());
        if (!front->Is_Destroyed()) {
            list.push_back(front);
            return front;
        }
    }
    return nullptr;
}

std::vector<GridPosition> Pipe_Grid::Get_Path(GridPosition a, GridPosition b) const {
    return Line_To_Grid_Positions(GridLine{a, b});
}

std::vector<GridPosition> Pipe_Grid::Get_Path(const Node& n1, const Node& n2) const {
    return Get_Path(n1.pos, n2.pos);
}

void Pipe_Grid::Add_Pipe(const std::shared_ptr<Pipe>& pipe) {
    for (GridPosition square : Get_Path(*pipe->n1, *pipe->n2)) {
        std::vector<std::shared_ptr<Pipe>>& list = pipe_grid[square];
        std::erase_if(list, [](const std::shared_ptr<Pipe>& p) { return p->Is_Destroyed(); });
        // A path naming a square twice enters the pipe twice, so repeats in the storm trace act as
        // weight.
        list.push_back(pipe);
    }
}

std::vector<GridPosition> Storm_Pipe_Grid::Get_Path(GridPosition a, GridPosition b) const {
    std::vector<GridPosition> path =
        Line(GridPosition{2 * a.x + 1, 2 * a.y + 1}, GridPosition{2 * b.x + 1, 2 * b.y + 1});
    // Doubled x values 1, 2, 3 become squares 0, 1, 1.
    for (GridPosition& p : path) p = GridPosition{Floor_Div2(p.x), Floor_Div2(p.y)};
    return path;
}

}  // namespace tolvane
