// The pictures seen on the map: the planet backdrop, the building sprites, wells and storm colours.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "assets/images.h"

namespace tolvane::assets {

namespace {

constexpr double PI = 3.14159265358979323846;

// Centre and radius in backdrop pixels.
struct Crater {
    double x, y, r;
};

// A crater's contribution to the height at distance d (in radii) from its centre: a bowl, a
// raised rim and a little ejecta that fades out beyond it.
double Crater_Height(double d, double r) {
    // Depth and rim grow with the radius, so large and small craters have the same shape. A radius
    // of 50 gives a bowl 13 deep and a rim 6 high, in the units of the terrain's height.
    double depth = r * 0.26, rim = r * 0.12;
    double h = 0.0;
    // The bowl meets the rim with zero slope, so that no hard line shows where they join.
    if (d < 1.0) h -= depth * (1.0 - d * d) * (1.0 - d * d);
    // A narrow ridge centred on d = 1, where it has its full height; at d = 0.8 about a fifth of
    // it is left.
    h += rim * std::exp(-((d - 1.0) * (d - 1.0)) / (0.025));
    // The ejecta falls off exponentially, and the Smoothstep holds it at zero up to the rim, so it
    // adds nothing inside the bowl.
    h += rim * 0.35 * std::exp(-(d - 1.0) * 2.5) * Smoothstep(1.0, 1.35, d);
    // Fade the whole profile out before the edge of the area it is applied to.
    return h * (1.0 - Smoothstep(1.9, 2.55, d));
}

// Paints a square sprite's soft ground shadow.
void Ground_Shadow(cairo_t* cr, double cx, double cy, double rx, double ry, double alpha) {
    // A unit circle and its gradient are stretched together into an ellipse. The fill happens
    // before the restore, which keeps the scaling away from whatever the caller draws next.
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    Pattern_Ptr p(cairo_pattern_create_radial(0, 0, 0, 0, 0, 1));
    cairo_pattern_add_color_stop_rgba(p.get(), 0, 0, 0, 0, alpha);
    cairo_pattern_add_color_stop_rgba(p.get(), 1, 0, 0, 0, 0);
    cairo_arc(cr, 0, 0, 1, 0, 2 * PI);
    cairo_set_source(cr, p.get());
    cairo_fill(cr);
    cairo_restore(cr);
}

// Timber scaffolding: four posts joined by beams and cross braces around (x, y, w, h).
void Scaffold(cairo_t* cr, double x, double y, double w, double h) {
    const Rgba wood{0.70, 0.55, 0.33, 1}, dark{0.18, 0.11, 0.05, 1};
    // Dark stroke first, then wood over it, leaving 0.7 pixels of outline on either side. Square
    // caps run past the ends by half the line's width, which closes the corners where beams meet.
    auto beam = [&](double x0, double y0, double x1, double y1, double width) {
        cairo_move_to(cr, x0, y0);
        cairo_line_to(cr, x1, y1);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
        cairo_set_line_width(cr, width + 1.4);
        Set_Source(cr, dark);
        cairo_stroke_preserve(cr);
        cairo_set_line_width(cr, width);
        Set_Source(cr, wood);
        cairo_stroke(cr);
    };
    // Later beams cover earlier ones: the braces lie at the back, the level beams over them and
    // the upright posts in front.
    beam(x, y + h, x + w, y, 1.3);
    beam(x, y, x + w, y + h, 1.3);
    beam(x, y, x + w, y, 2.0);
    beam(x, y + h, x + w, y + h, 2.0);
    beam(x, y + h * 0.5, x + w, y + h * 0.5, 1.4);
    beam(x, y, x, y + h, 2.4);
    beam(x + w, y, x + w, y + h, 2.4);
}

}  // namespace

Picture Make_Backdrop() {
    const int N = 1024;
    Picture pic(N, N);
    Fractal_Noise terrain(0x7017A11E, 3, 8, 0.52);
    Fractal_Noise tint(0x5EEDD057, 2, 4, 0.5);
    Fractal_Noise streak(0xD057D1F7, 4, 5, 0.55);
    // Craters, surface grain and pebbles all draw from this one generator in turn. Changing the
    // number of craters therefore also changes the grain and moves the pebbles.
    Rng rng(0xBAC4D20B);

    std::vector<Crater> craters;
    for (int i = 0; i < 70; ++i) {
        double u = rng.Uniform();
        // The power makes small craters common and large ones rare: u = 0.5 gives a radius of
        // about 12, while only values near 1 approach the upper limit of 85.
        double r = 5.0 + 80.0 * std::pow(u, 3.5);
        craters.push_back({rng.Uniform(0, N), rng.Uniform(0, N), r});
    }

    // The whole height field is finished before the shading starts, because a pixel's light
    // depends on its neighbours' heights.
    std::vector<double> height(static_cast<std::size_t>(N) * N);
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) {
            double u = static_cast<double>(x) / N, v = static_cast<double>(y) / N;
            height[static_cast<std::size_t>(y) * N + x] = terrain.At(u, v) * 55.0;
        }
    for (const Crater& c : craters) {
        // Crater_Height has faded to zero by 2.55 radii, so a box of 2.6 radii misses nothing; the
        // extra 2 makes up for the casts that drop fractions. The loops are clamped to the
        // picture, so a crater near the border is cut off there. Contributions are added, which
        // lets craters overlap.
        int reach = static_cast<int>(c.r * 2.6) + 2;
        for (int y = std::max(0, static_cast<int>(c.y) - reach);
             y < std::min(N, static_cast<int>(c.y) + reach); ++y)
            for (int x = std::max(0, static_cast<int>(c.x) - reach);
                 x < std::min(N, static_cast<int>(c.x) + reach); ++x) {
                double d = std::hypot(x - c.x, y - c.y) / c.r;
                if (d < 2.6) height[static_cast<std::size_t>(y) * N + x] += Crater_Height(d, c.r);
            }
    }

