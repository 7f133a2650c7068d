// Drawing, noise and randomness helpers that the asset generator's pictures are made with.
#include "assets/canvas.h"

#include <SDL.h>
#include <SDL_image.h>
#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

namespace tolvane::assets {

namespace {
// Supplies seeded random numbers, tiling gradient noise, a pixel picture on a cairo surface,
// cached fonts and drawing routines for metal-look parts. Noise draws its gradients from the
// random generator once, at construction, and afterwards only reads them. Drawing goes through a
// cairo context taken from a picture, while direct pixel access goes around cairo and so has to be
// bracketed by its flush and dirty calls. The drawing routines leave changed state, such as the
// source colour, in the caller's context unless they save and restore it. Loaded fonts sit in one
// store shared by the whole program, and finished pictures leave through the PNG and JPEG writers,
// which throw on failure.
constexpr double PI = 3.14159265358979323846;
}

// t is not clamped, so values outside 0..1 extrapolate beyond the two colours. Alpha is blended
// like the other components.
Rgba Mix(const Rgba& x, const Rgba& y, double t) {
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

Rgba Scale(const Rgba& c, double k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

// Both comparisons are false for a NaN, so a NaN comes back unchanged.
double Clamp01(double v) { return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v); }

double Smoothstep(double e0, double e1, double x) {
    double t = Clamp01((x - e0) / (e1 - e0));
    return t * t * (3.0 - 2.0 * t);
}

double Luminance(const Rgba& c) { return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b; }

// The state moves on by an odd constant with unsigned wraparound, so it passes through all 2^64
// values before repeating; the shifts and multiplications only scramble the copy returned. The
// other methods draw from here, so adding, removing or reordering a call changes what later calls
// with the same seed return.
std::uint64_t Rng::Next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// Keeps the top 53 bits, as many as a double holds exactly, and divides by 2^53. The largest
// result is 1 - 2^-53, so 1.0 is not reached.
double Rng::Uniform() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }

double Rng::Uniform(double lo, double hi) { return lo + (hi - lo) * Uniform(); }

// hi must not be below lo, and hi - lo + 1 must fit in an int: a span of zero would be a division
// by zero. Int(3, 5) takes the remainder by 3, which is 0..2, and adds 3. One draw is used per
// call.
int Rng::Int(int lo, int hi) {
    return lo + static_cast<int>(Next() % static_cast<std::uint64_t>(hi - lo + 1));
}

// The Box-Muller transform, using only its cosine half, so each call costs two draws. They are
// taken in separate statements to fix which one becomes the radius and which the angle.
double Rng::Normal() {
    double u1 = Uniform();
    double u2 = Uniform();
    // Uniform can return exactly 0, whose logarithm is minus infinity. The floor limits the result
    // to about 37 in size.
    if (u1 < 1e-300) u1 = 1e-300;
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * PI * u2);
}

// Each octave doubles the lattice of the one before: base_period 4 with 3 octaves gives 4, 8 and
// 16 cells a side. base_period must be positive and octaves at least 1, because At divides by
// norm. The layers are filled in turn from one generator, so asking for more octaves leaves the
// coarser ones as they were.
Fractal_Noise::Fractal_Noise(std::uint64_t seed, int base_period, int octaves, double persistence_)
    : persistence(persistence_), norm(0.0) {
    Rng rng(seed);
    double amp = 1.0;
    for (int o = 0; o < octaves; ++o) {
        Layer layer;
        layer.period = base_period << o;
        std::size_t n = static_cast<std::size_t>(layer.period) * static_cast<std::size_t>(layer.period);
        layer.gx.resize(n);
        layer.gy.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            // A random angle rather than two random components makes every gradient a unit vector,
            // which the scaling in Layer_At relies on.
            double angle = rng.Uniform() * 2.0 * PI;
            layer.gx[i] = std::cos(angle);
            layer.gy[i] = std::sin(angle);
        }
        layers.push_back(std::move(layer));
        // Sums the weights that At will use, so for persistence 0.5 and 3 octaves norm is 1 + 0.5
        // + 0.25 = 1.75.
        norm += amp;
        amp *= persistence;
    }
}

