// Map squares to pixels and back.
#include "canvas/grid.h"

#include "base/primitives.h"

namespace tolvane {

namespace {

// Floor division, so that pixels left of or above the map give negative squares.
int Floor_Div(int a, int b) {
    int q = a / b;
    // C++ division truncates toward zero, so an inexact quotient of operands with opposite signs
    // is one too high: -1 / 10 gives 0, lowered here to -1.
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

}  // namespace

void Grid::Set_Grid_Size(int sz) {
    size = sz;
    size_1 = sz - 1;
    h_size = Floor_Div(sz, 2);
    h_size_1 = h_size - 1;
}

void Grid::Set_Screen_Height(int height) {
    static_assert(GRID_SIZE.x == GRID_SIZE.y, "the grid scales with the height alone");
    // The division drops the remainder: a height of 768 gives squares of 15 pixels, and 18 rows
    // stay outside the grid.
    Set_Grid_Size(Floor_Div(height, GRID_SIZE.y));
}

Grid& The_Grid() {
    static Grid grid;
    return grid;
}

GridPosition Scr_To_Grid(SurfacePosition pos) {
    const Grid& g = The_Grid();
    return {Floor_Div(pos.x, g.size), Floor_Div(pos.y, g.size)};
}

SurfacePosition Grid_To_Scr(GridPosition pos) {
    const Grid& g = The_Grid();
    return {pos.x * g.size + g.h_size, pos.y * g.size + g.h_size};
}

FloatSurfacePosition Float_Grid_To_Scr(FloatGridPosition pos) {
    const Grid& g = The_Grid();
    // Whole coordinates mean square centres, not corners: at size 10, 3.0 gives 35 and 3.5 gives
    // 40, the next square's edge.
    return {pos.x * g.size + g.h_size, pos.y * g.size + g.h_size};
}

RectType Grid_To_Scr_Rect(GridPosition pos) {
    const Grid& g = The_Grid();
    SurfacePosition c = Grid_To_Scr(pos);
    // At size 10, square 3 has its centre at 35, so the rectangle starts at 31 and covers 31 to
    // 39.
    return {c.x - g.h_size_1, c.y - g.h_size_1, g.size_1, g.size_1};
}

int Get_Grid_Size() { return The_Grid().size; }

void Set_Grid_Screen_Height(int height) { The_Grid().Set_Screen_Height(height); }

}  // namespace tolvane