    // Light from the upper left, low enough to model the craters, softened so that the map stays
    // calm under pipes and sprites.
    const double lx = -0.55, ly = -0.55, lz = 0.63;
    const Rgba rock_dark{0.25, 0.205, 0.185, 1}, rock_light{0.37, 0.30, 0.255, 1};
    const Rgba dust{0.43, 0.31, 0.22, 1}, basalt{0.20, 0.19, 0.20, 1};
    pic.Flush();
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) {
            auto H = [&](int xx, int yy) {
                // Beyond the border the nearest edge pixel's height is used, so the slope at
                // column 0 comes from columns 0 and 1.
                xx = std::clamp(xx, 0, N - 1);
                yy = std::clamp(yy, 0, N - 1);
                return height[static_cast<std::size_t>(yy) * N + xx];
            };
            // The slope is the height difference between the two neighbours divided by their
            // distance of 2 pixels. The surface normal then is (-dx, -dy, 1), scaled to length 1
            // through len.
            double dx = (H(x + 1, y) - H(x - 1, y)) * 0.5;
            double dy = (H(x, y + 1) - H(x, y - 1)) * 0.5;
            double nx = -dx, ny = -dy, nz = 1.0;
            double len = std::sqrt(nx * nx + ny * ny + nz * nz);
            // The light vector has a length of almost exactly 1, so it is not normalised. Slopes
            // turned away from the light would give negative values and are held at 0.
            double lambert = std::max(0.0, (nx * lx + ny * ly + nz * lz) / len);
            double u = static_cast<double>(x) / N, v = static_cast<double>(y) / N;
            double t = tint.At(u, v);
            // Adding a share of v slants the streaks: from top to bottom they shift by 0.15 of the
            // picture, about 154 pixels.
            double s = streak.At(u * 1.0 + v * 0.15, v);
            Rgba albedo = Mix(rock_dark, rock_light, Clamp01(0.5 + t * 1.2));
            albedo = Mix(albedo, dust, Smoothstep(0.05, 0.45, s) * 0.55);
            // Basalt appears where t is below -0.15, so it deepens the areas that the first mix
            // has already made dark.
            albedo = Mix(albedo, basalt, Smoothstep(0.15, 0.5, -t) * 0.6);
            double grain = (rng.Uniform() - 0.5) * 0.05;
            // Level ground has lambert equal to lz and so gets 0.62 plus grain, whatever the
            // light's angle. A slope facing the light reaches about 0.82 and one turned fully away
            // drops to about 0.27, which keeps the contrast moderate.
            double light = 0.62 + 0.55 * (lambert - lz) + grain;
            pic.Set(x, y, Scale(albedo, light));
        }
    pic.Dirty();

    // Scattered pebbles and small boulders with a lit side and a shadow.
    auto cr = pic.Context();
    for (int i = 0; i < 900; ++i) {
        double x = rng.Uniform(0, N), y = rng.Uniform(0, N);
        // Radii run from 0.6 to 2.4, and the cube favours small ones: a draw of 0.5 gives 0.825.
        double r = 0.6 + 1.8 * std::pow(rng.Uniform(), 3.0);
        // The shadow is shifted to the lower right, away from the light used for the terrain, and
        // drawn first so that the stone covers part of it.
        cairo_arc(cr.get(), x + r * 0.6, y + r * 0.6, r, 0, 2 * PI);
        cairo_set_source_rgba(cr.get(), 0.05, 0.04, 0.04, 0.35);
        cairo_fill(cr.get());
        cairo_arc(cr.get(), x, y, r, 0, 2 * PI);
        double l = rng.Uniform(0.33, 0.48);
        cairo_set_source_rgba(cr.get(), l, l * 0.84, l * 0.72, 0.55);
        cairo_fill(cr.get());
    }
    return pic;
}

