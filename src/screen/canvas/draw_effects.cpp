// Drawing helpers scaled by the screen height.
#include "canvas/draw_effects.h"

#include <array>

#include "canvas/draw.h"
#include "canvas/resource.h"

namespace tolvane {

namespace {

// The one height that scaling here works from, returned by reference so that the setter can write
// it. Pictures already scaled keep their old size when it changes.
int& Height() {
    static int height = 768;
    return height;
}

// Rounds down where C++ division rounds towards zero: size -5 at height 600 gives -3000 / 768, cut
// to -3, then lowered to -4.
long long Floor_Div(long long a, long long b) {
    long long q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

constexpr std::array<Colour, 5> EDGING_COLOURS = {
    Colour{75, 63, 31}, Colour{125, 99, 30}, Colour{160, 120, 40}, Colour{75, 63, 31}, Colour{0, 0, 0},
};

}  // namespace

int Get_Scaled_Size(int size_at_768) {
    return static_cast<int>(Floor_Div(static_cast<long long>(size_at_768) * Height(), 768));
}

SurfaceType Scale_Image(const SurfaceType& image) {
    const int w = Get_Scaled_Size(image.width());
    const int h = Get_Scaled_Size(image.height());
    // At unchanged size a plain copy skips the smoothing, and the caller still gets a surface of
    // its own.
    if (w == image.width() && h == image.height()) return image.Copy();
    return Scale_Smooth(image, w, h);
}

void Tile_Texture(SurfaceType& output, Images name, const RectType& rect) {
    SurfaceType tile = Scale_Image(Load_Image(name));
    const int w = tile.width(), h = tile.height();
    // A one-pixel side at height 600 scales to 0, and a step of 0 would keep the loops below from
    // ever ending.
    if (w <= 0 || h <= 0) return;
    RectType old_clip = output.Get_Clip();
    // The last column and row of tiles may overrun `rect`; the clip cuts them off.
    output.Set_Clip(rect);
    for (int x = 0; x < rect.width; x += w) {
        for (int y = 0; y < rect.height; y += h) output.Blit(tile, {rect.left + x, rect.top + y});
    }
    output.Set_Clip(old_clip);
}

void Edge_Effect(SurfaceType& output, const RectType& rect) {
    SurfaceType bolt = Scale_Image(Load_Image(Images::bolt));
    const int a = Get_Scaled_Size(2);
    const int b = Get_Scaled_Size(5);
    for (int x : {rect.left + a, rect.right() - b}) {
        for (int y : {rect.top + a, rect.bottom() - b}) output.Blit(bolt, {x, y});
    }
}

void Line_Edging(SurfaceType& screen, const RectType& r, bool deflate) {
    const int m = Get_Scaled_Size(2);
    RectType current = r;
    // The first colour lies on `r` itself; black comes last, innermost when deflating and
    // outermost otherwise.
    for (const Colour& colour : EDGING_COLOURS) {
        Draw_Rect(screen, colour, current, m / 2);
        current = deflate ? current.Inflate(-m, -m) : current.Inflate(m, m);
    }
}

void Set_Drawing_Screen_Height(int height) { Height() = height; }

int Get_Drawing_Screen_Height() { return Height(); }

}  // namespace tolvane
