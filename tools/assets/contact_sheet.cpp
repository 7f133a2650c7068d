// One overview picture of every generated image, at its own size and as the game shows it:
// sprites at 15- and 21-pixel squares over the backdrop, a patch of map with a small network,
// tiled textures, a menu button and the composed title screen.
#include "assets/contact_sheet.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "assets/images.h"

namespace tolvane::assets {

namespace {

// Builds every image once, draws them section by section onto one tall canvas, and returns a copy
// cut to the height used. The layout class holds the running position: a caller reserves a box,
// gets its corner back and draws there itself. Layout and drawing helpers share one cairo context,
// so text code sets its font and colour afresh each time, and clips are wrapped in save and
// restore. Game views are imitated by scaling sprites to square sizes and laying textures, frames
// and labels over each other in painting order. Nothing is written to disk here; the caller gets
// the picture.
constexpr int SHEET_W = 1700;
constexpr double PI = 3.14159265358979323846;

// Places boxes left to right, wrapping into rows, each with a caption under it.
class Layout {
  public:
    // The context is borrowed, not owned, and must outlive the layout.
    explicit Layout(cairo_t* cr_) : cr(cr_) {}
    // Ends the open row first, so a heading starts at the left margin. On a fresh sheet y goes
    // from 16 to 26, the text's baseline is at 46 and the next row starts at 58.
    void Heading(const std::string& text) {
        Newline();
        y += 10;
        cairo_set_font_face(cr, Font_Face(Face::SANS_BOLD));
        cairo_set_font_size(cr, 20);
        cairo_set_source_rgb(cr, 0.95, 0.85, 0.6);
        cairo_move_to(cr, MARGIN, y + 20);
        cairo_show_text(cr, text.c_str());
        y += 32;
    }
    // Reserves a box and returns its top-left corner; the caption goes below it.
    std::pair<double, double> Place(double w, double h, const std::string& caption) {
        // The second test keeps a box that is too wide for any row from starting a new one when it
        // is already first in its row; it is placed there and runs over the margin.
        if (x + w > SHEET_W - MARGIN && x > MARGIN) Newline();
        // Kept before x moves on, because the caller needs the corner of this box and not of the
        // next.
        double bx = x, by = y;
        cairo_set_font_face(cr, Font_Face(Face::SANS));
        cairo_set_font_size(cr, 11);
        cairo_set_source_rgb(cr, 0.8, 0.8, 0.8);
        cairo_move_to(cr, bx, by + h + 14);
        cairo_show_text(cr, caption.c_str());
        cairo_text_extents_t ext;
        cairo_text_extents(cr, caption.c_str(), &ext);
        // A caption wider than its box widens the slot, so neighbouring captions do not collide: a
        // box of 32 with a caption of 120 moves x on by 138.
        x += std::max(w, ext.x_advance) + GAP;
        // The caption's baseline is 14 below the box; the 20 leaves room for descenders. The
        // tallest box decides the row.
        row_h = std::max(row_h, h + 20);
        return {bx, by};
    }
    // Moves down only if something was placed in the row, so calling it twice in a row adds no
    // extra space. A row 100 high moves y on by 118.
    void Newline() {
        if (x > MARGIN) y += row_h + GAP;
        x = MARGIN;
        row_h = 0;
    }
    // Counts the row still open, so the value is right whether or not Newline came before.
    double Bottom() const { return y + row_h + MARGIN; }