// The unfinished sprite is drawn in its own branch and returned early, so the two states share the
// size and centre but no drawing steps.
Picture Make_Node(bool finished) {
    const double S = SPRITE_SQUARE, c = S / 2;
    Picture pic(SPRITE_SQUARE, SPRITE_SQUARE);
    auto ctx = pic.Context();
    cairo_t* cr = ctx.get();
    if (!finished) {
        Ground_Shadow(cr, c + 1, c + 2, 13, 12, 0.30);
        // The planned valve body, marked out, inside its scaffold.
        cairo_arc(cr, c, c + 1, 8.0, 0, 2 * PI);
        cairo_set_source_rgba(cr, 0.12, 0.10, 0.09, 0.75);
        cairo_fill_preserve(cr);
        double dash[] = {2.5, 1.8};
        cairo_set_dash(cr, dash, 2, 0);
        cairo_set_line_width(cr, 1.4);
        cairo_set_source_rgb(cr, 0.85, 0.66, 0.30);
        cairo_stroke(cr);
        // Dashing stays in force until it is reset; without this the scaffold's beams would come
        // out broken.
        cairo_set_dash(cr, nullptr, 0, 0);
        Scaffold(cr, 3.5, 5.5, 23, 21);
        Draw_Lamp(cr, c, 4.5, 2.3);
        return pic;
    }
    Ground_Shadow(cr, c + 1.5, c + 2.0, 14.5, 14.5, 0.55);
    // Iron flange ring with its bolts, brass valve body, hand wheel and the lamp in the hub.
    cairo_arc(cr, c, c, 13.0, 0, 2 * PI);
    Pattern_Ptr iron(cairo_pattern_create_radial(c - 4, c - 4, 1, c, c, 13));
    cairo_pattern_add_color_stop_rgb(iron.get(), 0, 0.70, 0.66, 0.60);
    cairo_pattern_add_color_stop_rgb(iron.get(), 1, 0.28, 0.25, 0.22);
    cairo_set_source(cr, iron.get());
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 1.3);
    cairo_set_source_rgb(cr, 0.05, 0.04, 0.03);
    cairo_stroke(cr);
    for (int i = 0; i < 6; ++i) {
        // Six bolts, 60 degrees apart from 30 degrees on. Radius 10.6 puts them midway between the
        // brass body's edge at 8.3 and the ring's at 13.
        double a = PI / 6 + i * PI / 3;
        Draw_Rivet(cr, c + 10.6 * std::cos(a), c + 10.6 * std::sin(a), 1.4, {0.80, 0.62, 0.30, 1});
    }
    cairo_arc(cr, c, c, 8.3, 0, 2 * PI);
    Pattern_Ptr brass(cairo_pattern_create_radial(c - 3, c - 3, 0.5, c, c, 8.3));
    cairo_pattern_add_color_stop_rgb(brass.get(), 0, 1.0, 0.90, 0.58);
    cairo_pattern_add_color_stop_rgb(brass.get(), 0.6, 0.80, 0.58, 0.22);
    cairo_pattern_add_color_stop_rgb(brass.get(), 1, 0.45, 0.30, 0.09);
    cairo_set_source(cr, brass.get());
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 1.0);
    cairo_set_source_rgb(cr, 0.20, 0.12, 0.03);
    cairo_stroke(cr);
    cairo_arc(cr, c, c, 5.6, 0, 2 * PI);
    cairo_set_line_width(cr, 1.5);
    cairo_set_source_rgb(cr, 0.30, 0.18, 0.05);
    cairo_stroke(cr);
    for (int i = 0; i < 4; ++i) {
        // The spokes start at 2.5, just under the edge of the lamp of size 2.6 drawn last, and end
        // on the hand wheel's circle at 5.6. They are stroked in the wheel's colour, which is
        // still set.
        double a = PI / 4 + i * PI / 2;
        cairo_move_to(cr, c + 2.5 * std::cos(a), c + 2.5 * std::sin(a));
        cairo_line_to(cr, c + 5.6 * std::cos(a), c + 5.6 * std::sin(a));
    }
    cairo_set_line_width(cr, 1.3);
    cairo_stroke(cr);
    Draw_Lamp(cr, c, c, 2.6);
    return pic;
}

