// Drawing primitives: shapes are drawn with cairo straight into the surface's pixels.
#include "canvas/draw.h"

#include <SDL_image.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

namespace tolvane {

namespace {

// Draws lines, polygons, circles and rectangles on SDL surfaces and makes scaled, turned and
// mirrored copies. Shape functions pass a bounding rectangle and a callback to Paint_Region;
// inside it With_Ink sets edges and colour, and cairo strokes or fills. Opaque rectangles bypass
// cairo and use the surface's own fill. Copies that just move pixels go through Remap, while
// Scale_Smooth has cairo resample. Cairo works on premultiplied alpha and SDL on straight alpha,
// so pixels with alpha are converted on the way in and back on the way out.
struct Cairo_Deleter {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
struct Cairo_Surface_Deleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using CairoPtr = std::unique_ptr<cairo_t, Cairo_Deleter>;
using CairoSurfacePtr = std::unique_ptr<cairo_surface_t, Cairo_Surface_Deleter>;

// Crisp shapes put their points a hair off the pixel centres so that no pixel centre ever
// lies exactly on an edge, where the rasteriser's choice would be arbitrary.
constexpr double NUDGE = 1.0 / 64.0;

// Holds the SDL lock for a scope, so early returns and exceptions release it too. If the
// constructor throws, no destructor runs, so a failed lock is not unlocked. A copy would unlock a
// second time, hence the deleted copy operations.
class Surface_Lock {
  public:
    explicit Surface_Lock(SDL_Surface* s) : s_(s) {
        if (SDL_MUSTLOCK(s_) && SDL_LockSurface(s_) != 0) throw std::runtime_error(SDL_GetError());
    }
    ~Surface_Lock() {
        if (SDL_MUSTLOCK(s_)) SDL_UnlockSurface(s_);
    }
    Surface_Lock(const Surface_Lock&) = delete;
    Surface_Lock& operator=(const Surface_Lock&) = delete;