double Fractal_Noise::Layer_At(const Layer& layer, double x, double y) const {
    int p = layer.period;
    // floor rather than a cast, so that negative coordinates also get a fraction in 0..1.
    double fx = std::floor(x), fy = std::floor(y);
    int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
    double tx = x - fx, ty = y - fy;
    // The remainder of a negative number is negative in C++, hence the second step: for p = 4, -1
    // becomes 3. Lattice point p maps to 0, which is what makes opposite edges join.
    auto wrap = [p](int v) { return ((v % p) + p) % p; };
    auto dot = [&](int ix, int iy, double dx, double dy) {
        std::size_t i = static_cast<std::size_t>(wrap(iy)) * static_cast<std::size_t>(p) +
                        static_cast<std::size_t>(wrap(ix));
        return layer.gx[i] * dx + layer.gy[i] * dy;
    };
    // This curve has zero first and second derivatives at 0 and 1, so no creases show along the
    // cell borders.
    auto fade = [](double t) { return t * t * t * (t * (t * 6.0 - 15.0) + 10.0); };
    double n00 = dot(x0, y0, tx, ty), n10 = dot(x0 + 1, y0, tx - 1.0, ty);
    double n01 = dot(x0, y0 + 1, tx, ty - 1.0), n11 = dot(x0 + 1, y0 + 1, tx - 1.0, ty - 1.0);
    double u = fade(tx), v = fade(ty);
    double a = n00 + (n10 - n00) * u;
    double b = n01 + (n11 - n01) * u;
    // With unit gradients the blend peaks at the square root of 0.5, about 0.707, in the middle of
    // a cell; multiplying by the square root of 2 brings that to 1.
    return (a + (b - a) * v) * 1.41421356;
}

// Multiplying by the layer's whole-number period makes u and u + 1 land on the same lattice point
// in each octave. The amplitudes must follow the constructor's sequence, or norm no longer fits
// the sum.
double Fractal_Noise::At(double u, double v) const {
    double sum = 0.0, amp = 1.0;
    for (const auto& layer : layers) {
        sum += amp * Layer_At(layer, u * layer.period, v * layer.period);
        amp *= persistence;
    }
    return sum / norm;
}

Picture::Picture(int width_, int height_)
    : width(width_),
      height(height_),
      surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width_, height_)) {
    // cairo reports a failed creation through an error surface, not a null pointer, so the status
    // has to be asked for.
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("cannot make a picture of " + std::to_string(width_) + "x" +
                                 std::to_string(height_));
}

// The caller owns the context, which starts with cairo's default state and holds its own reference
// to the surface.
Context_Ptr Picture::Context() const { return Context_Ptr(cairo_create(surface.get())); }

// x and y must lie inside the picture; they are not checked. cairo stores colour multiplied by
// alpha, so it is divided out again here. A fully transparent pixel has no colour to recover and
// comes back as all zeros, which also avoids dividing by zero.
Rgba Picture::Get(int x, int y) const {
    const unsigned char* data = cairo_image_surface_get_data(surface.get());
    int stride = cairo_image_surface_get_stride(surface.get());
    std::uint32_t px = *reinterpret_cast<const std::uint32_t*>(data + y * stride + x * 4);
    double a = ((px >> 24) & 255) / 255.0;
    if (a <= 0.0) return {0.0, 0.0, 0.0, 0.0};
    return {((px >> 16) & 255) / 255.0 / a, ((px >> 8) & 255) / 255.0 / a, (px & 255) / 255.0 / a, a};
}

// Multiplies the colour by alpha before rounding: red 1.0 at alpha 0.5 stores 128 in both the
// alpha and the red byte. Coordinates are unchecked, as in Get.
void Picture::Set(int x, int y, const Rgba& c) {
    unsigned char* data = cairo_image_surface_get_data(surface.get());
    int stride = cairo_image_surface_get_stride(surface.get());
    double a = Clamp01(c.a);
    auto q = [](double v) { return static_cast<std::uint32_t>(std::lround(Clamp01(v) * 255.0)); };
    std::uint32_t px = (q(a) << 24) | (q(c.r * a) << 16) | (q(c.g * a) << 8) | q(c.b * a);
    *reinterpret_cast<std::uint32_t*>(data + y * stride + x * 4) = px;
}

void Picture::Flush() const { cairo_surface_flush(surface.get()); }

void Picture::Dirty() const { cairo_surface_mark_dirty(surface.get()); }

