// Map sprites: pictures scaled to whole map squares, centred on their square, with bright red
// pixels pulsing in step, made once per layout and shared through a module-wide cache.
#pragma once

#include <array>
#include <cstddef>
#include <memory>

#include "base/game_types.h"
#include "base/primitives.h"
#include "canvas/surface.h"
#include "world/map_items.h"

namespace tolvane {

// A picture and the sprite's width in map squares.
struct DrawObjKey {
    Images img_name = Images::node;
    int grid_size = 1;
    auto operator<=>(const DrawObjKey&) const = default;
};

// The red levels of the nine animation frames; each frame shows for two game frames.
inline constexpr std::array<int, 9> PULSE_REDS = {0, 0, 50, 100, 150, 200, 250, 250, 150};

class Abstract_Draw_Obj {
  public:
    virtual ~Abstract_Draw_Obj() = default;
    // Draws onto `output` centred on the square `gpos`, moved back by `sxsy`; returns the area
    // drawn over, empty when nothing was drawn.
    virtual RectType Draw(SurfaceType& /*output*/, GridPosition /*gpos*/, SurfacePosition /*sxsy*/) const {
        return {};
    }
};

// The light handle a map item keeps: loads nothing until its first draw fills the cache.
class Draw_Obj : public Abstract_Draw_Obj {
  public:
    Draw_Obj(Images img_name, int grid_size) : key{img_name, grid_size} {}
    explicit Draw_Obj(Sprite_Ref sprite) : key{sprite.image, sprite.width} {}
    RectType Draw(SurfaceType& output, GridPosition gpos, SurfacePosition sxsy = {}) const override;

    DrawObjKey key;
};

// The cached sprite: nine scaled frames and the offsets that centre them on a point.
class Real_Draw_Obj : public Abstract_Draw_Obj {
  public:
    // Scales `image` (by nearest pixel) to grid_size squares wide, keeping its proportions.
    // A picture or a square size of nothing gives a sprite with no frames that draws nothing.
    Real_Draw_Obj(const SurfaceType& image, int grid_size);
    RectType Draw(SurfaceType& output, GridPosition gpos, SurfacePosition sxsy = {}) const override;
    // The frame shown now, from the module-wide counter.
    const SurfaceType* Current_Frame() const;

    int offset_x = 0;
    int offset_y = 0;
    // Empty when the sprite has no size.
    std::array<SurfaceType, PULSE_REDS.size()> frames;
};

std::unique_ptr<Abstract_Draw_Obj> Make_Cache_Item(const DrawObjKey& key);

// A copy of `image` in which every pixel with red above 200 and green and blue below 30
// becomes (sub, 0, 0), keeping its alpha.
SurfaceType Colour_Substitute(int sub, const SurfaceType& image);

// Empties the cache: the next draw of each sprite scales it again for the current square size.
void Flush_Draw_Obj_Cache();
// Advances the shared animation counter; once per unpaused game frame.
void Next_Frame();
// The shared animation counter, and the index of the frame it shows.
long long Draw_Obj_Frame();
int Draw_Obj_Frame_Index();
std::size_t Draw_Obj_Cache_Size();

}  // namespace tolvane