  private:
    SDL_Surface* s_;
};

// Scales each colour channel by alpha, rounding to nearest: 200 at alpha 128 becomes 100. Fully
// transparent pixels become 0 and lose their colour.
Uint32 Premultiply(Uint32 p) {
    Uint32 a = p >> 24;
    if (a == 255) return p;
    if (a == 0) return 0;
    auto mul = [a](Uint32 c) { return (c * a + 127) / 255; };
    return (a << 24) | (mul((p >> 16) & 0xff) << 16) | (mul((p >> 8) & 0xff) << 8) | mul(p & 0xff);
}

// Undoes Premultiply only approximately: 200 at alpha 128 is stored as 100 and comes back as 199.
// This loss is why Paint_Region compares pixels before writing them back. The cap at 255 keeps a
// channel larger than its alpha from spilling into the next one.
Uint32 Unpremultiply(Uint32 p) {
    Uint32 a = p >> 24;
    if (a == 255 || a == 0) return p;
    auto div = [a](Uint32 c) { return std::min<Uint32>(255, (c * 255 + a / 2) / a); };
    return (a << 24) | (div((p >> 16) & 0xff) << 16) | (div((p >> 8) & 0xff) << 8) | div(p & 0xff);
}

RectType Clip_Of(const SDL_Surface* s) {
    return {s->clip_rect.x, s->clip_rect.y, s->clip_rect.w, s->clip_rect.h};
}

// Runs `paint` with a cairo context whose user coordinates are the surface's pixels, limited
// to `area` and the clip rectangle. A surface without alpha in the native 32-bit layout is
// drawn on in place; any other is copied into premultiplied ARGB and back, where only the
// pixels that the drawing changed are written back, so that the rest keep their exact values.
template <typename Paint>
void Paint_Region(SurfaceType& surface, RectType area, Paint&& paint) {
    SDL_Surface* s = surface.sdl();
    if (!s) return;
    // After this clip the area lies inside the surface, so the pointer and row arithmetic below
    // stays within its pixels. Callers may therefore pass rectangles that hang over the edges.
    area = area.Clip(Clip_Of(s));
    if (area.width <= 0 || area.height <= 0) return;
    Surface_Lock lock(s);
    auto* base = static_cast<Uint8*>(s->pixels) + area.top * s->pitch + area.left * s->format->BytesPerPixel;

    auto run = [&](unsigned char* data, cairo_format_t format, int stride) {
        CairoSurfacePtr target(
            cairo_image_surface_create_for_data(data, format, area.width, area.height, stride));
        // The cairo target starts at the area's corner, so this shift lets callbacks keep using
        // surface coordinates. For an area at (10, 20), pixel (12, 20) lands in column 2 of row 0.
        cairo_surface_set_device_offset(target.get(), -area.left, -area.top);
        CairoPtr cr(cairo_create(target.get()));
        paint(cr.get());
        // The context goes first and the flush follows, so that all drawing has reached the memory
        // before the pixels are read or the target is destroyed.
        cr.reset();
        cairo_surface_flush(target.get());
    };

    // SDL's RGB888 is a 32-bit pixel with an unused top byte, the same layout as cairo's RGB24, so
    // no copy is needed.
    if (s->format->format == SDL_PIXELFORMAT_RGB888) {
        run(base, CAIRO_FORMAT_RGB24, s->pitch);
        return;
    }
    const std::size_t count = static_cast<std::size_t>(area.width) * area.height;
    std::vector<Uint32> original(count);
    const int stride = area.width * 4;
    if (SDL_ConvertPixels(area.width, area.height, s->format->format, base, s->pitch,
                          SDL_PIXELFORMAT_ARGB8888, original.data(), stride) != 0) {
        throw std::runtime_error(std::string("Unable to draw on this surface: ") + SDL_GetError());
    }
    // Three buffers are kept: the straight-alpha pixels as read, the premultiplied ones cairo
    // draws on, and a snapshot of those to tell which pixels the drawing changed.
    std::vector<Uint32> work(count);
    std::transform(original.begin(), original.end(), work.begin(), Premultiply);
    std::vector<Uint32> before = work;
    run(reinterpret_cast<unsigned char*>(work.data()), CAIRO_FORMAT_ARGB32, stride);
    bool changed = false;
    for (std::size_t i = 0; i < count; ++i) {
        if (work[i] != before[i]) {
            original[i] = Unpremultiply(work[i]);
            changed = true;
        }
    }
    if (changed) {
        SDL_ConvertPixels(area.width, area.height, SDL_PIXELFORMAT_ARGB8888, original.data(), stride,
                          s->format->format, base, s->pitch);
    }
}

struct Point {
    double x, y;
};

Point Centre_Of(SurfacePosition p, Edges edges) {
    // A crisp point in column 3 lands at 3.484375, a smooth one at 3.5.
    double shift = edges == Edges::CRISP ? 0.5 - NUDGE : 0.5;
    return {p.x + shift, p.y + shift};
}

// Moves `p` half a pixel further away from `toward`, so that a butt-capped line covers
// its end pixel completely.
Point Extend(Point p, Point toward) {
    double dx = p.x - toward.x, dy = p.y - toward.y;
    double len = std::hypot(dx, dy);
    // Coinciding points give no direction, and dividing by their zero distance would yield NaN.
    if (len == 0) return p;
    return {p.x + dx / len * 0.5, p.y + dy / len * 0.5};
}

// Smallest rectangle holding the points, grown by `margin` on all sides. The + 1 counts the last
// pixel: x 2 and 5 with margin 1 give left 1 and width 6, columns 1 to 6. It reads points[0], so
// the list must not be empty; callers check the size first.
RectType Bounds(std::span<const SurfacePosition> points, int margin) {
    int l = points[0].x, t = points[0].y, r = l, b = t;
    for (auto p : points) {
        l = std::min(l, p.x);
        t = std::min(t, p.y);
        r = std::max(r, p.x);
        b = std::max(b, p.y);
    }
    return {l - margin, t - margin, r - l + 1 + 2 * margin, b - t + 1 + 2 * margin};
}

// Returns the pixel value in the surface's own format, not as a colour. It checks no bounds and
// takes no lock, so the caller must do both. Three-byte pixels have no matching integer type and
// are put together byte by byte in the machine's order.
Uint32 Read_Raw(const SDL_Surface* s, int x, int y) {
    const Uint8* p = static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel;
    switch (s->format->BytesPerPixel) {
        case 1:
            return *p;
        case 2:
            return *reinterpret_cast<const Uint16*>(p);
        case 3:
            if (SDL_BYTEORDER == SDL_BIG_ENDIAN) return (p[0] << 16) | (p[1] << 8) | p[2];
            return p[0] | (p[1] << 8) | (p[2] << 16);
        default:
            return *reinterpret_cast<const Uint32*>(p);
    }
}

// Mirror image of Read_Raw, with the same duties for the caller; `value` must already be mapped to
// this surface's format.
void Write_Raw(SDL_Surface* s, int x, int y, Uint32 value) {
    Uint8* p = static_cast<Uint8*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel;
    switch (s->format->BytesPerPixel) {
        case 1:
            *p = static_cast<Uint8>(value);
            break;
        case 2:
            *reinterpret_cast<Uint16*>(p) = static_cast<Uint16>(value);
            break;
        case 3:
            if (SDL_BYTEORDER == SDL_BIG_ENDIAN) {
                p[0] = (value >> 16) & 0xff, p[1] = (value >> 8) & 0xff, p[2] = value & 0xff;
            } else {
                p[0] = value & 0xff, p[1] = (value >> 8) & 0xff, p[2] = (value >> 16) & 0xff;
            }
            break;
        default:
            *reinterpret_cast<Uint32*>(p) = value;
    }
}

bool Has_Key(const SDL_Surface* s) {
    Uint32 key;
    // SDL returns 0 when a key is set and an error otherwise. The cast is there because SDL's
    // getter takes a non-const pointer.
    return SDL_GetColorKey(const_cast<SDL_Surface*>(s), &key) == 0;
}

// The source in one of the two native 32-bit formats: ARGB when it has alpha or a colour
// key (`key_to_alpha` turns the key into transparency), plain 32-bit RGB otherwise.
SurfaceType To_32(const SurfaceType& source, bool key_to_alpha) {
    SDL_Surface* s = source.sdl();
    bool keyed = Has_Key(s);
    Uint32 want = (s->format->Amask != 0 || (keyed && key_to_alpha)) ? SDL_PIXELFORMAT_ARGB8888
                                                                     : SDL_PIXELFORMAT_RGB888;
    // A surface already in the wanted format still goes through conversion when its key must
    // become alpha, since its pixels are about to be rewritten.
    if (s->format->format == want && !(keyed && key_to_alpha)) return source;
    SurfaceType converted = SurfaceType::Adopt(SDL_ConvertSurfaceFormat(s, want, 0));
    if (keyed && key_to_alpha) {
        // Pixels of the key become fully transparent; the key itself is no longer needed.
        Uint32 key;
        SDL_GetColorKey(s, &key);
        Uint8 kr, kg, kb;
        SDL_GetRGB(key, s->format, &kr, &kg, &kb);
        SDL_Surface* c = converted.sdl();
        SDL_SetColorKey(c, SDL_FALSE, 0);
        Surface_Lock lock(c);
        for (int y = 0; y < c->h; ++y) {
            auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(c->pixels) + y * c->pitch);
            for (int x = 0; x < c->w; ++x) {
                // The mask leaves alpha out of the comparison, so a pixel matches on colour alone.
                // Writing 0 clears its colour along with its alpha.
                if ((row[x] & 0xffffff) == ((Uint32(kr) << 16) | (Uint32(kg) << 8) | kb)) row[x] = 0;
            }
        }
    }
    if (want == SDL_PIXELFORMAT_ARGB8888) SDL_SetSurfaceBlendMode(converted.sdl(), SDL_BLENDMODE_BLEND);
    return converted;
}

// A new surface of `source`'s (32-bit) format and blending, `width` x `height`, possibly empty.
SurfaceType Like(const SDL_Surface* source, int width, int height) {
    // Negative sizes become 0 here, so callers can pass any size and test for emptiness
    // afterwards.
    SurfaceType out = SurfaceType::Adopt(SDL_CreateRGBSurfaceWithFormat(
        0, std::max(0, width), std::max(0, height), 32, source->format->format));
    SDL_BlendMode mode;
    if (SDL_GetSurfaceBlendMode(const_cast<SDL_Surface*>(source), &mode) == 0) {
        SDL_SetSurfaceBlendMode(out.sdl(), mode);
    }
    Uint32 key;
    // The raw key value can be carried over unchanged because both surfaces have the same pixel
    // format.
    if (SDL_GetColorKey(const_cast<SDL_Surface*>(source), &key) == 0)
        SDL_SetColorKey(out.sdl(), SDL_TRUE, key);
    return out;
}

// Builds a new surface of the given size where each pixel is copied from the source pixel
// that `from` names.
template <typename Map>
SurfaceType Remap(const SurfaceType& source, int width, int height, Map&& from) {
    // The key stays a key here: pixels are copied exactly, so key pixels still match the key that
    // Like gives the result. After this step a pixel is one 32-bit word, whatever the source
    // format was.
    SurfaceType src = To_32(source, false);
    SDL_Surface* s = src.sdl();
    SurfaceType out = Like(s, width, height);
    SDL_Surface* d = out.sdl();
    // Returning before the loops also means that `from` never runs with a zero size, which
    // Scale_Plain relies on when it divides by width and height.
    if (width <= 0 || height <= 0 || s->w <= 0 || s->h <= 0) return out;
    Surface_Lock ls(s);
    Surface_Lock ld(d);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(d->pixels) + y * d->pitch);
        for (int x = 0; x < width; ++x) {
            // `from` must name a position inside the source, since the read below is unchecked.
            SurfacePosition p = from(x, y);
            row[x] = *reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + p.y * s->pitch +
                                                      p.x * 4);
        }
    }
    return out;
}

