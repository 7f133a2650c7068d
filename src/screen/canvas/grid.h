// The mapping between map squares and pixels of the map view, scaled to the screen height.
#pragma once

#include "base/game_types.h"

namespace tolvane {

// Pixels per map square and the sizes derived from it.
class Grid {
  public:
    int size = 10;
    int size_1 = 9;    // size - 1
    int h_size = 5;    // size // 2
    int h_size_1 = 4;  // h_size - 1

    void Set_Grid_Size(int sz);
    // A square is the height // 50 pixels across (the map is 50 squares high).
    void Set_Screen_Height(int height);
};

// The module-wide grid that the free functions use.
Grid& The_Grid();

// The square holding a pixel; not clamped to the map.
GridPosition Scr_To_Grid(SurfacePosition pos);
// The centre pixel of a square.
SurfacePosition Grid_To_Scr(GridPosition pos);
FloatSurfacePosition Float_Grid_To_Scr(FloatGridPosition pos);
// The square's pixels without its first column and row.
RectType Grid_To_Scr_Rect(GridPosition pos);
int Get_Grid_Size();
void Set_Grid_Screen_Height(int height);

}  // namespace tolvane
