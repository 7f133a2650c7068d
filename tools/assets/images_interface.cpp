// The interface pictures: tiled metal textures, the corner bolt, banners, the window icon and
// the control panel's button icons; also the table of which maker draws which data file.
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "assets/images.h"

namespace tolvane::assets {

namespace {

constexpr double PI = 3.14159265358979323846;

// Fills a whole tile pixel by pixel; the colour function sees coordinates in [0, 1).
template <typename F>
Picture Texture(int size, F colour) {
    Picture pic(size, size);
    // The pixels are written between Flush and Dirty, the bracket cairo asks for around direct
    // changes to a surface's memory. Callers draw on the picture through a context once it has
    // been returned.
    pic.Flush();
    // The colour functions draw their grain from an Rng at each call, so another loop order would
    // give another picture from the same seed. At size 128 the last column sees 127/128, so column
    // 0 of the neighbouring tile follows as the next step.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            pic.Set(x, y, colour(static_cast<double>(x) / size, static_cast<double>(y) / size, x, y));
    pic.Dirty();
    return pic;
}

// A dark outlined stroke: the outline first, then the colour over it.
void Outlined_Stroke(cairo_t* cr, double width, const Rgba& colour) {
    // Two extra pixels of width leave one pixel of outline showing on either side. The path must
    // survive the first stroke, hence the preserve call; the second stroke clears it.
    cairo_set_line_width(cr, width + 2.0);
    cairo_set_source_rgba(cr, 0.06, 0.04, 0.02, 0.95);
    cairo_stroke_preserve(cr);
    cairo_set_line_width(cr, width);
    Set_Source(cr, colour);
    cairo_stroke(cr);
}

// Works on the path the caller has built and leaves it empty. The stroke is centred on the path,
// so half the outline's width covers the fill's edge and half lies outside. The round join stays
// set on the context afterwards.
void Fill_And_Outline(cairo_t* cr, cairo_pattern_t* fill, double outline) {
    cairo_set_source(cr, fill);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, outline);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_source_rgba(cr, 0.06, 0.04, 0.02, 0.95);
    cairo_stroke(cr);
}

// The node glyph used on two of the icons: an iron ring, a brass body and a red hub.
void Icon_Node(cairo_t* cr, double x, double y, double r) {
    // Callers arrive with an empty path, since cairo_arc would otherwise draw a line from the
    // current point to the circle. The shadow goes down first, shifted to the lower right.
    cairo_arc(cr, x + 1, y + 1.5, r, 0, 2 * PI);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.45);
    cairo_fill(cr);
    cairo_arc(cr, x, y, r, 0, 2 * PI);
    cairo_set_source_rgb(cr, 0.22, 0.20, 0.19);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 1.2);
    cairo_set_source_rgb(cr, 0.05, 0.04, 0.03);
    cairo_stroke(cr);
    cairo_arc(cr, x, y, r * 0.66, 0, 2 * PI);
    // The inner circle sits up and to the left of the outer one, which puts the highlight there.
    // With r = 10.5 the body's radius is 6.93 and the highlight is shifted by 3.15 pixels both
    // ways.
    Pattern_Ptr brass(cairo_pattern_create_radial(x - r * 0.3, y - r * 0.3, 0.5, x, y, r * 0.66));
    cairo_pattern_add_color_stop_rgb(brass.get(), 0, 1.0, 0.90, 0.58);
    cairo_pattern_add_color_stop_rgb(brass.get(), 1, 0.55, 0.37, 0.12);
    cairo_set_source(cr, brass.get());
    cairo_fill(cr);
    cairo_arc(cr, x, y, r * 0.25, 0, 2 * PI);
    cairo_set_source_rgb(cr, 0.80, 0.10, 0.08);
    cairo_fill(cr);
}