// Strokes each segment on its own, with round dots where segments meet: cairo's stroker
// leaves stray pixels inside sharp corners of joined paths when it draws without
// antialiasing.
void Stroke_Segments(cairo_t* cr, const std::vector<Point>& path, bool closed, int width) {
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    const std::size_t n = path.size();
    // A closed path has one more segment, from the last point back to the first, which the modulo
    // below supplies. The path must hold at least one point, or n - 1 would wrap around.
    const std::size_t segments = closed ? n : n - 1;
    for (std::size_t i = 0; i < segments; ++i) {
        cairo_move_to(cr, path[i].x, path[i].y);
        cairo_line_to(cr, path[(i + 1) % n].x, path[(i + 1) % n].y);
        cairo_stroke(cr);
    }
    // The dots also give each inner corner its own pixel, which butt ends meeting exactly
    // on a pixel centre would leave out.
    for (std::size_t i = closed ? 0 : 1; i < (closed ? n : n - 1); ++i) {
        // A dot has the line's width as its diameter, so width 3 gives radius 1.5. An open path
        // gets none at its two ends, which keeps them square; a plain two-point line therefore has
        // no dots.
        cairo_arc(cr, path[i].x, path[i].y, std::max(width, 1) / 2.0, 0, 2 * M_PI);
        cairo_fill(cr);
    }
}