Picture Make_Maker(bool finished) {
    const double S = SPRITE_SQUARE, c = S / 2;
    Picture pic(SPRITE_SQUARE, SPRITE_SQUARE);
    auto ctx = pic.Context();
    cairo_t* cr = ctx.get();
    Ground_Shadow(cr, c + 1, 26.5, 14, 4.5, 0.55);
    auto boiler_shell = [&](double top) {
        // The bottom edge stays at y = 27.5 whatever the top is. The finished boiler starts at
        // 11.5 and is 16 pixels high; the unfinished one starts at 20 and is 7.5 high, standing on
        // the same line as the dashed outline.
        Rounded_Rect(cr, 3.5, top, 23, 27.5 - top, 4.0);
        // Light falls a little left of the middle: the brightest stop, at 0.28 of the width, lies
        // near x = 10, and both sides darken, which rounds the shell.
        Pattern_Ptr copper(cairo_pattern_create_linear(3.5, 0, 26.5, 0));
        cairo_pattern_add_color_stop_rgb(copper.get(), 0.0, 0.40, 0.18, 0.08);
        cairo_pattern_add_color_stop_rgb(copper.get(), 0.28, 0.95, 0.62, 0.38);
        cairo_pattern_add_color_stop_rgb(copper.get(), 0.55, 0.72, 0.38, 0.18);
        cairo_pattern_add_color_stop_rgb(copper.get(), 1.0, 0.30, 0.13, 0.05);
        cairo_set_source(cr, copper.get());
        cairo_fill_preserve(cr);
        cairo_set_line_width(cr, 1.2);
        cairo_set_source_rgb(cr, 0.10, 0.05, 0.02);
        cairo_stroke(cr);
    };
    if (!finished) {
        // Only the lower courses of the boiler are up; the rest is marked out inside the scaffold.
        Rounded_Rect(cr, 3.5, 10.5, 23, 17, 4.0);
        double dash[] = {2.5, 1.8};
        cairo_set_dash(cr, dash, 2, 0);
        cairo_set_line_width(cr, 1.2);
        cairo_set_source_rgb(cr, 0.85, 0.55, 0.30);
        cairo_stroke(cr);
        cairo_set_dash(cr, nullptr, 0, 0);
        boiler_shell(20.0);
        Scaffold(cr, 2.5, 5.0, 25, 22.5);
        Draw_Lamp(cr, c, 4.0, 2.3);
        return pic;
    }
    // Chimney behind the boiler, reaching up to the square's centre where the steam rises.
    cairo_rectangle(cr, 12.0, 4.0, 6.0, 10.0);
    Pattern_Ptr iron(cairo_pattern_create_linear(12, 0, 18, 0));
    cairo_pattern_add_color_stop_rgb(iron.get(), 0, 0.12, 0.11, 0.11);
    cairo_pattern_add_color_stop_rgb(iron.get(), 0.35, 0.42, 0.40, 0.38);
    cairo_pattern_add_color_stop_rgb(iron.get(), 1, 0.10, 0.09, 0.09);
    cairo_set_source(cr, iron.get());
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 1.0);
    cairo_set_source_rgb(cr, 0.03, 0.03, 0.03);
    cairo_stroke(cr);
    Rounded_Rect(cr, 10.5, 2.0, 9.0, 3.2, 1.0);
    // The cap is wider than the gradient's span from 12 to 18. Cairo extends a gradient with its
    // end colours by default, so the overhanging ends are dark.
    cairo_set_source(cr, iron.get());
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0.03, 0.03, 0.03);
    cairo_stroke(cr);
    boiler_shell(11.5);
    // Riveted bands round the shell.
    for (double band : {15.5, 23.5}) {
        cairo_move_to(cr, 4.2, band);
        cairo_line_to(cr, 25.8, band);
        cairo_set_line_width(cr, 1.0);
        cairo_set_source_rgba(cr, 0.18, 0.08, 0.03, 0.9);
        cairo_stroke(cr);
        // Five rivets on a band, from x = 6.5 to 23.7.
        for (double x = 6.5; x < 25; x += 4.3) Draw_Rivet(cr, x, band, 0.8, {0.85, 0.60, 0.35, 1});
    }
    // Firebox with its glow, a pressure gauge and the lamp.
    Rounded_Rect(cr, 11.0, 18.0, 8.0, 5.0, 1.2);
    // The fire's green goes no lower than 0.45, about 115 of 255. That is well above the limit of
    // 30 in Substitute_Red, so the firebox does not take part in the red pulse.
    Pattern_Ptr fire(cairo_pattern_create_linear(0, 18, 0, 23));
    cairo_pattern_add_color_stop_rgb(fire.get(), 0, 1.0, 0.85, 0.35);
    cairo_pattern_add_color_stop_rgb(fire.get(), 1, 0.95, 0.45, 0.05);
    cairo_set_source(cr, fire.get());
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 1.0);
    cairo_set_source_rgb(cr, 0.12, 0.06, 0.02);
    cairo_stroke(cr);
    cairo_arc(cr, 7.5, 19.5, 2.2, 0, 2 * PI);
    cairo_set_source_rgb(cr, 0.92, 0.90, 0.82);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 0.8);
    cairo_set_source_rgb(cr, 0.15, 0.10, 0.05);
    cairo_stroke(cr);
    // The gauge's needle, from the dial's centre to the upper right, in the colour and width of
    // the dial's rim.
    cairo_move_to(cr, 7.5, 19.5);
    cairo_line_to(cr, 8.8, 18.3);
    cairo_stroke(cr);
    Draw_Lamp(cr, 22.5, 19.5, 2.3);
    return pic;
}

