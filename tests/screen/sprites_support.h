// Test helpers for the sprite, particle and map drawing tests: a screen height held for one
// test, and the bounds of what was drawn on a surface.
#pragma once

#include <optional>

#include "app/game_types.h"
#include "screen/draw.h"
#include "screen/draw_effects.h"
#include "screen/grid.h"
#include "screen/surface.h"

namespace tolvane::testing_sprites {

// Sets the map grid and the drawing sizes to one screen height, restoring both afterwards.
class Screen_Height_Scope {
  public:
    explicit Screen_Height_Scope(int height) : grid_(The_Grid()), drawing_(Get_Drawing_Screen_Height()) {
        Set_Grid_Screen_Height(height);
        Set_Drawing_Screen_Height(height);
    }
    ~Screen_Height_Scope() {
        The_Grid() = grid_;
        Set_Drawing_Screen_Height(drawing_);
    }
    Screen_Height_Scope(const Screen_Height_Scope&) = delete;
    Screen_Height_Scope& operator=(const Screen_Height_Scope&) = delete;

  private:
    Grid grid_;
    int drawing_;
};

// The smallest rectangle holding every pixel whose colour differs from `background`
// (alpha ignored); none when nothing differs.
inline std::optional<RectType> Drawn_Bounds(const SurfaceType& surface, Colour background) {
    std::optional<RectType> bounds;
    for (int y = 0; y < surface.height(); ++y) {
        for (int x = 0; x < surface.width(); ++x) {
            auto p = Get_Pixel(surface, {x, y});
            if (p->r == background.r && p->g == background.g && p->b == background.b) continue;
            RectType one{x, y, 1, 1};
            bounds = bounds ? bounds->Union(one) : one;
        }
    }
    return bounds;
}

inline Colour RGB(const SurfaceType& surface, SurfacePosition at) {
    auto p = Get_Pixel(surface, at);
    return p ? Colour{p->r, p->g, p->b} : Colour{-1, -1, -1};
}

}  // namespace tolvane::testing_sprites