// Runs `draw` with the ink's opaque colour as the source; a translucent ink is applied once
// over the whole drawing, so that overlapping parts are not blended twice.
template <typename Draw>
void With_Ink(cairo_t* cr, const Ink& ink, Edges edges, Draw&& draw) {
    cairo_set_antialias(cr, edges == Edges::CRISP ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_DEFAULT);
    // Curves are flattened to within a hundredth of a pixel, finer than cairo's default.
    cairo_set_tolerance(cr, 0.01);
    const bool translucent = ink.a < 255;
    if (translucent) cairo_push_group(cr);
    cairo_set_source_rgb(cr, ink.r / 255.0, ink.g / 255.0, ink.b / 255.0);
    draw();
    if (translucent) {
        // The finished group becomes the source and is laid down once at the ink's alpha. At alpha
        // 128, parts blended twice would instead show at about 75 percent.
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, ink.a / 255.0);
    }
}

}  // namespace

// Returns the rectangle the line may have touched, not clipped to the surface, or an empty one
// when there is nothing to draw. Points are pixel positions, so both end pixels belong to the
// line.
RectType Draw_Lines(SurfaceType& surface, Ink ink, bool closed, std::span<const SurfacePosition> points,
                    int width, Edges edges) {
    if (points.size() < 2 || width < 1) return {};
    bool all_same = std::all_of(points.begin(), points.end(), [&](auto p) { return p == points[0]; });
    // A line without length has no direction to extend and its butt caps would draw nothing, so it
    // becomes a square. Width 3 at (5, 5) covers 4 to 6 on both axes.
    if (all_same) {
        const RectType dot{points[0].x - width / 2, points[0].y - width / 2, width, width};
        Draw_Filled_Rect(surface, ink, dot);
        return dot;
    }
    std::vector<Point> path;
    path.reserve(points.size());
    for (auto p : points) path.push_back(Centre_Of(p, edges));
    if (!closed) {
        // With smooth edges, a line from x 0 to x 3 has centres 0.5 and 3.5; extending both ends
        // gives 0 to 4, four full pixels.
        path.front() = Extend(path.front(), path[1]);
        // In a two-point path the neighbour is the front point just moved, but it moved along the
        // same line, so the direction is unchanged.
        path.back() = Extend(path.back(), path[path.size() - 2]);
    }
    Paint_Region(surface, Bounds(points, width + 2), [&](cairo_t* cr) {
        With_Ink(cr, ink, edges, [&] { Stroke_Segments(cr, path, closed, width); });
    });
    // A line reaches width / 2 pixels to either side of its centre and half a pixel beyond
    // its ends; smooth edges may tint one pixel more.
    return Bounds(points, width / 2 + 1);
}