  private:
    static constexpr double MARGIN = 16, GAP = 18;
    cairo_t* cr;
    double x = MARGIN, y = MARGIN, row_h = 0;
};

// Paints without a clip of its own: outside the picture the source is transparent, so only its own
// area changes. The filter belongs to the source pattern and must be set after it. Callers pass
// smooth = false where exact pixels matter.
void Blit(cairo_t* cr, const Picture& p, double x, double y, bool smooth = true) {
    cairo_save(cr);
    cairo_set_source_surface(cr, p.Surface(), x, y);
    cairo_pattern_set_filter(cairo_get_source(cr), smooth ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_restore(cr);
}

// Draws p magnified by an integer factor, pixel for pixel, over a checkerboard.
void Blit_Magnified(cairo_t* cr, const Picture& p, double x, double y, int k) {
    for (int j = 0; j < p.Height() * k; j += 4)
        for (int i = 0; i < p.Width() * k; i += 4) {
            // Cells stay 4 sheet pixels wide whatever k is, and alternate between two greys so
            // that transparent parts show.
            double g = ((i / 4 + j / 4) % 2) ? 0.55 : 0.42;
            cairo_rectangle(cr, x + i, y + j, 4, 4);
            cairo_set_source_rgb(cr, g, g, g);
            cairo_fill(cr);
        }
    cairo_save(cr);
    // Moving before scaling keeps x and y in sheet pixels; in the other order the position would
    // be multiplied by k as well.
    cairo_translate(cr, x, y);
    cairo_scale(cr, k, k);
    cairo_set_source_surface(cr, p.Surface(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_restore(cr);
}

void Tile(cairo_t* cr, const Picture& p, double x, double y, double w, double h) {
    cairo_save(cr);
    // Cuts off the last tiles in each direction: a 64-pixel tile over a width of 100 is drawn at 0
    // and 64, and the second shows only 36 pixels. The picture must not have a zero side, or the
    // loops below would not advance.
    cairo_rectangle(cr, x, y, w, h);
    cairo_clip(cr);
    for (double ty = 0; ty < h; ty += p.Height())
        for (double tx = 0; tx < w; tx += p.Width()) Blit(cr, p, x + tx, y + ty);
    cairo_restore(cr);
}

// A sprite scaled as the game does it: the square's width times its squares, by nearest pixel.
Picture Game_Sprite(const Picture& sprite, int squares, int square_px) {
    // The height follows the sprite's proportions, rounded down: 2 squares of 15 pixels and a
    // 64x96 sprite give 30x45.
    int w = square_px * squares;
    int h = w * sprite.Height() / sprite.Width();
    return sprite.Scaled(w, h, false);
}

// The five-line brass frame of the game's panels, drawn inward.
void Brass_Edging(cairo_t* cr, double x, double y, double w, double h) {
    const double colours[5][3] = {{75, 63, 31}, {125, 99, 30}, {160, 120, 40}, {75, 63, 31}, {0, 0, 0}};
    for (int i = 0; i < 5; ++i) {
        // The half pixel puts each one-pixel line on pixel centres, so it stays crisp. Line i lies
        // i pixels further in: for w = 100 the fifth covers columns 4 and 95.
        cairo_rectangle(cr, x + i + 0.5, y + i + 0.5, w - 2 * i - 1, h - 2 * i - 1);
        cairo_set_line_width(cr, 1);
        cairo_set_source_rgb(cr, colours[i][0] / 255, colours[i][1] / 255, colours[i][2] / 255);
        cairo_stroke(cr);
    }
}

void Label(cairo_t* cr, const std::string& before, const std::string& hot, const std::string& after, double x,
           double y, double size) {
    cairo_set_font_face(cr, Font_Face(Face::SANS));
    cairo_set_font_size(cr, size);
    // One move is enough for all three parts, because showing text leaves the current point at its
    // end and changing colour does not move it.
    cairo_move_to(cr, x, y);
    cairo_set_source_rgb(cr, 50 / 255.0, 200 / 255.0, 20 / 255.0);
    cairo_show_text(cr, before.c_str());
    cairo_set_source_rgb(cr, 200 / 255.0, 200 / 255.0, 0);
    cairo_show_text(cr, hot.c_str());
    cairo_set_source_rgb(cr, 50 / 255.0, 200 / 255.0, 20 / 255.0);
    cairo_show_text(cr, after.c_str());
}

}  // namespace

Picture Substitute_Red(const Picture& sprite, int red) {
    // Picture holds its surface in a unique_ptr and so cannot be copied; unsmoothed scaling to the
    // same size makes an exact duplicate, and the caller's sprite stays untouched.
    Picture out = sprite.Scaled(sprite.Width(), sprite.Height(), false);
    out.Flush();
    for (int y = 0; y < out.Height(); ++y)
        for (int x = 0; x < out.Width(); ++x) {
            // Get returns straight colour, so a half-transparent lamp pixel is recognised like an
            // opaque one.
            Rgba c = out.Get(x, y);
            int r = static_cast<int>(std::lround(c.r * 255)), g = static_cast<int>(std::lround(c.g * 255)),
                b = static_cast<int>(std::lround(c.b * 255));
            // The limits are strict: (201, 0, 0) is replaced and (200, 0, 0) is not. Alpha is
            // kept, and red is expected on a scale of 0 to 255.
            if (c.a > 0 && r > 200 && g < 30 && b < 30) out.Set(x, y, {red / 255.0, 0, 0, c.a});
        }
    out.Dirty();
    return out;
}

Picture Make_Contact_Sheet() {
    std::map<Images, Picture> pics;
    // Each image is made once and the map is not changed afterwards, so the references taken from
    // it below stay valid. Looking up an image absent from ALL_IMAGES would throw.
    for (Images image : ALL_IMAGES) pics.emplace(image, Make_Image(image));
    const Picture& back = pics.at(Images::back);

    // Draw onto a tall canvas, then crop it to what was used.
    Picture canvas(SHEET_W, 4200);
    auto ctx = canvas.Context();
    cairo_t* cr = ctx.get();
    cairo_set_source_rgb(cr, 0.13, 0.13, 0.14);
    cairo_paint(cr);
    Layout lay(cr);

    lay.Heading(
        "Sprites: own size; at 15 px squares (height 768) with lamps lit and dark; at 21 px (1080); at 43 px "
        "(2160)");
    // Scaled once here and reused behind the sprites, the map and the storm.
    Picture back768 = back.Scaled(806, 806, true);
    for (Images image :
         {Images::node, Images::node_u, Images::maker, Images::maker_u, Images::well, Images::city1}) {
        const Picture& s = pics.at(image);
        int n = Sprite_Squares(image);
        Picture g15 = Game_Sprite(s, n, 15), g21 = Game_Sprite(s, n, 21), g43 = Game_Sprite(s, n, 43);
        // Must match the positions used below: the sprite, two copies at 15, one at 21 and one at
        // 43, with gaps between and 24 spare at the right. Changing one offset means changing this
        // sum.
        double w = s.Width() + 24 + g15.Width() * 2 + 24 + g21.Width() + 24 + g43.Width() + 24;
        // Of the scaled copies the one at 43 is the tallest, so the others need no check. The 16
        // is 8 above and 8 below.
        double h = std::max(s.Height(), g43.Height()) + 16;
        auto [x, y] = lay.Place(w, h,
                                std::string(Image_File(image)) + " " + std::to_string(s.Width()) + "x" +
                                    std::to_string(s.Height()));
        cairo_save(cr);
        cairo_rectangle(cr, x, y, w, h);
        cairo_clip(cr);
        // Shifting the backdrop up and left shows a part from its interior; the clip keeps the
        // rest of it off the sheet.
        Blit(cr, back768, x - 300, y - 300);
        cairo_restore(cr);
        Blit(cr, s, x + 8, y + 8);
        double gx = x + s.Width() + 24;
        Blit(cr, g15, gx, y + 8, false);
        // Replacing red with 0 turns the lamps black, showing the sprite with its lamps out next
        // to the lit one.
        Blit(cr, Substitute_Red(g15, 0), gx + g15.Width() + 6, y + 8, false);
        Blit(cr, g21, gx + g15.Width() * 2 + 24, y + 8, false);
        Blit(cr, g43, gx + g15.Width() * 2 + 24 + g21.Width() + 24, y + 8, false);
    }

    lay.Heading("A patch of map at height 768: backdrop at 806 px, 15 px squares, pipes 3 px");
    {
        const int S = 15;
        // At 15 pixels a square this is a view of 28 by 20 squares, which bounds the coordinates
        // used below.
        const int W = 420, Hh = 300;
        auto [x, y] = lay.Place(W, Hh, "map view (green: working pipe, red: being built)");
        cairo_save(cr);
        cairo_rectangle(cr, x, y, W, Hh);
        cairo_clip(cr);
        Blit(cr, back768, x, y);
        auto centre = [&](int gx, int gy) {
            // S / 2 is an integer division giving 7, the middle pixel of a 15-pixel square: column
            // 2 gives 30 + 7 = 37.
            return std::pair<double, double>{x + gx * S + S / 2, y + gy * S + S / 2};
        };
        auto pipe = [&](int ax, int ay, int bx, int by, bool built) {
            auto [x0, y0] = centre(ax, ay);
            auto [x1, y1] = centre(bx, by);
            // The added half moves from the pixel's corner to its centre, so a straight
            // three-pixel pipe covers whole pixels.
            cairo_move_to(cr, x0 + 0.5, y0 + 0.5);
            cairo_line_to(cr, x1 + 0.5, y1 + 0.5);
            cairo_set_line_width(cr, 3);
            if (built)
                cairo_set_source_rgb(cr, 32 / 255.0, 128 / 255.0, 20 / 255.0);
            else
                cairo_set_source_rgb(cr, 1, 0, 0);
            cairo_stroke(cr);
            if (built)
                for (double t : {0.3, 0.65}) {
                    // Single bright pixels at 30 and 65 percent of the way along, drawn only on
                    // working pipes.
                    cairo_rectangle(cr, x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, 1, 1);
                    cairo_set_source_rgb(cr, 0, 1, 0);
                    cairo_fill(cr);
                }
        };
        // Pipes come before sprites, so the sprites cover their ends. The end squares repeat the
        // sprite positions below and have to be moved together with them; the two unbuilt pipes
        // lead to node_u and maker_u.
        pipe(13, 9, 6, 5, true);
        pipe(13, 9, 20, 8, true);
        pipe(13, 9, 12, 16, true);
        pipe(20, 8, 24, 14, false);
        pipe(12, 16, 5, 15, true);
        pipe(6, 5, 2, 10, false);
        auto sprite = [&](Images image, int gx, int gy) {
            Picture g = Game_Sprite(pics.at(image), Sprite_Squares(image), S);
            auto [cx, cy] = centre(gx, gy);
            // Integer halves keep sprites on whole pixels: one 15 wide at column 2 starts at 37 -
            // 7 = 30, exactly on its square.
            Blit(cr, g, cx - g.Width() / 2, cy - g.Height() / 2, false);
        };
        sprite(Images::city1, 13, 9);
        sprite(Images::node, 6, 5);
        sprite(Images::node, 20, 8);
        sprite(Images::node_u, 24, 14);
        sprite(Images::maker, 12, 16);
        sprite(Images::maker, 5, 15);
        sprite(Images::maker_u, 2, 10);
        sprite(Images::well, 22, 3);
        sprite(Images::well, 26, 18);
        sprite(Images::well, 3, 18);
        cairo_restore(cr);
    }
    {
        Picture half = back.Scaled(back.Width() / 2, back.Height() / 2, true);
        // The size in this caption is plain text and is not read from the picture, unlike the
        // captions built from Width and Height.
        auto [x, y] = lay.Place(half.Width(), half.Height(), "back_jpg 1024x1024, shown at half size");
        Blit(cr, half, x, y);
    }

    lay.Heading(
        "Textures, tiled 2 x 2 to show their joins; a menu and the side panel as the game builds them");
    for (Images image : {Images::i006metal, Images::greenrust, Images::rivets}) {
        const Picture& t = pics.at(image);
        auto [x, y] = lay.Place(t.Width() * 2, t.Height() * 2,
                                std::string(Image_File(image)) + " " + std::to_string(t.Width()) + "x" +
                                    std::to_string(t.Height()));
        Tile(cr, t, x, y, t.Width() * 2, t.Height() * 2);
    }
    {
        const Picture& header = pics.at(Images::header);
        const double m = 8, w = header.Width() + 2 * m, bh = 21 + 2 * m;
        // Top margin, header, a double gap, three buttons each followed by m, then the bottom
        // margin. A header 96 high gives 8 + 96 + 16 + 135 + 8 = 263.
        const double h = m + header.Height() + 2 * m + 3 * (bh + m) + m;
        auto [x, y] = lay.Place(w, h, "menu: 006metal, header, greenrust buttons, bolts, edging");
        Tile(cr, pics.at(Images::i006metal), x, y, w, h);
        Blit(cr, header, x + m, y + m);
        const Picture& bolt = pics.at(Images::bolt);
        auto bolts = [&](double rx, double ry, double rw, double rh) {
            // Insets of 2 at the near side and 5 at the far side balance for a bolt 3 pixels wide.
            for (double bx : {rx + 2, rx + rw - 5})
                for (double by : {ry + 2, ry + rh - 5}) Blit(cr, bolt, bx, by, false);
        };
        bolts(x + m, y + m, header.Width(), header.Height());
        double by = y + m + header.Height() + 2 * m;
        // Each label is split into the text before, the highlighted letter and the text after,
        // matching the parameters of Label.
        const char* labels[3][3] = {{"Play ", "T", "utorial"}, {"Play ", "N", "ew Game"}, {"", "E", "xit"}};
        for (auto& label : labels) {
            Tile(cr, pics.at(Images::greenrust), x + m, by, w - 2 * m, bh);
            bolts(x + m, by, w - 2 * m, bh);
            cairo_set_font_face(cr, Font_Face(Face::SANS));
            cairo_set_font_size(cr, 17.5);
            // Measured whole, in the same face and size that Label sets, or the centring would be
            // off. In a panel 336 wide, a text 100 long starts 118 from the left.
            std::string full = std::string(label[0]) + label[1] + label[2];
            cairo_text_extents_t ext;
            cairo_text_extents(cr, full.c_str(), &ext);
            Label(cr, label[0], label[1], label[2], x + (w - ext.x_advance) / 2, by + m + 15, 17.5);
            by += bh + m;
        }
        // Drawn last, so that the frame lies over the metal texture.
        Brass_Edging(cr, x, y, w, h);
    }
    {
        const Picture& small = pics.at(Images::headersm);
        const double w = 256, h = 300;
        auto [x, y] = lay.Place(w, h, "side panel: rivets, headersm, controls");
        Tile(cr, pics.at(Images::rivets), x, y, w, h);
        double px = x + (w - small.Width()) / 2, py = y + 12 + 6;
        // The frame is 5 pixels larger on each side, the thickness of its five lines, so it
        // surrounds the picture without covering it.
        Brass_Edging(cr, px - 5, py - 5, small.Width() + 10, small.Height() + 10);
        Blit(cr, small, px, py);
        double cy = py + small.Height() + 18;
        // Icons and labels are paired by index, so both arrays must keep the same order and
        // length.
        const Images icons[] = {Images::bricks, Images::bricks2, Images::destroy, Images::upgrade};
        const char* labels[4][3] = {
            {"Build ", "N", "ode"}, {"Build ", "P", "ipe"}, {"", "D", "estroy"}, {"", "U", "pgrade"}};
        for (int i = 0; i < 4; ++i) {
            Tile(cr, pics.at(Images::greenrust), x + 20, cy, w - 40, 37);
            Blit(cr, pics.at(icons[i]), x + 28, cy + 2);
            Label(cr, labels[i][0], labels[i][1], labels[i][2], x + 80, cy + 24, 17.5);
            // A button of 37 and a gap of 8. With a picture 72 high the fourth button ends 280
            // below the panel's top, inside its 300; no clip would catch a fifth.
            cy += 45;
        }
    }

    lay.Heading("Icons and small pictures (own size, then magnified 4x)");
    for (Images image :
         {Images::bricks, Images::bricks2, Images::destroy, Images::upgrade, Images::fastforward,
          Images::menuicon, Images::i32, Images::bolt, Images::stormsample}) {
        const Picture& p = pics.at(image);
        // The bolt is enlarged 12 times and the storm sample 3 times; the others use 4.
        int k = image == Images::bolt ? 12 : (image == Images::stormsample ? 3 : 4);
        auto [x, y] = lay.Place(p.Width() + 10 + p.Width() * k, std::max(p.Height(), p.Height() * k),
                                std::string(Image_File(image)) + " " + std::to_string(p.Width()) + "x" +
                                    std::to_string(p.Height()));
        // At its own size the picture lies on the button texture; the enlarged copy gets a
        // checkerboard instead, which shows its transparency.
        Tile(cr, pics.at(Images::greenrust), x, y, p.Width(), p.Height());
        Blit(cr, p, x, y);
        Blit_Magnified(cr, p, x + p.Width() + 10, y, k);
    }
    {
        // The storm's look: particles spiralling out, coloured from the sample, on the map.
        const double S = 210;
        auto [x, y] = lay.Place(S, S, "storm particles coloured from stormsample_png");
        cairo_save(cr);
        cairo_rectangle(cr, x, y, S, S);
        cairo_clip(cr);
        Blit(cr, back768, x - 200, y - 200);
        // The fixed seed keeps the particles the same from run to run.
        Rng rng(99);
        const Picture& sample = pics.at(Images::stormsample);
        sample.Flush();
        for (int i = 0; i < 250; ++i) {
            double radius = 4 + rng.Uniform() * 1.8, angle = rng.Uniform() * 2 * PI;
            // The absolute value and the added 0.01 make each particle move outward, if only
            // slowly.
            double dr = (std::fabs(rng.Normal() * 0.15) + 0.01);
            Rgba c = sample.Get(rng.Int(0, sample.Width() - 1), rng.Int(0, sample.Height() - 1));
            // Transparent samples come back from Get as zeros, so this drops them along with black
            // ones. The draws are already taken by then, so a skipped particle does not shift the
            // random numbers of the next.
            if (c.r + c.g + c.b <= 0.0) continue;
            // The radius limit stops particles at the edge of the box, and the step limit ends the
            // slow ones: at the smallest dr, 80 steps add only 2.4 to the radius. The angle gains
            // 16 radians in that time, about two and a half turns.
            for (int step = 0; step < 80 && radius < S / 2; ++step) {
                cairo_rectangle(cr, x + S / 2 + radius * std::cos(angle) - 1.5,
                                y + S / 2 + radius * std::sin(angle) - 1.5, 3, 3);
                cairo_set_source_rgb(cr, c.r, c.g, c.b);
                cairo_fill(cr);
                angle += 0.2;
                radius += dr * 3;
            }
        }
        cairo_restore(cr);
    }

    lay.Heading("Title screen at 1024 x 768: mainmenu_jpg with letters_png over it");
    {
        const Picture& title = pics.at(Images::mainmenu);
        auto [x, y] = lay.Place(title.Width(), title.Height(), "mainmenu_jpg 1024x768 + letters_png 512x768");
        Blit(cr, title, x, y);
        // Painted second and at the same corner, so the lettering lies over the title picture.
        Blit(cr, pics.at(Images::letters), x, y);
        // Where the menu will stand, to judge the composition.
        cairo_rectangle(cr, x + 768 - 170 + 0.5, y + 394 - 235 + 0.5, 340, 470);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.35);
        cairo_set_line_width(cr, 1);
        double dash[] = {6, 4};
        cairo_set_dash(cr, dash, 2, 0);
        cairo_stroke(cr);
        // The dash pattern is context state and would carry over to later strokes.
        cairo_set_dash(cr, nullptr, 0, 0);
    }
    {
        const Picture& header = pics.at(Images::header);
        auto [x, y] = lay.Place(header.Width(), header.Height(), "header_jpg 320x96");
        Blit(cr, header, x, y);
    }
    {
        const Picture& small = pics.at(Images::headersm);
        auto [x, y] = lay.Place(small.Width(), small.Height(), "headersm_jpg 208x72");
        Blit(cr, small, x, y);
    }
    lay.Newline();

    // Rounded up, since the layout counts in doubles and a fraction of a row must not be cut.
    int used = static_cast<int>(std::ceil(lay.Bottom()));
    // Never taller than the canvas, below which there is nothing to copy.
    Picture sheet(SHEET_W, std::min(used, canvas.Height()));
    auto out = sheet.Context();
    cairo_set_source_surface(out.get(), canvas.Surface(), 0, 0);
    cairo_paint(out.get());
    return sheet;
}

}  // namespace tolvane::assets
