// The module-wide sprite cache and the pulsing frames of map sprites.
#include "canvas/draw_obj.h"

#include <map>

#include "canvas/draw.h"
#include "canvas/grid.h"
#include "canvas/resource.h"

namespace tolvane {

namespace {

// Owns every shared sprite. Handles keep only a key and look it up at each draw, so none is left
// pointing at a flushed entry.
std::map<DrawObjKey, std::unique_ptr<Abstract_Draw_Obj>>& Cache() {
    static std::map<DrawObjKey, std::unique_ptr<Abstract_Draw_Obj>> cache;
    return cache;
}

// One counter for all sprites, which is what keeps their pulses in step.
long long frame = 0;

}  // namespace

RectType Draw_Obj::Draw(SurfaceType& output, GridPosition gpos, SurfacePosition sxsy) const {
    auto& cache = Cache();
    auto it = cache.find(key);
    // A miss loads and scales the picture during this draw, at the square size of the moment.
    if (it == cache.end()) it = cache.emplace(key, Make_Cache_Item(key)).first;
    return it->second->Draw(output, gpos, sxsy);
}

Real_Draw_Obj::Real_Draw_Obj(const SurfaceType& image, int grid_size) {
    const int w = image.width();
    const int h = image.height();
    const int new_width = Get_Grid_Size() * grid_size;
    if (w <= 0 || h <= 0 || new_width <= 0) return;
    // A 64x32 picture two squares wide, with squares of 10, becomes 20x10 with offsets -10 and -5.
    // A very flat one can round to height 0 and then gets no frames.
    const int new_height = new_width * h / w;
    if (new_height <= 0) return;
    SurfaceType scaled = Scale_Plain(image, new_width, new_height);
    offset_x = -(new_width / 2);
    offset_y = -(new_height / 2);
    // All nine frames are made now, so that a draw is only a blit.
    for (std::size_t i = 0; i < PULSE_REDS.size(); ++i) frames[i] = Colour_Substitute(PULSE_REDS[i], scaled);
}

const SurfaceType* Real_Draw_Obj::Current_Frame() const {
    const SurfaceType& f = frames[Draw_Obj_Frame_Index()];
    return f ? &f : nullptr;
}

RectType Real_Draw_Obj::Draw(SurfaceType& output, GridPosition gpos, SurfacePosition sxsy) const {
    const SurfaceType* f = Current_Frame();
    if (!f || !output) return {};
    const SurfacePosition centre = Grid_To_Scr(gpos);
    // The area is in the output's coordinates and is not cut to its edges.
    const RectType area{centre.x + offset_x - sxsy.x, centre.y + offset_y - sxsy.y, f->width(), f->height()};
    output.Blit(*f, area.topleft());
    return area;
}

std::unique_ptr<Abstract_Draw_Obj> Make_Cache_Item(const DrawObjKey& key) {
    return std::make_unique<Real_Draw_Obj>(Load_Image(key.img_name), key.grid_size);
}

SurfaceType Colour_Substitute(int sub, const SurfaceType& image) {
    if (!image) return {};
    SurfaceType copy = image.Copy();
    SDL_Surface* s = copy.sdl();
    if (s->format->BytesPerPixel != 4) {
        // Odd formats are rare (scaled sprites are 32-bit); convert so one loop serves all.
        copy = SurfaceType::Adopt(SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0));
        SDL_SetSurfaceBlendMode(copy.sdl(), SDL_BLENDMODE_BLEND);
        // The conversion replaced the surface that `s` pointed to, so it is fetched again.
        s = copy.sdl();
    }
    if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
    for (int y = 0; y < s->h; ++y) {
        // The pitch counts bytes and may include padding, so the row is found before the cast to
        // pixels.
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x) {
            Uint8 r, g, b, a;
            SDL_GetRGBA(row[x], s->format, &r, &g, &b, &a);
            // With `sub` 50, (255, 0, 0) becomes (50, 0, 0), while (200, 0, 0) stays as it is.
            if (r > 200 && g < 30 && b < 30) row[x] = SDL_MapRGBA(s->format, Uint8(sub), 0, 0, a);
        }
    }
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    return copy;
}

// Needed when the square size changes, since cached sprites keep the size they were made at.
// Pointers from Current_Frame into cached sprites end here too.
void Flush_Draw_Obj_Cache() { Cache().clear(); }

void Next_Frame() { ++frame; }

long long Draw_Obj_Frame() { return frame; }

int Draw_Obj_Frame_Index() {
    // Frame 5 gives 5 / 2 = 2, a red of 50; after 18 frames the cycle starts again at 0.
    return static_cast<int>((frame / 2) % static_cast<long long>(PULSE_REDS.size()));
}

std::size_t Draw_Obj_Cache_Size() { return Cache().size(); }

}  // namespace tolvane
