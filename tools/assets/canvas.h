// Drawing, noise and randomness helpers that the asset generator's pictures are made with.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tolvane::assets {

struct Cairo_Surface_Deleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct Cairo_Context_Deleter {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};
struct Cairo_Pattern_Deleter {
    void operator()(cairo_pattern_t* p) const { cairo_pattern_destroy(p); }
};
using Surface_Ptr = std::unique_ptr<cairo_surface_t, Cairo_Surface_Deleter>;
using Context_Ptr = std::unique_ptr<cairo_t, Cairo_Context_Deleter>;
using Pattern_Ptr = std::unique_ptr<cairo_pattern_t, Cairo_Pattern_Deleter>;

// A colour with components from 0.0 to 1.0 and straight (not premultiplied) alpha.
struct Rgba {
    double r = 0.0, g = 0.0, b = 0.0, a = 1.0;
};

Rgba Mix(const Rgba& x, const Rgba& y, double t);
Rgba Scale(const Rgba& c, double k);  // multiplies the colour, keeps alpha
double Clamp01(double v);
double Smoothstep(double e0, double e1, double x);
double Luminance(const Rgba& c);

// A small deterministic generator (splitmix64): the same seed always gives the same pictures
// and sounds, on every machine.
class Rng {
  public:
    explicit Rng(std::uint64_t seed) : state(seed) {}
    std::uint64_t Next();
    double Uniform();                      // [0, 1)
    double Uniform(double lo, double hi);  // [lo, hi)
    int Int(int lo, int hi);               // lo..hi inclusive
    double Normal();                       // mean 0, deviation 1

  private:
    std::uint64_t state;
};

// Gradient noise that repeats over the unit square, summed over octaves; At gives roughly -1..1.
class Fractal_Noise {
  public:
    Fractal_Noise(std::uint64_t seed, int base_period, int octaves, double persistence = 0.5);
    double At(double u, double v) const;

  private:
    struct Layer {
        int period;
        std::vector<double> gx, gy;
    };
    double Layer_At(const Layer& layer, double x, double y) const;
    std::vector<Layer> layers;
    double persistence;
    double norm;
};

// A picture in the making: an ARGB32 cairo image surface, transparent at first.
class Picture {
  public:
    Picture(int width, int height);
    int Width() const { return width; }
    int Height() const { return height; }
    cairo_surface_t* Surface() const { return surface.get(); }
    Context_Ptr Context() const;

    // Straight-alpha pixel access; call Flush before a run of Get and Dirty after one of Set.
    Rgba Get(int x, int y) const;
    void Set(int x, int y, const Rgba& c);
    void Flush() const;
    void Dirty() const;

    // A copy scaled to the given size, by nearest-pixel sampling or smoothly.
    Picture Scaled(int new_width, int new_height, bool smooth) const;

  private:
    int width, height;
    Surface_Ptr surface;
};

// Cairo font faces for the DejaVu files that the lettering is set in. They live until the
// program ends.
enum class Face { SERIF_BOLD, SANS_BOLD, SANS_CONDENSED_BOLD, SANS };
void Set_Font_Directory(const std::string& dir);
cairo_font_face_t* Font_Face(Face face);

void Set_Source(cairo_t* cr, const Rgba& c);
void Rounded_Rect(cairo_t* cr, double x, double y, double w, double h, double r);
// A domed rivet or bolt head lit from the upper left.
void Draw_Rivet(cairo_t* cr, double x, double y, double r, const Rgba& base);
// A lamp whose core is pure red (the game makes such pixels pulse), in a dark socket.
void Draw_Lamp(cairo_t* cr, double x, double y, double core_radius);
// A cog wheel of the given outer radius with its teeth, in brass shades of base, with a hole.
void Draw_Cog(cairo_t* cr, double x, double y, double r, int teeth, double angle, const Rgba& base);
// A vertical brass gradient between y0 and y1, for lettering and trims.
Pattern_Ptr Brass_Gradient(double y0, double y1);
// Lettering in brass with a dark outline, a highlight and a drop shadow; (x, y) is the baseline
// start, or its centre when centre is set.
void Brass_Text(cairo_t* cr, const std::string& text, Face face, double size, double x, double y, bool centre,
                double outline);

void Save_Png(const Picture& picture, const std::string& path);
void Save_Jpeg(const Picture& picture, const std::string& path, int quality);

}  // namespace tolvane::assets