// The nearest-pixel way copies stored pixels whole, so no colour appears that was not in the
// source; Substitute_Red depends on this to find lamp pixels after scaling.
Picture Picture::Scaled(int new_width, int new_height, bool smooth) const {
    Picture out(new_width, new_height);
    if (!smooth) {
        Flush();
        const unsigned char* src = cairo_image_surface_get_data(surface.get());
        int sstride = cairo_image_surface_get_stride(surface.get());
        unsigned char* dst = cairo_image_surface_get_data(out.surface.get());
        int dstride = cairo_image_surface_get_stride(out.surface.get());
        for (int y = 0; y < new_height; ++y) {
            // Integer division rounds down, so the index stays below height: from 32 rows to 15,
            // row 14 reads 14 * 32 / 15 = 29.
            int sy = y * height / new_height;
            for (int x = 0; x < new_width; ++x) {
                int sx = x * width / new_width;
                std::copy_n(src + sy * sstride + sx * 4, 4, dst + y * dstride + x * 4);
            }
        }
        out.Dirty();
        return out;
    }
    auto cr = out.Context();
    cairo_scale(cr.get(), static_cast<double>(new_width) / width, static_cast<double>(new_height) / height);
    cairo_set_source_surface(cr.get(), surface.get(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr.get()), CAIRO_FILTER_GOOD);
    // Without padding, samples past the border would be transparent and the edges of the result
    // would fade.
    cairo_pattern_set_extend(cairo_get_source(cr.get()), CAIRO_EXTEND_PAD);
    cairo_paint(cr.get());
    return out;
}

namespace {

struct Ft_Library_Deleter {
    void operator()(FT_Library lib) const { FT_Done_FreeType(lib); }
};
struct Ft_Face_Deleter {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};
struct Cairo_Face_Deleter {
    void operator()(cairo_font_face_t* f) const { cairo_font_face_destroy(f); }
};

// Members are destroyed in reverse order: cairo faces, then FreeType faces, then the library.
struct Font_Store {
    std::string dir = "/usr/share/fonts/truetype/dejavu";
    // FT_Library and FT_Face are themselves pointer types, so the pointer is stripped for
    // unique_ptr.
    std::unique_ptr<std::remove_pointer_t<FT_Library>, Ft_Library_Deleter> library;
    std::array<std::unique_ptr<std::remove_pointer_t<FT_Face>, Ft_Face_Deleter>, 4> ft_faces;
    std::array<std::unique_ptr<cairo_font_face_t, Cairo_Face_Deleter>, 4> faces;
};

Font_Store& Fonts() {
    static Font_Store store;
    return store;
}

}  // namespace

// Affects only faces not loaded yet; those already in the store stay as they are.
void Set_Font_Directory(const std::string& dir) { Fonts().dir = dir; }

// Loads each face on first use and returns the stored one afterwards. The store keeps ownership,
// so callers must not destroy the result. A failed load throws and leaves the slot empty, so a
// later call tries again.
cairo_font_face_t* Font_Face(Face face) {
    // The order must match the enumerators of Face, whose value is the index: SANS is 3 and picks
    // the last name.
    static constexpr std::array<const char*, 4> FILES = {"DejaVuSerif-Bold.ttf", "DejaVuSans-Bold.ttf",
                                                         "DejaVuSansCondensed-Bold.ttf", "DejaVuSans.ttf"};
    auto& store = Fonts();
    auto i = static_cast<std::size_t>(face);
    if (store.faces[i]) return store.faces[i].get();
    if (!store.library) {
        FT_Library lib = nullptr;
        if (FT_Init_FreeType(&lib) != 0) throw std::runtime_error("cannot start FreeType");
        store.library.reset(lib);
    }
    std::string path = store.dir + "/" + FILES[i];
    FT_Face ft = nullptr;
    if (FT_New_Face(store.library.get(), path.c_str(), 0, &ft) != 0)
        throw std::runtime_error("cannot open font " + path);
    // The cairo face uses the FreeType face without owning it, so the store has to keep both.
    store.ft_faces[i].reset(ft);
    store.faces[i].reset(cairo_ft_font_face_create_for_ft_face(ft, 0));
    return store.faces[i].get();
}

void Set_Source(cairo_t* cr, const Rgba& c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

void Rounded_Rect(cairo_t* cr, double x, double y, double w, double h, double r) {
    // Starts a separate outline; otherwise the first arc would be joined by a line to wherever the
    // path last ended. The arcs join each other by straight lines, which form the sides. The path
    // is left for the caller to fill or stroke.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, PI / 2, PI);
    cairo_arc(cr, x + r, y + r, r, PI, 3 * PI / 2);
    cairo_close_path(cr);
}

void Draw_Rivet(cairo_t* cr, double x, double y, double r, const Rgba& base) {
    // Shadow to the lower right, then the head with a highlight up and to the left.
    cairo_arc(cr, x + r * 0.35, y + r * 0.35, r * 1.05, 0, 2 * PI);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.45);
    cairo_fill(cr);
    // The small bright circle lies wholly inside the head, reaching about 0.67 r from its centre,
    // so the gradient covers the whole disc.
    Pattern_Ptr head(cairo_pattern_create_radial(x - r * 0.4, y - r * 0.4, r * 0.1, x, y, r));
    Rgba hi = Mix(base, {1, 1, 0.92, 1}, 0.6);
    Rgba lo = Scale(base, 0.45);
    cairo_pattern_add_color_stop_rgb(head.get(), 0.0, hi.r, hi.g, hi.b);
    cairo_pattern_add_color_stop_rgb(head.get(), 0.55, base.r, base.g, base.b);
    cairo_pattern_add_color_stop_rgb(head.get(), 1.0, lo.r, lo.g, lo.b);
    cairo_arc(cr, x, y, r, 0, 2 * PI);
    cairo_set_source(cr, head.get());
    cairo_fill(cr);
}

