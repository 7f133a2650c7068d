// The title screen: the picture of the domed City on its barren world, and the name over it.
#include <algorithm>
#include <cmath>
#include <vector>

#include "assets/images.h"

namespace tolvane::assets {

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr int W = 1024, H = 768;
// The sky gradient, stars, hills, plain and pits are placed from this row, but the City and the
// steam makers have fixed coordinates, so moving it shifts the land without them.
constexpr double HORIZON = 430.0;

// A soft round cloud of steam, brightest at its centre.
void Puff(cairo_t* cr, double x, double y, double r, double alpha) {
    // The inner circle sits up and to the left, about 0.39 r from the centre, which puts the
    // highlight there. It still lies wholly inside the outer one, so the gradient covers the whole
    // disc, and the last stop has zero alpha to leave no visible rim.
    Pattern_Ptr p(cairo_pattern_create_radial(x - r * 0.25, y - r * 0.3, r * 0.05, x, y, r));
    cairo_pattern_add_color_stop_rgba(p.get(), 0, 0.95, 0.92, 0.90, alpha);
    cairo_pattern_add_color_stop_rgba(p.get(), 0.6, 0.75, 0.70, 0.72, alpha * 0.6);
    cairo_pattern_add_color_stop_rgba(p.get(), 1, 0.5, 0.45, 0.5, 0.0);
    cairo_arc(cr, x, y, r, 0, 2 * PI);
    cairo_set_source(cr, p.get());
    cairo_fill(cr);
}

// A plume rising from (x, y) and drifting to the right as it spreads.
void Plume(cairo_t* cr, Rng& rng, double x, double y, double scale) {
    for (int i = 0; i < 14; ++i) {
        // t runs from 0 at the mouth to exactly 1 at the last puff. The drift grows with t
        // squared, so the plume leaves almost upright and then bends. At scale 1 the last puff is
        // 150 up and about 90 across, with radius 38 and alpha 0.11.
        double t = i / 13.0;
        double px = x + t * t * 90 * scale + rng.Uniform(-4, 4) * scale;
        double py = y - t * 150 * scale;
        Puff(cr, px, py, (8 + 30 * t) * scale, 0.55 * (1.0 - t * 0.8));
    }
}

// A range of hills: a ridge line from noise, filled down to the bottom in one colour.
void Ridge(cairo_t* cr, const Fractal_Noise& noise, double row, double base, double amplitude,
           const Rgba& colour) {
    cairo_move_to(cr, 0, H);
    for (int x = 0; x <= W; x += 4) {
        double n = noise.At(x / static_cast<double>(W), row);
        // Folding the noise with fabs turns its zero crossings into sharp valleys, and keeps pow
        // from getting a negative base, which would give NaN. The peak is never negative, so the
        // ridge never dips below base: with n = 0.5 and amplitude 110 it rises about 82 pixels.
        double peak = std::pow(std::fabs(n) * 1.6, 1.3);
        cairo_line_to(cr, x, base - amplitude * peak);
    }
    cairo_line_to(cr, W, H);
    cairo_close_path(cr);
    Set_Source(cr, colour);
    cairo_fill(cr);
}

// A distant steam maker: a small boiler and chimney with its plume.
void Distant_Maker(cairo_t* cr, Rng& rng, double x, double y, double k) {
    // (x, y) is the middle of the boiler's foot and k scales every part. The chimney goes first
    // because its lowest k pixels are hidden behind the boiler.
    cairo_rectangle(cr, x - 2 * k, y - 26 * k, 4 * k, 14 * k);
    cairo_set_source_rgb(cr, 0.10, 0.08, 0.08);
    cairo_fill(cr);
    Rounded_Rect(cr, x - 9 * k, y - 13 * k, 18 * k, 13 * k, 3 * k);
    cairo_set_source_rgb(cr, 0.35, 0.20, 0.12);
    cairo_fill(cr);
    cairo_rectangle(cr, x - 3 * k, y - 7 * k, 6 * k, 4 * k);
    cairo_set_source_rgb(cr, 1.0, 0.6, 0.2);
    cairo_fill(cr);
    // The first puff has radius 3.6 k, so starting 4 k above the chimney's top makes it just clear
    // the rim.
    Plume(cr, rng, x, y - 30 * k, 0.45 * k);
}

}  // namespace