Picture Icon_Build_Node() {
    Picture pic(32, 32);
    auto ctx = pic.Context();
    cairo_t* cr = ctx.get();
    Icon_Node(cr, 13, 14, 10.5);
    // A green badge with a white plus sign overlaps the node at the lower right. With half its
    // outline it reaches 24 + 6.5 + 0.7 = 31.2, just inside the 32 pixel picture.
    cairo_arc(cr, 24, 24, 6.5, 0, 2 * PI);
    Pattern_Ptr green(cairo_pattern_create_radial(22, 22, 1, 24, 24, 6.5));
    cairo_pattern_add_color_stop_rgb(green.get(), 0, 0.55, 0.95, 0.35);
    cairo_pattern_add_color_stop_rgb(green.get(), 1, 0.10, 0.45, 0.06);
    Fill_And_Outline(cr, green.get(), 1.4);
    cairo_move_to(cr, 24, 20.5);
    cairo_line_to(cr, 24, 27.5);
    cairo_move_to(cr, 20.5, 24);
    cairo_line_to(cr, 27.5, 24);
    cairo_set_line_width(cr, 2.2);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_stroke(cr);
    return pic;
}

Picture Icon_Build_Pipe() {
    Picture pic(32, 32);
    auto ctx = pic.Context();
    cairo_t* cr = ctx.get();
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, 8, 24);
    cairo_line_to(cr, 24, 8);
    Outlined_Stroke(cr, 5.0, {0.14, 0.55, 0.09, 1});
    // The highlight runs parallel to the pipe but on x + y = 30 where the pipe's axis has x + y =
    // 32, about 1.4 pixels towards the upper left, the lit side.
    cairo_move_to(cr, 9, 21);
    cairo_line_to(cr, 21, 9);
    cairo_set_line_width(cr, 1.3);
    cairo_set_source_rgba(cr, 0.7, 1.0, 0.55, 0.8);
    cairo_stroke(cr);
    for (int i = 0; i < 3; ++i) {
        // Three small squares centred on the pipe's axis at t = 0.3, 0.5 and 0.7; the middle one
        // is centred on (16, 16). They gather in one path and are filled together after the loop.
        double t = 0.3 + 0.2 * i;
        cairo_rectangle(cr, 8 + 16 * t - 1, 24 - 16 * t - 1, 2, 2);
    }
    cairo_set_source_rgb(cr, 0.2, 1.0, 0.2);
    cairo_fill(cr);
    // The end nodes come last so that they cover the pipe's round caps at (8, 24) and (24, 8).
    Icon_Node(cr, 7, 25, 5.5);
    Icon_Node(cr, 25, 7, 5.5);
    return pic;
}