Picture Make_City() {
    const int W = SPRITE_SQUARE * 3, Hgt = SPRITE_SQUARE * 3;
    Picture pic(W, Hgt);
    auto ctx = pic.Context();
    cairo_t* cr = ctx.get();
    // Dome, towers, spire and ring are all placed from this foot line, so moving it shifts them
    // together; the ground shadow and the gradient stops inside the dome have fixed heights.
    const double cx = W / 2.0, base_y = 66.0;
    Ground_Shadow(cr, cx + 2, 79, 44, 10, 0.6);

    // The dome: a dark interior with the city's towers and their lit windows, then glass over it.
    auto dome_path = [&]() {
        cairo_save(cr);
        // With y pointing down, the arc from PI to 2 PI is the upper half of the circle, here
        // stretched to 37 by 52 pixels with its top at y = 14. The path outlives the restore,
        // while the scaling does not, so later strokes keep an even width.
        cairo_translate(cr, cx, base_y);
        cairo_scale(cr, 37.0, 52.0);
        cairo_arc(cr, 0, 0, 1, PI, 2 * PI);
        cairo_close_path(cr);
        cairo_restore(cr);
    };
    dome_path();
    Pattern_Ptr inside(cairo_pattern_create_linear(0, 14, 0, base_y));
    cairo_pattern_add_color_stop_rgb(inside.get(), 0, 0.10, 0.20, 0.27);
    cairo_pattern_add_color_stop_rgb(inside.get(), 1, 0.20, 0.26, 0.24);
    cairo_set_source(cr, inside.get());
    cairo_fill(cr);
    cairo_save(cr);
    dome_path();
    // From here to the matching restore, nothing is drawn outside the dome. Clipping uses up the
    // path, so the glass has to build it again.
    cairo_clip(cr);
    Rng rng(0xC17D0E5);
    struct Tower {
        double x, w, h;
    };
    // Left edge, width and height above the foot line. Later towers stand in front of earlier
    // ones, so the order of the table is also the order of depth.
    const Tower towers[] = {{12, 9, 16}, {20, 7, 26}, {27, 10, 20}, {36, 8, 38}, {43, 6, 46},
                            {48, 9, 34}, {56, 8, 24}, {63, 10, 28}, {72, 8, 15}, {31, 5, 30}};
    for (const Tower& t : towers) {
        double top = base_y - t.h;
        cairo_rectangle(cr, t.x, top, t.w, t.h);
        Pattern_Ptr face(cairo_pattern_create_linear(t.x, 0, t.x + t.w, 0));
        cairo_pattern_add_color_stop_rgb(face.get(), 0, 0.36, 0.33, 0.30);
        cairo_pattern_add_color_stop_rgb(face.get(), 1, 0.16, 0.15, 0.15);
        cairo_set_source(cr, face.get());
        cairo_fill(cr);
        // Windows sit on a grid of 2.5 by 3.5 pixels and about 55 per cent are lit. The draws run
        // on from tower to tower, so resizing one changes the windows of those after it.
        for (double wy = top + 2.5; wy < base_y - 2; wy += 3.5)
            for (double wx = t.x + 1.5; wx < t.x + t.w - 1.5; wx += 2.5)
                if (rng.Uniform() < 0.55) {
                    cairo_rectangle(cr, wx, wy, 1.2, 1.4);
                    cairo_set_source_rgb(cr, 1.0, 0.82, 0.40);
                    cairo_fill(cr);
                }
    }
    // Glass: a faint tint, meridian ribs of brass and a highlight at the upper left.
    dome_path();
    Pattern_Ptr glass(cairo_pattern_create_radial(cx - 14, 26, 2, cx, base_y - 10, 52));
    cairo_pattern_add_color_stop_rgba(glass.get(), 0, 0.85, 0.95, 1.0, 0.40);
    cairo_pattern_add_color_stop_rgba(glass.get(), 0.5, 0.45, 0.70, 0.80, 0.18);
    cairo_pattern_add_color_stop_rgba(glass.get(), 1, 0.20, 0.40, 0.50, 0.35);
    cairo_set_source(cr, glass.get());
    cairo_fill(cr);
    for (int i = 1; i < 6; ++i) {
        // Five ribs at k = -2/3, -1/3, 0, 1/3 and 2/3 of the dome's half width.
        double k = -1.0 + i / 3.0;
        cairo_save(cr);
        cairo_translate(cr, cx, base_y);
        // The middle rib has k = 0, and a scale of zero would leave cairo with a matrix it cannot
        // invert. The added 0.01 turns that rib into a practically straight vertical line.
        cairo_scale(cr, 37.0 * std::fabs(k) + 0.01, 52.0);
        // A rib is a quarter of an ellipse: the left ones climb from the foot to the top, the
        // middle and right ones descend from the top to the foot.
        cairo_arc(cr, 0, 0, 1, k < 0 ? PI : 1.5 * PI, k < 0 ? 1.5 * PI : 2 * PI);
        cairo_restore(cr);
        cairo_set_line_width(cr, 0.9);
        cairo_set_source_rgba(cr, 0.85, 0.65, 0.30, 0.65);
        cairo_stroke(cr);
    }
    for (double ring : {0.45, 0.80}) {
        cairo_save(cr);
        cairo_translate(cr, cx, base_y);
        // At height ring on a unit circle the half width is the root of 1 - ring squared. For 0.80
        // that is 0.6, so the line reaches 22.2 pixels to either side at y = 24.4 and ends on the
        // glass.
        cairo_scale(cr, 37.0 * std::sqrt(1 - ring * ring), 52.0);
        cairo_move_to(cr, -1, -ring);
        cairo_line_to(cr, 1, -ring);
        cairo_restore(cr);
        cairo_set_line_width(cr, 0.9);
        cairo_set_source_rgba(cr, 0.85, 0.65, 0.30, 0.65);
        cairo_stroke(cr);
    }
    // Lifts the clip before the outline is stroked; otherwise the outer half of its 1.8 pixels
    // would be cut off.
    cairo_restore(cr);
    dome_path();
    cairo_set_line_width(cr, 1.8);
    cairo_set_source_rgb(cr, 0.30, 0.20, 0.07);
    cairo_stroke(cr);
    cairo_save(cr);
    cairo_translate(cr, cx, base_y);
    cairo_scale(cr, 33.0, 48.0);
    // The highlight follows a slightly smaller ellipse inside the outline. PI points left and 1.5
    // PI up, so these angles cover the upper left.
    cairo_arc(cr, 0, 0, 1, 1.12 * PI, 1.38 * PI);
    cairo_restore(cr);
    cairo_set_line_width(cr, 2.2);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.55);
    cairo_stroke(cr);

    // Spire with its beacon on top of the dome.
    cairo_move_to(cr, cx, base_y - 52);
    cairo_line_to(cr, cx, 6);
    cairo_set_line_width(cr, 1.6);
    cairo_set_source_rgb(cr, 0.15, 0.10, 0.05);
    cairo_stroke(cr);
    Draw_Lamp(cr, cx, 5.0, 2.6);

    // The riveted brass ring the dome stands on, with a gate and two more lamps.
    Rounded_Rect(cr, 5, base_y - 2, W - 10, 15, 4);
    auto brass = Brass_Gradient(base_y - 2, base_y + 13);
    cairo_set_source(cr, brass.get());
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 1.5);
    cairo_set_source_rgb(cr, 0.16, 0.09, 0.02);
    cairo_stroke(cr);
    for (double x = 11; x < W - 8; x += 7.5) Draw_Rivet(cr, x, base_y + 1.8, 0.9, {0.55, 0.38, 0.12, 1});
    Rounded_Rect(cr, cx - 5, base_y + 3, 10, 10, 2);
    cairo_set_source_rgb(cr, 0.10, 0.07, 0.05);
    cairo_fill(cr);
    // The lit opening lies inside the dark frame and ends at y = 79 like the frame and the ring,
    // so the gate stands on the ground.
    cairo_rectangle(cr, cx - 3.5, base_y + 5, 7, 8);
    cairo_set_source_rgb(cr, 1.0, 0.75, 0.35);
    cairo_fill(cr);
    Draw_Lamp(cr, 16, base_y + 7.5, 2.4);
    Draw_Lamp(cr, W - 16, base_y + 7.5, 2.4);
    return pic;
}