void Draw_Lamp(cairo_t* cr, double x, double y, double core_radius) {
    cairo_arc(cr, x, y, core_radius + 1.4, 0, 2 * PI);
    cairo_set_source_rgb(cr, 0.08, 0.05, 0.04);
    cairo_fill(cr);
    // The core is drawn without antialiasing so that every pixel of it is exactly (255, 0, 0).
    cairo_antialias_t old = cairo_get_antialias(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_arc(cr, x, y, core_radius, 0, 2 * PI);
    cairo_set_source_rgb(cr, 1.0, 0.0, 0.0);
    cairo_fill(cr);
    // Puts back the caller's setting, so later shapes keep their smooth edges.
    cairo_set_antialias(cr, old);
}

void Draw_Cog(cairo_t* cr, double x, double y, double r, int teeth, double angle, const Rgba& base) {
    double inner = r * 0.78;
    cairo_new_path(cr);
    // Each tooth uses 0.66 of its step and the rest is the gap to the next. With 12 teeth a step
    // is 30 degrees: the flank rises to 5.4, the tip runs to 14.4 and the tooth is back at the
    // inner radius at 19.8.
    for (int i = 0; i < teeth; ++i) {
        double a0 = angle + 2 * PI * i / teeth;
        double step = 2 * PI / teeth;
        cairo_line_to(cr, x + inner * std::cos(a0), y + inner * std::sin(a0));
        cairo_line_to(cr, x + r * std::cos(a0 + step * 0.18), y + r * std::sin(a0 + step * 0.18));
        cairo_line_to(cr, x + r * std::cos(a0 + step * 0.48), y + r * std::sin(a0 + step * 0.48));
        cairo_line_to(cr, x + inner * std::cos(a0 + step * 0.66), y + inner * std::sin(a0 + step * 0.66));
    }
    cairo_close_path(cr);
    cairo_new_sub_path(cr);
    cairo_arc_negative(cr, x, y, r * 0.28, 2 * PI, 0);
    // Under the even-odd rule the inner circle is cut out of the wheel whichever way it is wound.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    Pattern_Ptr shade(cairo_pattern_create_linear(x - r, y - r, x + r, y + r));
    Rgba hi = Mix(base, {1, 0.95, 0.8, 1}, 0.5), lo = Scale(base, 0.45);
    cairo_pattern_add_color_stop_rgb(shade.get(), 0, hi.r, hi.g, hi.b);
    cairo_pattern_add_color_stop_rgb(shade.get(), 0.5, base.r, base.g, base.b);
    cairo_pattern_add_color_stop_rgb(shade.get(), 1, lo.r, lo.g, lo.b);
    cairo_set_source(cr, shade.get());
    // Keeps the path, so that the stroke below outlines both the teeth and the hole.
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, std::max(0.8, r * 0.08));
    cairo_set_source_rgba(cr, 0.12, 0.07, 0.02, 0.9);
    cairo_stroke(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_arc(cr, x, y, r * 0.55, 0, 2 * PI);
    cairo_set_line_width(cr, std::max(0.6, r * 0.06));
    cairo_set_source_rgba(cr, 0.2, 0.12, 0.03, 0.6);
    cairo_stroke(cr);
}

// The close stops at 0.52 and 0.56 make a sharp step from dark to lighter, like a reflected
// horizon: from y 10 to 110 it falls between 62 and 66.
Pattern_Ptr Brass_Gradient(double y0, double y1) {
    Pattern_Ptr p(cairo_pattern_create_linear(0, y0, 0, y1));
    cairo_pattern_add_color_stop_rgb(p.get(), 0.00, 1.00, 0.93, 0.66);
    cairo_pattern_add_color_stop_rgb(p.get(), 0.30, 0.90, 0.70, 0.30);
    cairo_pattern_add_color_stop_rgb(p.get(), 0.52, 0.62, 0.42, 0.13);
    cairo_pattern_add_color_stop_rgb(p.get(), 0.56, 0.78, 0.57, 0.22);
    cairo_pattern_add_color_stop_rgb(p.get(), 1.00, 0.45, 0.29, 0.08);
    return p;
}

void Brass_Text(cairo_t* cr, const std::string& text, Face face, double size, double x, double y, bool centre,
                double outline) {
    cairo_save(cr);
    cairo_set_font_face(cr, Font_Face(face));
    cairo_set_font_size(cr, size);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, text.c_str(), &ext);
    if (centre) {
        // Centres the inked box, not the advance. For a width of 100, a bearing of 2 and x = 200
        // the text starts at 148 and its ink covers 150 to 250.
        x = x - ext.width / 2 - ext.x_bearing;
        y = y - ext.height / 2 - ext.y_bearing;
    }
    double top = y + ext.y_bearing, bottom = y + ext.y_bearing + ext.height;
    // Soft shadow: a few offset copies at low alpha.
    for (int i = 1; i <= 4; ++i) {
        cairo_new_path(cr);
        cairo_move_to(cr, x + outline * 0.6 * i, y + outline * 0.6 * i);
        cairo_text_path(cr, text.c_str());
        cairo_set_source_rgba(cr, 0, 0, 0, 0.22);
        cairo_fill(cr);
    }
    cairo_new_path(cr);
    cairo_move_to(cr, x, y);
    cairo_text_path(cr, text.c_str());
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // The stroke straddles the glyph edge and the brass fill then covers its inner half, so twice
    // the width leaves an outline of the requested thickness.
    cairo_set_line_width(cr, outline * 2.0);
    cairo_set_source_rgb(cr, 0.16, 0.09, 0.03);
    cairo_stroke_preserve(cr);
    auto brass = Brass_Gradient(top, bottom);
    cairo_set_source(cr, brass.get());
    cairo_fill(cr);
    // A thin light edge along the top left of each glyph.
    cairo_new_path(cr);
    cairo_move_to(cr, x, y);
    cairo_text_path(cr, text.c_str());
    // Limits the next stroke to the inside of the letters. Clipping uses up the path, so it is
    // built again, and only the final restore lifts the clip.
    cairo_clip(cr);
    cairo_new_path(cr);
    cairo_move_to(cr, x + outline * 0.5, y + outline * 0.5);
    cairo_text_path(cr, text.c_str());
    cairo_set_line_width(cr, outline * 0.9);
    cairo_set_source_rgba(cr, 0.25, 0.13, 0.02, 0.55);
    cairo_stroke(cr);
    cairo_restore(cr);
}