Picture Icon_Destroy() {
    Picture pic(32, 32);
    auto ctx = pic.Context();
    cairo_t* cr = ctx.get();
    Icon_Node(cr, 16, 16, 10.5);
    // Cracks through the body, then a red cross over it.
    cairo_move_to(cr, 10, 9);
    cairo_line_to(cr, 14, 14);
    cairo_line_to(cr, 12, 18);
    cairo_line_to(cr, 17, 24);
    cairo_set_line_width(cr, 1.2);
    cairo_set_source_rgb(cr, 0.05, 0.03, 0.02);
    cairo_stroke(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // Both arms share one path, so the dark outline of the whole cross is laid before its red.
    // Stroked one after the other, the second arm's outline would cut across the first arm.
    cairo_move_to(cr, 7, 7);
    cairo_line_to(cr, 25, 25);
    cairo_move_to(cr, 25, 7);
    cairo_line_to(cr, 7, 25);
    Outlined_Stroke(cr, 4.5, {0.92, 0.16, 0.10, 1});
    return pic;
}

Picture Icon_Upgrade() {
    Picture pic(32, 32);
    auto ctx = pic.Context();
    cairo_t* cr = ctx.get();
    // The cog is drawn first and the arrow covers its middle, leaving the teeth to show at the
    // sides.
    Draw_Cog(cr, 16, 20, 10.5, 9, 0.2, {0.45, 0.45, 0.48, 1});
    cairo_move_to(cr, 16, 2.5);
    cairo_line_to(cr, 27, 14);
    cairo_line_to(cr, 20.5, 14);
    cairo_line_to(cr, 20.5, 27);
    cairo_line_to(cr, 11.5, 27);
    cairo_line_to(cr, 11.5, 14);
    cairo_line_to(cr, 5, 14);
    cairo_close_path(cr);
    // The gradient covers the arrow from near its tip at y = 2.5 down to its foot at y = 27, pale
    // at the top and dark below.
    Pattern_Ptr gold(cairo_pattern_create_linear(0, 3, 0, 27));
    cairo_pattern_add_color_stop_rgb(gold.get(), 0, 1.0, 0.95, 0.55);
    cairo_pattern_add_color_stop_rgb(gold.get(), 0.5, 0.95, 0.72, 0.12);
    cairo_pattern_add_color_stop_rgb(gold.get(), 1, 0.62, 0.40, 0.05);
    Fill_And_Outline(cr, gold.get(), 1.6);
    return pic;
}

Picture Icon_Fast_Forward() {
    Picture pic(32, 32);
    auto ctx = pic.Context();
    cairo_t* cr = ctx.get();
    // The two triangles form one path. The first one's tip at x = 16 passes the second one's base
    // at x = 15; both run the same way round, so cairo's default winding rule keeps the small
    // overlap filled.
    for (double x : {3.0, 15.0}) {
        cairo_move_to(cr, x, 7);
        cairo_line_to(cr, x + 13, 16);
        cairo_line_to(cr, x, 25);
        cairo_close_path(cr);
    }
    Pattern_Ptr brass = Brass_Gradient(7, 25);
    Fill_And_Outline(cr, brass.get(), 1.6);
    return pic;
}

Picture Icon_Menu() {
    Picture pic(32, 32);
    auto ctx = pic.Context();
    cairo_t* cr = ctx.get();
    cairo_arc(cr, 17, 17.5, 12, 0, 2 * PI);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.4);
    cairo_fill(cr);
    Draw_Cog(cr, 16, 16, 13.5, 10, 0.1, {0.85, 0.63, 0.25, 1});
    // The hole in the cog is painted as a dark disc, not cut out, so the button behind does not
    // show through it.
    cairo_arc(cr, 16, 16, 3.8, 0, 2 * PI);
    cairo_set_source_rgb(cr, 0.08, 0.06, 0.05);
    cairo_fill(cr);
    return pic;
}

}  // namespace

Picture Make_Metal() {
    // Brushed gunmetal: every row carries its own streak, made of whole waves across the tile so
    // that it joins; over that a few broad stains and a fine grain.
    Fractal_Noise stains(0x3E7A1, 2, 4, 0.55);
    // One generator serves both the row table and the grain, in that order. Changing how many
    // values a row takes therefore changes the grain of the whole tile too.
    Rng rng(0x6E7A1);
    const int N = 128;
    struct Row {
        double offset, amp1, phase1, amp2, phase2;
        int waves1, waves2;
    };
    std::vector<Row> rows(N);
    // Values in a braced list are evaluated from left to right, so a seed gives the same rows on
    // each run. Passed as ordinary function arguments, the calls would have no fixed order.
    for (Row& r : rows)
        r = {rng.Normal() * 0.045, rng.Uniform(0, 0.04), rng.Uniform(), rng.Uniform(0, 0.03),
             rng.Uniform(),        rng.Int(1, 3),        rng.Int(4, 9)};
    const Rgba base{0.30, 0.31, 0.33, 1}, warm{0.36, 0.32, 0.28, 1};
    return Texture(N, [&](double u, double v, int, int y) {
        const Row& r = rows[static_cast<std::size_t>(y)];
        // The wave counts are whole numbers, so u = 1 would give the same sine as u = 0. With
        // three waves the phase advances by exactly three turns across the tile, and the left and
        // right edges meet.
        double streak = r.offset + r.amp1 * std::sin(2 * PI * (u * r.waves1 + r.phase1)) +
                        r.amp2 * std::sin(2 * PI * (u * r.waves2 + r.phase2));
        double s = stains.At(u, v);
        double grain = (rng.Uniform() - 0.5) * 0.05;
        // Noise of 0 gives an even mix of the two greys; from about 0.42 upwards the colour is
        // fully warm, and from about -0.42 downwards fully base.
        Rgba c = Mix(base, warm, Clamp01(0.5 + s * 1.2));
        return Scale(c, 1.0 + streak + grain + s * 0.10);
    });
}