Picture Make_Well() {
    const double S = SPRITE_SQUARE, c = S / 2;
    Picture pic(SPRITE_SQUARE, SPRITE_SQUARE);
    auto ctx = pic.Context();
    cairo_t* cr = ctx.get();
    // A brass wellhead capping a steam vent: a bright flange ring with bolts round a pale, hot
    // bore. The map is full of dark craters, so the well is lit and ringed where a crater is
    // dull; the ring and the bore stay distinct when the square is 15 pixels wide.
    Ground_Shadow(cr, c, c + 1.5, 14.5, 13.5, 0.55);
    cairo_arc(cr, c, c, 12.5, 0, 2 * PI);
    Pattern_Ptr brass(cairo_pattern_create_linear(4, 3, 26, 27));
    cairo_pattern_add_color_stop_rgb(brass.get(), 0, 1.0, 0.90, 0.55);
    cairo_pattern_add_color_stop_rgb(brass.get(), 0.45, 0.88, 0.66, 0.22);
    cairo_pattern_add_color_stop_rgb(brass.get(), 1, 0.50, 0.33, 0.10);
    cairo_set_source(cr, brass.get());
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 2.0);
    cairo_set_source_rgb(cr, 0.08, 0.05, 0.02);
    cairo_stroke(cr);
    for (int i = 0; i < 6; ++i) {
        // Radius 9.6 puts the bolts about midway between the bore's dark rim at 6.8 and the
        // flange's edge at 12.5.
        const double a = 2 * PI * i / 6 + PI / 6;
        Draw_Rivet(cr, c + 9.6 * std::cos(a), c + 9.6 * std::sin(a), 1.4, {0.55, 0.38, 0.12, 1});
    }
    // The bore: a dark rim, then steam glowing white-blue from below.
    cairo_arc(cr, c, c, 6.8, 0, 2 * PI);
    cairo_set_source_rgb(cr, 0.06, 0.05, 0.05);
    cairo_fill(cr);
    // The gradient ends at radius 5.2, a little outside the disc of radius 5 it fills. The dark
    // disc of 6.8 beneath leaves a ring 1.8 wide.
    Pattern_Ptr steam(cairo_pattern_create_radial(c - 0.8, c - 0.8, 0.3, c, c, 5.2));
    cairo_pattern_add_color_stop_rgb(steam.get(), 0, 1.0, 1.0, 1.0);
    cairo_pattern_add_color_stop_rgb(steam.get(), 0.55, 0.70, 0.90, 1.0);
    cairo_pattern_add_color_stop_rgb(steam.get(), 1, 0.25, 0.50, 0.80);
    cairo_arc(cr, c, c, 5.0, 0, 2 * PI);
    cairo_set_source(cr, steam.get());
    cairo_fill(cr);
    // A valve bar across the bore, the mark of a cap that a steam maker will take over.
    cairo_set_line_width(cr, 1.6);
    cairo_set_source_rgb(cr, 0.20, 0.13, 0.05);
    // The bar's ends lie about 7.8 pixels from the centre, past the bore's 6.8, so it rests on the
    // brass at both ends.
    cairo_move_to(cr, c - 5.5, c + 5.5);
    cairo_line_to(cr, c + 5.5, c - 5.5);
    cairo_stroke(cr);
    return pic;
}