void Save_Png(const Picture& picture, const std::string& path) {
    picture.Flush();
    if (cairo_surface_write_to_png(picture.Surface(), path.c_str()) != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("cannot write " + path);
}

// Copies the pixels into a 24-bit SDL surface, which has no alpha, and hands that to SDL_image.
// The surface is freed by its owner even when writing throws.
void Save_Jpeg(const Picture& picture, const std::string& path, int quality) {
    picture.Flush();
    struct Sdl_Surface_Deleter {
        void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
    };
    std::unique_ptr<SDL_Surface, Sdl_Surface_Deleter> rgb(
        SDL_CreateRGBSurfaceWithFormat(0, picture.Width(), picture.Height(), 24, SDL_PIXELFORMAT_RGB24));
    if (!rgb) throw std::runtime_error(std::string("cannot make a surface: ") + SDL_GetError());
    auto* dst = static_cast<unsigned char*>(rgb->pixels);
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x) {
            // JPEG pictures are opaque: whatever is transparent is written over black.
            Rgba c = picture.Get(x, y);
            // Rows are stepped by pitch, since SDL may pad them beyond width * 3 bytes.
            unsigned char* p = dst + y * rgb->pitch + x * 3;
            p[0] = static_cast<unsigned char>(std::lround(Clamp01(c.r * c.a) * 255.0));
            p[1] = static_cast<unsigned char>(std::lround(Clamp01(c.g * c.a) * 255.0));
            p[2] = static_cast<unsigned char>(std::lround(Clamp01(c.b * c.a) * 255.0));
        }
    if (IMG_SaveJPG(rgb.get(), path.c_str(), quality) != 0)
        throw std::runtime_error("cannot write " + path + ": " + IMG_GetError());
}

}  // namespace tolvane::assets