Picture Make_Green_Rust() {
    // Corroded copper: a dark bronze ground under fine blotches of verdigris and bare copper specks,
    // kept dark so that the green labels stand out on it.
    Fractal_Noise patina(0x6EE2, 4, 5, 0.5);
    Fractal_Noise pits(0x917, 16, 2, 0.5);
    Rng rng(0x6255);
    const Rgba bronze{0.17, 0.18, 0.12, 1}, verdigris{0.17, 0.30, 0.26, 1}, pale{0.24, 0.38, 0.33, 1},
        copper{0.34, 0.20, 0.11, 1};
    return Texture(128, [&](double u, double v, int, int) {
        double p = patina.At(u, v);
        double q = pits.At(u, v);
        // Three layers follow from the one patina value. Verdigris grows with p, the pale tint
        // starts above 0.30, and copper uses -p and so starts below -0.30; pale and copper can
        // never fall on the same pixel.
        Rgba c = Mix(bronze, verdigris, Smoothstep(-0.4, 0.45, p));
        c = Mix(c, pale, Smoothstep(0.30, 0.60, p) * 0.5);
        c = Mix(c, copper, Smoothstep(0.30, 0.55, -p) * 0.5);
        // Pits darken by up to 30 per cent and the grain shifts the brightness by up to 4 per cent
        // either way.
        double k = 1.0 - Smoothstep(0.25, 0.55, q) * 0.3 + (rng.Uniform() - 0.5) * 0.08;
        return Scale(c, k);
    });
}

Picture Make_Rivets() {
    // Riveted plates, 64 pixels square, laid half a plate off the tile's edges so that the tile's
    // own edges fall inside plates and the tiles join without a double seam.
    const int N = 128, P = 64, SHIFT = 32;
    Fractal_Noise wear(0x21FE7, 2, 5, 0.55);
    Rng rng(0x21BE);
    const Rgba plate{0.25, 0.235, 0.22, 1}, rust{0.33, 0.22, 0.14, 1};
    Picture pic = Texture(N, [&](double u, double v, int x, int y) {
        // Position within the plate. Column 0 gives px = 32, the middle of a plate, and the seams
        // where px = 0 fall at x = 32 and 96. The next seam, at 160, is column 32 of the
        // neighbouring tile, so the spacing of 64 holds across the edge.
        int px = (x + SHIFT) % P, py = (y + SHIFT) % P;
        double w = wear.At(u, v);
        Rgba c = Mix(plate, rust, Smoothstep(0.2, 0.6, w) * 0.6);
        double k = 1.0 + (rng.Uniform() - 0.5) * 0.05 + w * 0.08;
        // The seam is tested first and replaces the factor outright, so neither wear nor grain
        // breaks it up. Inside it, pixels 1 and 2 from the top or left are lit and the last two,
        // 62 and 63, are shaded, which makes the plate look raised.
        if (px == 0 || py == 0)
            k = 0.35;
        else if (px <= 2 || py <= 2)
            k *= 1.35;
        else if (px >= P - 2 || py >= P - 2)
            k *= 0.65;
        return Scale(c, k);
    });
    auto ctx = pic.Context();
    // Plates that cross the tile's edges are drawn at both ends; the surface clips them.
    for (int py = -SHIFT; py < N; py += P)
        for (int px = -SHIFT; px < N; px += P)
            for (int i = 0; i < 4; ++i) {
                // Offsets 8, 24, 40 and 56 along a plate's side. The rivet at -32 + 40 = 8 has its
                // twin at 96 + 40 = 136, which is 8 in the next tile, so the pattern repeats
                // without a break.
                double off = 8 + i * 16;
                const Rgba head{0.45, 0.41, 0.37, 1};
                Draw_Rivet(ctx.get(), px + off, py + 7, 2.3, head);
                Draw_Rivet(ctx.get(), px + off, py + P - 6, 2.3, head);
                // At i = 0 a side rivet would land at (7, 8), on top of the one the upper row has
                // already put at (8, 7).
                if (i > 0) {
                    Draw_Rivet(ctx.get(), px + 7, py + off, 2.3, head);
                    Draw_Rivet(ctx.get(), px + P - 6, py + off, 2.3, head);
                }
            }
    return pic;
}