RectType Draw_Line(SurfaceType& surface, Ink ink, SurfacePosition from, SurfacePosition to, int width,
                   Edges edges) {
    const SurfacePosition points[] = {from, to};
    return Draw_Lines(surface, ink, false, points, width, edges);
}

// Fewer than three points enclose no area and draw nothing. The path runs through pixel centres,
// so a fill alone covers the boundary pixels just in part.
RectType Draw_Polygon(SurfaceType& surface, Ink ink, std::span<const SurfacePosition> points, Edges edges) {
    if (points.size() < 3) return {};
    std::vector<Point> path;
    path.reserve(points.size());
    for (auto p : points) path.push_back(Centre_Of(p, edges));
    Paint_Region(surface, Bounds(points, 2), [&](cairo_t* cr) {
        With_Ink(cr, ink, edges, [&] {
            cairo_move_to(cr, path[0].x, path[0].y);
            for (std::size_t i = 1; i < path.size(); ++i) cairo_line_to(cr, path[i].x, path[i].y);
            cairo_close_path(cr);
            // Fill and crisp outline overlap, which is harmless for a translucent ink because
            // With_Ink blends the pair as one drawing.
            cairo_fill(cr);
            // Crisp polygons own their boundary pixels, as their outlines do.
            if (edges == Edges::CRISP) Stroke_Segments(cr, path, true, 1);
        });
    });
    return Bounds(points, 1);
}

void Draw_Circle(SurfaceType& surface, Ink ink, SurfacePosition centre, int radius, int width, Edges edges) {
    if (width < 1 || radius < 0) return;
    // Such a ring would have an inner radius below zero. At width equal to radius the inner radius
    // is 0.5, which still leaves the centre pixel open.
    if (width > radius) {
        Draw_Filled_Circle(surface, ink, centre, radius, edges);
        return;
    }
    // Crisp rings cover the pixels whose centres lie between radius + 0.5 - width and
    // radius + 0.5 from the centre; no pixel centre lies on either circle.
    double outer = radius + 0.5;
    Paint_Region(surface, {centre.x - radius - 2, centre.y - radius - 2, 2 * radius + 5, 2 * radius + 5},
                 [&](cairo_t* cr) {
                     With_Ink(cr, ink, edges, [&] {
                         cairo_set_line_width(cr, width);
                         // The stroke spreads half its width to either side of this radius: radius
                         // 5 and width 2 put it at 4.5, covering 3.5 to 5.5. Pixel centres lie at
                         // whole-number squared distances from the centre, while the square of a
                         // half-integer radius ends in .25, so no nudge is needed.
                         cairo_arc(cr, centre.x + 0.5, centre.y + 0.5, outer - width / 2.0, 0, 2 * M_PI);
                         cairo_stroke(cr);
                     });
                 });
}

// The extra half pixel makes radius 0 a single pixel and radius r reach r pixels to each side of
// the centre.
void Draw_Filled_Circle(SurfaceType& surface, Ink ink, SurfacePosition centre, int radius, Edges edges) {
    if (radius < 0) return;
    Paint_Region(surface, {centre.x - radius - 2, centre.y - radius - 2, 2 * radius + 5, 2 * radius + 5},
                 [&](cairo_t* cr) {
                     With_Ink(cr, ink, edges, [&] {
                         cairo_arc(cr, centre.x + 0.5, centre.y + 0.5, radius + 0.5, 0, 2 * M_PI);
                         cairo_fill(cr);
                     });
                 });
}