// Paints the scene from back to front on one cairo context, each layer covering part of the last:
// sky, giant and moon, hills, ground, pits, pipes, steam makers, City and a final darkening. The
// order of the blocks therefore decides what hides what. The ground alone is written pixel by
// pixel, between Flush and Dirty. One generator with a fixed seed serves all the random details,
// so adding or removing a single draw changes everything random that comes after it.
Picture Make_Title_Picture() {
    Picture pic(W, H);
    auto ctx = pic.Context();
    cairo_t* cr = ctx.get();
    Rng rng(0x717E);

    Pattern_Ptr sky(cairo_pattern_create_linear(0, 0, 0, HORIZON));
    cairo_pattern_add_color_stop_rgb(sky.get(), 0.0, 0.04, 0.04, 0.10);
    cairo_pattern_add_color_stop_rgb(sky.get(), 0.55, 0.17, 0.10, 0.20);
    cairo_pattern_add_color_stop_rgb(sky.get(), 0.85, 0.50, 0.26, 0.24);
    cairo_pattern_add_color_stop_rgb(sky.get(), 1.0, 0.86, 0.50, 0.28);
    cairo_rectangle(cr, 0, 0, W, HORIZON + 2);
    cairo_set_source(cr, sky.get());
    cairo_fill(cr);
    for (int i = 0; i < 420; ++i) {
        double x = rng.Uniform(0, W), y = rng.Uniform(0, HORIZON * 0.8);
        // Stars fade towards the horizon haze. The lowest possible y is 344 and the divisor is
        // 387, so the factor stays above 0.11 and the alpha never goes negative.
        double b = rng.Uniform(0.3, 1.0) * (1.0 - y / (HORIZON * 0.9));
        double r = rng.Uniform() < 0.06 ? 1.3 : 0.7;
        cairo_arc(cr, x, y, r, 0, 2 * PI);
        cairo_set_source_rgba(cr, 0.9, 0.92, 1.0, b);
        cairo_fill(cr);
    }

    // A ringed giant low in the sky, and a small moon.
    const double px = 860, py = 150, pr = 92;
    // Strokes part of a flattened, tilted ellipse. The transform is undone before the stroke,
    // since cairo keeps the path across a restore but would otherwise squash the line width along
    // with the shape.
    auto ring = [&](double a0, double a1) {
        cairo_save(cr);
        cairo_translate(cr, px, py);
        cairo_rotate(cr, -0.32);
        cairo_scale(cr, 1.0, 0.22);
        cairo_arc(cr, 0, 0, pr * 1.75, a0, a1);
        cairo_restore(cr);
        cairo_set_line_width(cr, 9);
        cairo_set_source_rgba(cr, 0.85, 0.70, 0.55, 0.55);
        cairo_stroke(cr);
    };
    // With y pointing down, PI to 2 PI is the upper, far half of the ring. It is drawn before the
    // giant so that the disc hides its middle; the near half follows once the disc is done.
    ring(PI, 2 * PI);
    cairo_save(cr);
    cairo_arc(cr, px, py, pr, 0, 2 * PI);
    // The clip lets the bands and the shading be laid on with plain paints that stay within the
    // disc. It must be lifted before the near half of the ring, which reaches beyond the disc.
    cairo_clip(cr);
    Pattern_Ptr giant(cairo_pattern_create_linear(0, py - pr, 0, py + pr));
    for (int i = 0; i <= 12; ++i) {
        double t = i / 12.0;
        // b swings between 0 and 1 about three and a half times from top to bottom, which makes
        // the light and dark bands.
        double b = 0.5 + 0.5 * std::sin(t * 23.0);
        cairo_pattern_add_color_stop_rgb(giant.get(), t, 0.55 + 0.25 * b, 0.42 + 0.15 * b, 0.35 + 0.05 * b);
    }
    cairo_paint(cr);
    cairo_set_source(cr, giant.get());
    cairo_paint(cr);
    // The clear centre is offset up and to the left, so the giant looks lit from there and sinks
    // into dark at the lower right.
    Pattern_Ptr night(
        cairo_pattern_create_radial(px - pr * 0.45, py - pr * 0.35, pr * 0.2, px, py, pr * 1.25));
    cairo_pattern_add_color_stop_rgba(night.get(), 0, 0, 0, 0, 0.0);
    cairo_pattern_add_color_stop_rgba(night.get(), 0.6, 0.02, 0.02, 0.06, 0.45);
    cairo_pattern_add_color_stop_rgba(night.get(), 1, 0.02, 0.02, 0.06, 0.95);
    cairo_set_source(cr, night.get());
    cairo_paint(cr);
    cairo_restore(cr);
    ring(0, PI);
    cairo_arc(cr, 610, 78, 15, 0, 2 * PI);
    Pattern_Ptr moon(cairo_pattern_create_radial(604, 72, 2, 610, 78, 15));
    cairo_pattern_add_color_stop_rgb(moon.get(), 0, 0.95, 0.92, 0.85);
    cairo_pattern_add_color_stop_rgb(moon.get(), 1, 0.45, 0.42, 0.45);
    cairo_set_source(cr, moon.get());
    cairo_fill(cr);

    // Ranges fading into the haze, then the plain.
    Fractal_Noise hills(0x4111, 3, 6, 0.5);
    Ridge(cr, hills, 0.1, HORIZON - 8, 110, {0.42, 0.25, 0.27, 1});
    Ridge(cr, hills, 0.4, HORIZON + 6, 80, {0.27, 0.16, 0.18, 1});
    Ridge(cr, hills, 0.7, HORIZON + 22, 45, {0.16, 0.10, 0.11, 1});
    Fractal_Noise ground(0x6200D, 4, 6, 0.55);
    // Cairo needs its pending drawing finished before pixels are touched directly, and must be
    // told afterwards that they changed, so the loop has to stay between this call and Dirty.
    pic.Flush();
    const int ground_top = static_cast<int>(HORIZON + 22);
    for (int y = ground_top; y < H; ++y) {
        double depth = (y - ground_top) / static_cast<double>(H - ground_top);
        for (int x = 0; x < W; ++x) {
            Rgba old = pic.Get(x, y);
            // Perspective: the noise is squeezed vertically towards the horizon.
            double n = ground.At(x / static_cast<double>(W) / (0.3 + depth), depth * depth * 0.9);
            Rgba soil = Mix(Rgba{0.23, 0.15, 0.13, 1}, Rgba{0.09, 0.065, 0.06, 1}, depth * 0.8);
            // The random term adds a fine grain to each pixel. It takes one draw per pixel, so a
            // change to the ground's size also alters the pits, towers and smoke drawn later.
            soil = Scale(soil, 1.0 + n * 0.45 + (rng.Uniform() - 0.5) * 0.05);
            // Over the first 6 percent of the depth, about 19 rows, the soil fades in over the
            // nearest hill's colour, so no hard line shows where the plain begins.
            double blend = Smoothstep(0.0, 0.06, depth);
            pic.Set(x, y, Mix(old, soil, blend));
        }
    }
    pic.Dirty();
    for (int i = 0; i < 26; ++i) {
        double y = rng.Uniform(HORIZON + 40, H);
        // Pits shrink with distance: this is about 0.12 at the highest row allowed and 1 at the
        // bottom edge, and it multiplies the radius.
        double depth = (y - HORIZON) / (H - HORIZON);
        double x = rng.Uniform(0, W), r = rng.Uniform(6, 40) * depth;
        cairo_save(cr);
        cairo_translate(cr, x, y);
        cairo_scale(cr, 1.0, 0.28);
        cairo_arc(cr, 0, 0, r, 0, 2 * PI);
        cairo_restore(cr);
        cairo_set_source_rgba(cr, 0.02, 0.01, 0.01, 0.22);
        cairo_fill(cr);
        cairo_save(cr);
        cairo_translate(cr, x, y + r * 0.06);
        cairo_scale(cr, 1.0, 0.28);
        // Only the lower part of the ellipse is stroked, slightly below the dark fill, to suggest
        // light on the near rim.
        cairo_arc(cr, 0, 0, r, 0.1 * PI, 0.9 * PI);
        cairo_restore(cr);
        cairo_set_line_width(cr, 1.5);
        cairo_set_source_rgba(cr, 0.55, 0.35, 0.28, 0.5);
        cairo_stroke(cr);
    }

    // Steam makers out on the plain, and the copper pipes that bring their steam to the City.
    const double cx = 330, cy = 600;
    // A steam maker's foot and its scale. The scale also sets the pipe's thickness, and in the
    // table it grows with y so that nearer makers look larger.
    struct Site {
        double x, y, k;
    };
    const Site sites[] = {{90, 480, 1.0}, {560, 470, 0.9}, {760, 500, 1.2}, {200, 700, 2.0}};
    for (const Site& s : sites) {
        cairo_move_to(cr, s.x, s.y - 4 * s.k);
        // Both control points share the middle x, so the pipe swings over in an S and arrives
        // level. All the pipes end at one point inside the dome, where the City painted later
        // covers the joint.
        cairo_curve_to(cr, (s.x + cx) / 2, s.y, (s.x + cx) / 2, cy - 10, cx, cy - 10);
        cairo_set_line_width(cr, 4.5 * s.k);
        cairo_set_source_rgb(cr, 0.08, 0.04, 0.02);
        // The path is kept so that a narrower copper stroke can go on top, leaving a dark edge of
        // 0.95 k on each side.
        cairo_stroke_preserve(cr);
        cairo_set_line_width(cr, 2.6 * s.k);
        cairo_set_source_rgb(cr, 0.78, 0.45, 0.22);
        cairo_stroke(cr);
    }
    // A separate loop, so that no pipe is drawn across a steam maker.
    for (const Site& s : sites) Distant_Maker(cr, rng, s.x, s.y, s.k);

    // The City: a warm glow, the towers, a great glass dome and its brass ring.
    Pattern_Ptr glow(cairo_pattern_create_radial(cx, cy - 60, 20, cx, cy - 60, 260));
    cairo_pattern_add_color_stop_rgba(glow.get(), 0, 1.0, 0.65, 0.30, 0.35);
    cairo_pattern_add_color_stop_rgba(glow.get(), 1, 1.0, 0.5, 0.2, 0.0);
    cairo_arc(cr, cx, cy - 60, 260, 0, 2 * PI);
    cairo_set_source(cr, glow.get());
    cairo_fill(cr);
    const double rx = 175, ry = 165;
    // Leaves the upper half of an ellipse as the current path and paints nothing. The caller
    // fills, clips or strokes it, so all three uses share exactly one outline.
    auto dome = [&]() {
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        cairo_scale(cr, rx, ry);
        cairo_arc(cr, 0, 0, 1, PI, 2 * PI);
        cairo_close_path(cr);
        cairo_restore(cr);
    };
    dome();
    Pattern_Ptr inside(cairo_pattern_create_linear(0, cy - ry, 0, cy));
    cairo_pattern_add_color_stop_rgb(inside.get(), 0, 0.08, 0.14, 0.22);
    cairo_pattern_add_color_stop_rgb(inside.get(), 1, 0.30, 0.22, 0.20);
    cairo_set_source(cr, inside.get());
    cairo_fill(cr);
    cairo_save(cr);
    dome();
    // This clip holds for the towers, glass, ribs and bands, until the restore just before the
    // dome's outline.
    cairo_clip(cr);
    for (int i = 0; i < 26; ++i) {
        double tx = cx - rx * 0.9 + rng.Uniform() * rx * 1.8;
        // The height of the dome above tx, from the ellipse equation. For a tower 105 pixels off
        // centre the root is 0.8, so reach is 132 and the tower is 33 to 112 high. It is measured
        // at the left wall only; the clip trims whatever pokes out on the right.
        double reach = ry * std::sqrt(std::max(0.0, 1.0 - std::pow((tx - cx) / rx, 2.0)));
        double th = rng.Uniform(0.25, 0.85) * reach, tw = rng.Uniform(14, 30);
        Pattern_Ptr face(cairo_pattern_create_linear(tx, 0, tx + tw, 0));
        cairo_pattern_add_color_stop_rgb(face.get(), 0, 0.30, 0.24, 0.24);
        cairo_pattern_add_color_stop_rgb(face.get(), 1, 0.12, 0.10, 0.12);
        cairo_rectangle(cr, tx, cy - th, tw, th);
        cairo_set_source(cr, face.get());
        cairo_fill(cr);
        cairo_move_to(cr, tx - 2, cy - th);
        cairo_line_to(cr, tx + tw / 2, cy - th - rng.Uniform(4, 16));
        cairo_line_to(cr, tx + tw + 2, cy - th);
        cairo_close_path(cr);
        cairo_set_source_rgb(cr, 0.35, 0.22, 0.12);
        cairo_fill(cr);
        for (double wy = cy - th + 6; wy < cy - 6; wy += 8)
            for (double wx = tx + 3; wx < tx + tw - 4; wx += 6)
                if (rng.Uniform() < 0.5) {
                    cairo_rectangle(cr, wx, wy, 3, 4);
                    cairo_set_source_rgba(cr, 1.0, 0.80, 0.42, rng.Uniform(0.6, 1.0));
                    cairo_fill(cr);
                }
    }
    Pattern_Ptr glass(cairo_pattern_create_radial(cx - 70, cy - 120, 10, cx, cy - 40, 200));
    cairo_pattern_add_color_stop_rgba(glass.get(), 0, 0.85, 0.95, 1.0, 0.35);
    cairo_pattern_add_color_stop_rgba(glass.get(), 0.55, 0.45, 0.65, 0.80, 0.10);
    cairo_pattern_add_color_stop_rgba(glass.get(), 1, 0.25, 0.40, 0.55, 0.35);
    cairo_set_source(cr, glass.get());
    // Painted after the towers so that they appear behind glass: nearly clear in between, with
    // more tint at the highlight and towards the rim.
    cairo_paint(cr);
    for (int i = 1; i < 8; ++i) {
        double k = -1.0 + i / 4.0;
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        // k runs from -0.75 to 0.75, and each rib is a quarter ellipse from the dome's top to its
        // base. The middle rib has k = 0, and the added 0.01 keeps its scale from being zero,
        // which cairo rejects as an invalid matrix.
        cairo_scale(cr, rx * std::fabs(k) + 0.01, ry);
        cairo_arc(cr, 0, 0, 1, k < 0 ? PI : 1.5 * PI, k < 0 ? 1.5 * PI : 2 * PI);
        cairo_restore(cr);
        cairo_set_line_width(cr, 2.0);
        cairo_set_source_rgba(cr, 0.85, 0.62, 0.28, 0.55);
        cairo_stroke(cr);
    }
    for (double level : {0.35, 0.65, 0.88}) {
        // Half the dome's width at this height, so each band ends on the outline: at level 0.65 it
        // is about 133 pixels.
        double half = rx * std::sqrt(1 - level * level);
        cairo_move_to(cr, cx - half, cy - ry * level);
        cairo_line_to(cr, cx + half, cy - ry * level);
        cairo_set_line_width(cr, 2.0);
        cairo_set_source_rgba(cr, 0.85, 0.62, 0.28, 0.55);
        cairo_stroke(cr);
    }
    cairo_restore(cr);
    // Stroked after the clip is lifted, or the outer half of the line would be cut off.
    dome();
    cairo_set_line_width(cr, 4);
    cairo_set_source_rgb(cr, 0.30, 0.19, 0.07);
    cairo_stroke(cr);
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx - 14, ry - 14);
    cairo_arc(cr, 0, 0, 1, 1.10 * PI, 1.36 * PI);
    cairo_restore(cr);
    cairo_set_line_width(cr, 5);
    // The cap is set outside the save and restore pair, so the mast stroked next has round ends
    // too.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.45);
    cairo_stroke(cr);
    cairo_move_to(cr, cx, cy - ry);
    cairo_line_to(cr, cx, cy - ry - 40);
    cairo_set_line_width(cr, 3);
    cairo_set_source_rgb(cr, 0.12, 0.08, 0.05);
    cairo_stroke(cr);
    cairo_arc(cr, cx, cy - ry - 42, 4, 0, 2 * PI);
    cairo_set_source_rgb(cr, 1.0, 0.1, 0.05);
    cairo_fill(cr);
    Puff(cr, cx, cy - ry - 42, 14, 0.25);
    // Chimneys on either side of the dome, smoking.
    for (double sx : {cx - rx - 18, cx + rx + 14}) {
        cairo_rectangle(cr, sx - 7, cy - 120, 14, 120);
        Pattern_Ptr iron(cairo_pattern_create_linear(sx - 7, 0, sx + 7, 0));
        cairo_pattern_add_color_stop_rgb(iron.get(), 0, 0.10, 0.08, 0.08);
        cairo_pattern_add_color_stop_rgb(iron.get(), 0.35, 0.40, 0.34, 0.30);
        cairo_pattern_add_color_stop_rgb(iron.get(), 1, 0.08, 0.06, 0.06);
        cairo_set_source(cr, iron.get());
        cairo_fill(cr);
        cairo_rectangle(cr, sx - 10, cy - 126, 20, 8);
        // The cap is 3 pixels wider than the shaft on each side; a cairo gradient extends its end
        // colours, so the same pattern still fits.
        cairo_set_source(cr, iron.get());
        cairo_fill(cr);
        Plume(cr, rng, sx, cy - 135, 0.9);
    }
    // Drawn after the dome so that it covers the straight lower edge of its outline.
    Rounded_Rect(cr, cx - rx - 10, cy - 6, 2 * rx + 20, 34, 8);
    auto brass = Brass_Gradient(cy - 6, cy + 28);
    cairo_set_source(cr, brass.get());
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 2.5);
    cairo_set_source_rgb(cr, 0.15, 0.08, 0.02);
    cairo_stroke(cr);
    for (double x = cx - rx + 4; x < cx + rx; x += 18) Draw_Rivet(cr, x, cy + 3, 2.2, {0.55, 0.38, 0.12, 1});
    Rounded_Rect(cr, cx - 16, cy + 4, 32, 24, 4);
    cairo_set_source_rgb(cr, 1.0, 0.78, 0.38);
    cairo_fill(cr);

    // Darken the edges so the eye goes to the City and the menu.
    Pattern_Ptr vignette(cairo_pattern_create_radial(W / 2.0, H / 2.0, 200, W / 2.0, H / 2.0, 700));
    cairo_pattern_add_color_stop_rgba(vignette.get(), 0, 0, 0, 0, 0);
    cairo_pattern_add_color_stop_rgba(vignette.get(), 1, 0, 0, 0, 0.55);
    cairo_set_source(cr, vignette.get());
    cairo_paint(cr);
    return pic;
}