Picture Make_Bolt() {
    // Three pixels square: the game places it two pixels inside a corner and five from the far
    // side, so it sits symmetrically in every corner.
    Picture pic(3, 3);
    pic.Flush();
    // Indexed by row, then column. The brightest pixel is the centre, the upper left is lit and
    // the lower right dark; partly transparent corners round the square off.
    const Rgba table[3][3] = {{{0.72, 0.56, 0.26, 0.55}, {0.80, 0.62, 0.28, 1.0}, {0.55, 0.40, 0.16, 0.6}},
                              {{0.80, 0.62, 0.28, 1.0}, {1.00, 0.90, 0.55, 1.0}, {0.45, 0.31, 0.11, 1.0}},
                              {{0.55, 0.40, 0.16, 0.6}, {0.45, 0.31, 0.11, 1.0}, {0.22, 0.14, 0.05, 0.7}}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) pic.Set(x, y, table[y][x]);
    pic.Dirty();
    return pic;
}

Picture Make_Banner(int width, int height) {
    // A dark riveted plate in a brass frame with the name in brass, between two cogs.
    const double k = height / 96.0;
    Fractal_Noise wear(0xBA22E2 + static_cast<std::uint64_t>(width), 3, 5, 0.55);
    Rng rng(0xBA22 + static_cast<std::uint64_t>(width));
    // Texture makes squares only, so the plate is made as large as the longer side, and painting
    // it at the origin shows the part that fits the banner.
    Picture pic = Texture(std::max(width, height), [&](double u, double v, int, int) {
        double w = wear.At(u, v);
        Rgba c = Mix(Rgba{0.16, 0.15, 0.15, 1}, Rgba{0.26, 0.20, 0.15, 1}, Clamp01(0.5 + w));
        return Scale(c, 1.0 + (rng.Uniform() - 0.5) * 0.06);
    });
    Picture out(width, height);
    auto ctx = out.Context();
    cairo_t* cr = ctx.get();
    cairo_set_source_surface(cr, pic.Surface(), 0, 0);
    cairo_paint(cr);
    // Light falls from above: a soft gradient over the plate.
    Pattern_Ptr light(cairo_pattern_create_linear(0, 0, 0, height));
    cairo_pattern_add_color_stop_rgba(light.get(), 0, 1, 0.9, 0.7, 0.10);
    cairo_pattern_add_color_stop_rgba(light.get(), 1, 0, 0, 0, 0.30);
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_set_source(cr, light.get());
    cairo_fill(cr);
    double inset = 5 * k;
    // This path is stroked twice below, dark and then brass. Creating the gradient in between does
    // not touch it, as the context is not passed along.
    Rounded_Rect(cr, inset, inset, width - 2 * inset, height - 2 * inset, 6 * k);
    auto brass = Brass_Gradient(inset, height - inset);
    cairo_set_line_width(cr, 3.2 * k);
    cairo_set_source_rgb(cr, 0.08, 0.05, 0.02);
    cairo_stroke_preserve(cr);
    cairo_set_line_width(cr, 2.0 * k);
    cairo_set_source(cr, brass.get());
    cairo_stroke(cr);
    // At 320 by 96 this gives thirteen rivets in a row, from x = 17 to x = 305 in steps of 24, set
    // inside the frame along the top and the bottom.
    for (double x = inset + 12 * k; x < width - inset - 6 * k; x += 24 * k) {
        Draw_Rivet(cr, x, inset + 6.5 * k, 1.9 * k, {0.78, 0.60, 0.28, 1});
        Draw_Rivet(cr, x, height - inset - 6.5 * k, 1.9 * k, {0.78, 0.60, 0.28, 1});
    }
    // A copper steam pipe along the bottom, joining the two cogs.
    double pipe_y = height - inset - 17 * k;
    cairo_move_to(cr, 30 * k, pipe_y);
    cairo_line_to(cr, width - 30 * k, pipe_y);
    cairo_set_line_width(cr, 5.5 * k);
    cairo_set_source_rgb(cr, 0.10, 0.05, 0.02);
    cairo_stroke(cr);
    // The gradient runs across the pipe's thickness, light above and dark below, so a flat stroke
    // looks round.
    Pattern_Ptr copper(cairo_pattern_create_linear(0, pipe_y - 2.2 * k, 0, pipe_y + 2.2 * k));
    cairo_pattern_add_color_stop_rgb(copper.get(), 0, 0.98, 0.66, 0.42);
    cairo_pattern_add_color_stop_rgb(copper.get(), 1, 0.45, 0.20, 0.08);
    cairo_move_to(cr, 30 * k, pipe_y);
    cairo_line_to(cr, width - 30 * k, pipe_y);
    cairo_set_line_width(cr, 3.6 * k);
    cairo_set_source(cr, copper.get());
    cairo_stroke(cr);
    for (double x : {width * 0.30, width * 0.70}) {
        cairo_rectangle(cr, x - 2 * k, pipe_y - 4 * k, 4 * k, 8 * k);
        auto flange = Brass_Gradient(pipe_y - 4 * k, pipe_y + 4 * k);
        cairo_set_source(cr, flange.get());
        cairo_fill_preserve(cr);
        cairo_set_line_width(cr, 0.8 * k);
        cairo_set_source_rgb(cr, 0.1, 0.05, 0.02);
        cairo_stroke(cr);
    }
    double cog_y = height * 0.47;
    Draw_Cog(cr, 27 * k, cog_y, 15 * k, 10, 0.15, {0.80, 0.60, 0.25, 1});
    Draw_Cog(cr, width - 27 * k, cog_y, 15 * k, 10, 0.45, {0.80, 0.60, 0.25, 1});
    // The name fills the space between the cogs, and no more.
    double size = 44 * k;
    cairo_set_font_face(cr, Font_Face(Face::SERIF_BOLD));
    cairo_set_font_size(cr, size);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, "TOLVANE", &ext);
    // Either side gives up the cog's centre distance of 27, its radius of 15 and a gap of 5. That
    // leaves 226 pixels of the 320 pixel banner and 137.5 of the 208 pixel one.
    double room = width - 2 * (27 + 15 + 5) * k;
    // Text width grows in step with the font size, so one ratio is enough: a name measured at 250
    // pixels for size 44 is set at about 39.8 to fit 226. A name that already fits is not
    // enlarged.
    if (ext.width > room) size *= room / ext.width;
    Brass_Text(cr, "TOLVANE", Face::SERIF_BOLD, size, width / 2.0, height * 0.43, true, 1.6 * k);
    return out;
}