void Draw_Filled_Rect(SurfaceType& surface, Ink ink, const RectType& rect) {
    if (!surface || rect.width <= 0 || rect.height <= 0 || ink.a <= 0) return;
    // An opaque fill needs no blending, so it skips cairo and the pixel copies that Paint_Region
    // may make.
    if (ink.a >= 255) {
        surface.Fill(Colour4{ink.r, ink.g, ink.b, 255}, rect);
        return;
    }
    // The edges fall on whole coordinates, between pixel centres, so this crisp fill needs no
    // nudge.
    Paint_Region(surface, rect, [&](cairo_t* cr) {
        With_Ink(cr, ink, Edges::CRISP, [&] {
            cairo_rectangle(cr, rect.left, rect.top, rect.width, rect.height);
            cairo_fill(cr);
        });
    });
}

void Draw_Rect(SurfaceType& surface, Ink ink, const RectType& rect, int width) {
    if (width < 1 || rect.width <= 0 || rect.height <= 0) return;
    // From this width on, opposite bands would meet or overlap: a 10 x 6 rectangle with width 3
    // has no interior left.
    if (2 * width >= rect.width || 2 * width >= rect.height) {
        Draw_Filled_Rect(surface, ink, rect);
        return;
    }
    // Four bands that do not overlap, so that a translucent colour is blended once.
    Draw_Filled_Rect(surface, ink, {rect.left, rect.top, rect.width, width});
    Draw_Filled_Rect(surface, ink, {rect.left, rect.bottom() - width, rect.width, width});
    // The side bands leave out the rows already covered by the top and bottom ones: height 10 and
    // width 2 leave 6 rows, starting at top + 2.
    Draw_Filled_Rect(surface, ink, {rect.left, rect.top + width, width, rect.height - 2 * width});
    Draw_Filled_Rect(surface, ink, {rect.right() - width, rect.top + width, width, rect.height - 2 * width});
}

SurfaceType Scale_Smooth(const SurfaceType& source, int width, int height) {
    // The key must become alpha before resampling, because blended pixels would no longer equal
    // the key and its colour would show around the edges.
    SurfaceType src = To_32(source, true);
    SDL_Surface* s = src.sdl();
    SurfaceType out = Like(s, width, height);
    SDL_SetColorKey(out.sdl(), SDL_FALSE, 0);
    if (width <= 0 || height <= 0 || s->w <= 0 || s->h <= 0) return out;
    SDL_Surface* d = out.sdl();
    const bool alpha = s->format->format == SDL_PIXELFORMAT_ARGB8888;
    const cairo_format_t format = alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24;

    // Backing store for the cairo source surface below. It is declared first so that it outlives
    // that surface, which keeps a bare pointer into it.
    std::vector<Uint32> premultiplied;
    unsigned char* src_data = static_cast<unsigned char*>(s->pixels);
    int src_stride = s->pitch;
    Surface_Lock ls(s);
    if (alpha) {
        premultiplied.resize(static_cast<std::size_t>(s->w) * s->h);
        for (int y = 0; y < s->h; ++y) {
            auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
            std::transform(row, row + s->w, premultiplied.begin() + static_cast<std::ptrdiff_t>(y) * s->w,
                           Premultiply);
        }
        src_data = reinterpret_cast<unsigned char*>(premultiplied.data());
        src_stride = s->w * 4;
    }
    CairoSurfacePtr from(cairo_image_surface_create_for_data(src_data, format, s->w, s->h, src_stride));
    Surface_Lock ld(d);
    CairoSurfacePtr to(cairo_image_surface_create_for_data(static_cast<unsigned char*>(d->pixels), format,
                                                           width, height, d->pitch));
    {
        CairoPtr cr(cairo_create(to.get()));
        // Scaling before the source is set stretches the picture over the whole target: 20 pixels
        // to 50 is a factor of 2.5.
        cairo_scale(cr.get(), static_cast<double>(width) / s->w, static_cast<double>(height) / s->h);
        cairo_set_source_surface(cr.get(), from.get(), 0, 0);
        cairo_pattern_t* pattern = cairo_get_source(cr.get());
        cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
        // Repeats the border pixels outward, so that samples near the edge do not mix with
        // transparency and fade.
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
        // Replaces the target's pixels, alpha included, rather than blending over what the new
        // surface holds.
        cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr.get());
    }
    cairo_surface_flush(to.get());
    if (alpha) {
        for (int y = 0; y < height; ++y) {
            auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(d->pixels) + y * d->pitch);
            // Must follow the flush, as it rewrites in place the pixels cairo has just produced.
            std::transform(row, row + width, row, Unpremultiply);
        }
    }
    return out;
}