// Everything is centred on x = 256, the middle of the 512 pixel width.
Picture Make_Title_Lettering() {
    // As high as the title picture; the game scales it to the window's height and draws it at the
    // top left, beside the menu.
    Picture pic(512, H);
    auto ctx = pic.Context();
    cairo_t* cr = ctx.get();
    const std::string name = "Tolvane";
    cairo_set_font_face(cr, Font_Face(Face::SERIF_BOLD));
    cairo_set_font_size(cr, 100);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, name.c_str(), &ext);
    // Text width grows in proportion to font size, so one measurement at 100 is enough to make the
    // name 420 wide: a measured 350 would give size 120.
    double size = 100 * 420.0 / ext.width;
    Brass_Text(cr, name, Face::SERIF_BOLD, size, 256, 128, true, 3.0);

    // A brass rule with a cog at its middle, and the subtitle under it.
    const double rule_y = 200;
    for (double side : {-1.0, 1.0}) {
        cairo_move_to(cr, 256 + side * 26, rule_y);
        // Both halves join one path, stroked dark and then brass. They start 26 pixels from the
        // centre to leave room for the cog.
        cairo_line_to(cr, 256 + side * 205, rule_y);
    }
    cairo_set_line_width(cr, 6);
    cairo_set_source_rgba(cr, 0.08, 0.04, 0.01, 0.9);
    cairo_stroke_preserve(cr);
    auto brass = Brass_Gradient(rule_y - 2, rule_y + 2);
    cairo_set_line_width(cr, 3.5);
    cairo_set_source(cr, brass.get());
    cairo_stroke(cr);
    for (double x : {70.0, 442.0}) Draw_Rivet(cr, x, rule_y, 4, {0.85, 0.65, 0.30, 1});
    Draw_Cog(cr, 256, rule_y, 20, 12, 0.0, {0.85, 0.63, 0.25, 1});
    cairo_arc(cr, 256, rule_y, 5, 0, 2 * PI);
    cairo_set_source_rgb(cr, 0.9, 0.1, 0.05);
    cairo_fill(cr);

    cairo_set_font_face(cr, Font_Face(Face::SANS_CONDENSED_BOLD));
    cairo_set_font_size(cr, 21);
    const std::string sub = "S T E A M   A G A I N S T   T H E   W I L D S";
    // The font has changed, so the extents must be measured again.
    cairo_text_extents(cr, sub.c_str(), &ext);
    // Subtracting the bearing centres the ink itself, not the text origin. With width 400 and
    // bearing 2, sx is 54 and the ink runs from 56 to 456.
    double sx = 256 - ext.width / 2 - ext.x_bearing, sy = 246;
    cairo_move_to(cr, sx + 2, sy + 2);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.8);
    cairo_show_text(cr, sub.c_str());
    // Showing text moves the current point to its end, so the position is set again before the
    // light copy goes over its shadow.
    cairo_move_to(cr, sx, sy);
    cairo_set_source_rgb(cr, 0.95, 0.82, 0.55);
    cairo_show_text(cr, sub.c_str());
    return pic;
}

}  // namespace tolvane::assets