Picture Make_Window_Icon() {
    Picture pic(32, 32);
    auto ctx = pic.Context();
    cairo_t* cr = ctx.get();
    Rounded_Rect(cr, 1, 1, 30, 30, 6);
    Pattern_Ptr plate(cairo_pattern_create_linear(0, 0, 32, 32));
    cairo_pattern_add_color_stop_rgb(plate.get(), 0, 0.36, 0.34, 0.33);
    cairo_pattern_add_color_stop_rgb(plate.get(), 1, 0.10, 0.09, 0.09);
    cairo_set_source(cr, plate.get());
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 1.6);
    auto rim = Brass_Gradient(1, 31);
    cairo_set_source(cr, rim.get());
    cairo_stroke(cr);
    // A valve hand wheel: rim, four spokes, and a red hub.
    cairo_arc(cr, 16, 16, 10, 0, 2 * PI);
    cairo_set_line_width(cr, 4.0);
    cairo_set_source_rgb(cr, 0.08, 0.05, 0.02);
    cairo_stroke_preserve(cr);
    auto wheel = Brass_Gradient(6, 26);
    cairo_set_line_width(cr, 2.6);
    cairo_set_source(cr, wheel.get());
    cairo_stroke(cr);
    for (int i = 0; i < 4; ++i) {
        // Spokes on the diagonals, from radius 3 to 9. Their inner ends vanish under the hub of
        // radius 3.6, and their outer ends meet the brass rim, whose inner edge is at 8.7.
        double a = PI / 4 + i * PI / 2;
        cairo_move_to(cr, 16 + 3 * std::cos(a), 16 + 3 * std::sin(a));
        cairo_line_to(cr, 16 + 9 * std::cos(a), 16 + 9 * std::sin(a));
    }
    cairo_set_line_width(cr, 2.2);
    cairo_set_source(cr, wheel.get());
    cairo_stroke(cr);
    cairo_arc(cr, 16, 16, 3.6, 0, 2 * PI);
    cairo_set_source_rgb(cr, 0.95, 0.08, 0.05);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 1.0);
    cairo_set_source_rgb(cr, 0.2, 0.02, 0.01);
    cairo_stroke(cr);
    return pic;
}