SurfaceType Scale_Plain(const SurfaceType& source, int width, int height) {
    const int sw = source.width(), sh = source.height();
    return Remap(source, width, height, [&](int x, int y) {
        // Picks the nearest source pixel at or before the scaled position: 2 columns widened to 5
        // read 0, 0, 0, 1, 1. The product is taken in 64 bits so that large sizes cannot overflow,
        // and the last column still stays below sw.
        return SurfacePosition{static_cast<int>(static_cast<long long>(x) * sw / width),
                               static_cast<int>(static_cast<long long>(y) * sh / height)};
    });
}

SurfaceType Rotate(const SurfaceType& source, int quarter_turns) {
    // Brings any count, negative ones included, into 0..3: -1 becomes 3, one turn clockwise.
    const int turns = ((quarter_turns % 4) + 4) % 4;
    const int w = source.width(), h = source.height();
    switch (turns) {
        case 1:  // counter-clockwise: the top row becomes the left column, read upwards
            return Remap(source, h, w, [&](int x, int y) { return SurfacePosition{w - 1 - y, x}; });
        case 2:
            return Remap(source, w, h, [&](int x, int y) { return SurfacePosition{w - 1 - x, h - 1 - y}; });
        case 3:
            // The top-left source pixel ends up in the top-right corner, and the left column
            // becomes the top row, read from the bottom.
            return Remap(source, h, w, [&](int x, int y) { return SurfacePosition{y, h - 1 - x}; });
        default:
            // No turn still goes through Remap, so the result is a new 32-bit surface as in the
            // other cases.
            return Remap(source, w, h, [](int x, int y) { return SurfacePosition{x, y}; });
    }
}

// Setting both flags gives the same picture as Rotate with two quarter turns.
SurfaceType Mirror(const SurfaceType& source, bool left_right, bool top_bottom) {
    const int w = source.width(), h = source.height();
    return Remap(source, w, h, [&](int x, int y) {
        return SurfacePosition{left_right ? w - 1 - x : x, top_bottom ? h - 1 - y : y};
    });
}

std::optional<Colour4> Get_Pixel(const SurfaceType& surface, SurfacePosition at) {
    SDL_Surface* s = surface.sdl();
    // Tested against the whole surface, not the clip rectangle, so pixels outside the clip can be
    // read though Set_Pixel will not write them.
    if (!s || at.x < 0 || at.y < 0 || at.x >= s->w || at.y >= s->h) return std::nullopt;
    Surface_Lock lock(s);
    Uint8 r, g, b, a;
    SDL_GetRGBA(Read_Raw(s, at.x, at.y), s->format, &r, &g, &b, &a);
    return Colour4{r, g, b, a};
}

// Stores the ink as it is, alpha included, without blending it over the old pixel.
void Set_Pixel(SurfaceType& surface, SurfacePosition at, Ink ink) {
    SDL_Surface* s = surface.sdl();
    if (!s || !Clip_Of(s).Contains(at)) return;
    Surface_Lock lock(s);
    Write_Raw(s, at.x, at.y, surface.Map(Colour4{ink.r, ink.g, ink.b, ink.a}));
}

// Returns nothing on success and a message for the user on failure.
std::optional<std::string> Save_PNG(const SurfaceType& surface, const std::filesystem::path& path) {
    if (!surface) return "There is no picture to save";
    if (IMG_SavePNG(surface.sdl(), path.c_str()) != 0) {
        return "Unable to save " + path.string() + ": " + IMG_GetError();
    }
    return std::nullopt;
}

}  // namespace tolvane