Picture Make_Storm_Sample() {
    const int N = 64;
    Picture pic(N, N);
    Fractal_Noise swirl(0x5704A, 4, 4, 0.55);
    Fractal_Noise hue(0xB1E, 2, 3, 0.5);
    pic.Flush();
    const Rgba dark_grey{0.38, 0.40, 0.44, 1}, grey{0.66, 0.68, 0.72, 1}, blue{0.30, 0.46, 0.86, 1},
        pale_blue{0.62, 0.76, 1.0, 1}, white{1, 1, 1, 1};
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) {
            // The half pixel puts the centre between pixels: columns 31 and 32 lie at -0.5 and
            // 0.5. The radius is 1 at the middle of a side and nearly 1.4 in the corners.
            double dx = x - N / 2.0 + 0.5, dy = y - N / 2.0 + 0.5;
            double r = std::hypot(dx, dy) / (N / 2.0);
            // The angle jumps by a full turn on the left of the centre. The sine below takes three
            // times the angle, so the jump is three whole turns and leaves no seam; it also gives
            // the storm three arms.
            double a = std::atan2(dy, dx);
            double u = static_cast<double>(x) / N, v = static_cast<double>(y) / N;
            // Spiral arms, broken up by noise; what falls between the arms stays black.
            double arms = std::sin(3.0 * a + 7.0 * std::log(r + 0.08) + swirl.At(u, v) * 4.0);
            // Swapping u and v reads the same noise mirrored across the diagonal, which serves as
            // a second pattern without another noise object.
            double cloud = arms * 0.6 + swirl.At(v, u) * 0.8;
            if (cloud < 0.0) {
                pic.Set(x, y, {0, 0, 0, 1});
                continue;
            }
            double h = hue.At(u, v);
            // The hue noise picks the family: grey below -0.05, blue up to 0.17, white above. The
            // cloud's density picks the shade within it; a cloud of 0.4 lies 0.6 of the way from
            // dark grey to grey.
            Rgba c = h < -0.05  ? Mix(dark_grey, grey, Clamp01(cloud * 1.5))
                     : h < 0.17 ? Mix(blue, pale_blue, Clamp01(cloud * 1.5))
                                : Mix(grey, white, Clamp01(cloud * 1.8));
            pic.Set(x, y, c);
        }
    pic.Dirty();
    return pic;
}

}  // namespace tolvane::assets