// Make_Image sends exactly these six members here. Other members are refused with an exception
// naming their file.
Picture Make_Button_Icon(Images image) {
    switch (image) {
        case Images::bricks:
            return Icon_Build_Node();
        case Images::bricks2:
            return Icon_Build_Pipe();
        case Images::destroy:
            return Icon_Destroy();
        case Images::upgrade:
            return Icon_Upgrade();
        case Images::fastforward:
            return Icon_Fast_Forward();
        case Images::menuicon:
            return Icon_Menu();
        default:
            break;
    }
    throw std::invalid_argument("not a button icon: " + std::string(Image_File(image)));
}

bool Is_Jpeg(Images image) {
    std::string_view name = Image_File(image);
    // The length test keeps size() - 4 from wrapping round on a short name. Generate_Data picks
    // the encoder by this answer, so a file's name and its format agree.
    return name.size() > 4 && name.substr(name.size() - 4) == "_jpg";
}

// Must agree with the sizes the makers draw: Make_City is three times SPRITE_SQUARE wide, the
// other sprites one.
int Sprite_Squares(Images image) {
    switch (image) {
        case Images::node:
        case Images::node_u:
        case Images::maker:
        case Images::maker_u:
        case Images::well:
            return 1;
        case Images::city1:
            return 3;
        default:
            return 0;
    }
}

Picture Make_Image(Images image) {
    // There is no default case, so a compiler that checks switches over enums can point out a new
    // member without a maker. At run time such a value reaches the throw below.
    switch (image) {
        case Images::i006metal:
            return Make_Metal();
        case Images::i32:
            return Make_Window_Icon();
        case Images::back:
            return Make_Backdrop();
        case Images::bolt:
            return Make_Bolt();
        case Images::bricks:
        case Images::bricks2:
        case Images::destroy:
        case Images::fastforward:
        case Images::upgrade:
        case Images::menuicon:
            return Make_Button_Icon(image);
        case Images::city1:
            return Make_City();
        case Images::greenrust:
            return Make_Green_Rust();
        case Images::header:
            return Make_Banner(320, 96);
        case Images::headersm:
            return Make_Banner(208, 72);
        case Images::letters:
            return Make_Title_Lettering();
        case Images::mainmenu:
            return Make_Title_Picture();
        case Images::maker:
            return Make_Maker(true);
        case Images::maker_u:
            return Make_Maker(false);
        case Images::node:
            return Make_Node(true);
        case Images::node_u:
            return Make_Node(false);
        case Images::rivets:
            return Make_Rivets();
        case Images::stormsample:
            return Make_Storm_Sample();
        case Images::well:
            return Make_Well();
    }
    throw std::invalid_argument("unknown picture");
}

}  // namespace tolvane::assets
