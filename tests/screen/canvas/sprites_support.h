// Test helpers for the sprite, particle and map drawing tests: a screen height held for one
// test, a fixture with freshly loaded pictures and an empty sprite cache, and the bounds of
// what was drawn on a surface.
#pragma once

#include <gtest/gtest.h>

#include <optional>

#include "base/game_types.h"
#include "canvas/draw.h"
#include "canvas/draw_effects.h"
#include "canvas/draw_obj.h"
#include "canvas/grid.h"
#include "canvas/resource.h"
#include "canvas/surface.h"
#include "screen/canvas/media_support.h"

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

// Loads the pictures of a fresh test data directory (no sounds) and starts and ends each test
// with an empty sprite cache.
class Fresh_Sprites : public ::testing::Test {
  protected:
    void SetUp() override {
        testing_media::Make_Data_Dir(dir.path(), false);
        testing_media::Use_Fresh_Resources(dir.path());
        Resources().No_Sound();
        Resources().Load();
        Flush_Draw_Obj_Cache();
    }
    void TearDown() override {
        Flush_Draw_Obj_Cache();
        Resources() = Resource{};
    }
    testing_media::Temp_Dir dir;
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
