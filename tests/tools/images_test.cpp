// Checks of the generated pictures: sprite lamps that survive the game's scaling, transparency
// where pictures are drawn over others, textures that tile without seams, a calm backdrop.
#include "assets/images.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include "assets/contact_sheet.h"

namespace tolvane::assets {
namespace {

std::string Name(Images i) { return std::string(Image_File(i)); }

// Pixels that the game's sprite pulse recolours: red above 200, green and blue below 30.
int Lamp_Pixels(const Picture& p) {
    p.Flush();
    int n = 0;
    for (int y = 0; y < p.Height(); ++y)
        for (int x = 0; x < p.Width(); ++x) {
            Rgba c = p.Get(x, y);
            long r = std::lround(c.r * 255), g = std::lround(c.g * 255), b = std::lround(c.b * 255);
            if (c.a > 0 && r > 200 && g < 30 && b < 30) ++n;
        }
    return n;
}

struct Alpha_Count {
    int clear = 0, opaque = 0;
};
Alpha_Count Count_Alpha(const Picture& p) {
    p.Flush();
    Alpha_Count a;
    for (int y = 0; y < p.Height(); ++y)
        for (int x = 0; x < p.Width(); ++x) {
            double alpha = p.Get(x, y).a;
            if (alpha == 0.0) ++a.clear;
            if (alpha == 1.0) ++a.opaque;
        }
    return a;
}

// How far the tile's last column differs from its first (and its last row from its first),
// against how far neighbouring columns and rows differ inside it: near 1 when the tile joins.
double Seam_Ratio(const Picture& p) {
    p.Flush();
    auto column_gap = [&](int a, int b) {
        double d = 0;
        for (int y = 0; y < p.Height(); ++y) d += std::fabs(Luminance(p.Get(a, y)) - Luminance(p.Get(b, y)));
        return d / p.Height();
    };
    auto row_gap = [&](int a, int b) {
        double d = 0;
        for (int x = 0; x < p.Width(); ++x) d += std::fabs(Luminance(p.Get(x, a)) - Luminance(p.Get(x, b)));
        return d / p.Width();
    };
    double inside = 0;
    int n = 0;
    for (int i = 0; i + 1 < p.Width(); ++i, ++n) inside += column_gap(i, i + 1);
    for (int i = 0; i + 1 < p.Height(); ++i, ++n) inside += row_gap(i, i + 1);
    inside /= n;
    double seam = std::max(column_gap(p.Width() - 1, 0), row_gap(p.Height() - 1, 0));
    return seam / std::max(inside, 1e-6);
}

class Images_Test : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        pics = new std::map<Images, Picture>();
        for (Images i : ALL_IMAGES) pics->emplace(i, Make_Image(i));
    }
    static void TearDownTestSuite() {
        delete pics;
        pics = nullptr;
    }
    static const Picture& Pic(Images i) { return pics->at(i); }
    static std::map<Images, Picture>* pics;
};
std::map<Images, Picture>* Images_Test::pics = nullptr;

TEST_F(Images_Test, SpritesAreWholeSquaresWideAndTheirLampsSurviveTheGamesScaling) {
    // The game scales a sprite to its squares' width by nearest pixel; a lamp that falls between
    // the sampled pixels would never pulse. Square sizes of windows 768, 900, 1080 and 1200 high.
    for (Images i : {Images::node, Images::node_u, Images::maker, Images::maker_u, Images::city1}) {
        SCOPED_TRACE(Name(i));
        const Picture& p = Pic(i);
        EXPECT_EQ(p.Width(), SPRITE_SQUARE * Sprite_Squares(i));
        int lamps = Lamp_Pixels(p);
        EXPECT_GT(lamps, 0);
        EXPECT_LT(lamps, p.Width() * p.Height() / 20) << "only small lamps may pulse";
        for (int square : {15, 18, 21, 24}) {
            int w = square * Sprite_Squares(i);
            Picture scaled = p.Scaled(w, w * p.Height() / p.Width(), false);
            EXPECT_GT(Lamp_Pixels(scaled), 0) << "at " << square << " px squares";
            // The darkest pulse frame must really darken every lamp.
            EXPECT_EQ(Lamp_Pixels(Substitute_Red(scaled, 0)), 0);
        }
    }
}

TEST_F(Images_Test, NothingElseOnTheMapPulses) {
    EXPECT_EQ(Lamp_Pixels(Pic(Images::well)), 0);
    EXPECT_EQ(Lamp_Pixels(Pic(Images::back)), 0);
}

TEST_F(Images_Test, PicturesDrawnOverOthersHaveTransparentSurroundings) {
    for (Images i : {Images::node, Images::node_u, Images::maker, Images::maker_u, Images::city1,
                     Images::well, Images::bricks, Images::bricks2, Images::destroy, Images::upgrade,
                     Images::fastforward, Images::menuicon, Images::letters, Images::i32}) {
        SCOPED_TRACE(Name(i));
        const Picture& p = Pic(i);
        Alpha_Count a = Count_Alpha(p);
        EXPECT_GT(a.clear, 0);
        EXPECT_GT(a.opaque, 0);
        EXPECT_EQ(p.Get(0, 0).a, 0.0) << "a corner shows";
    }
}

TEST_F(Images_Test, PicturesHaveTheSizesTheLayoutsExpect) {
    struct Case {
        Images image;
        int w, h;
    };
    // The bolt sits 2 px inside a corner and 5 px from the far edge; the icons fit a 37 px button;
    // the small header leaves room for the side panel's stats and controls at height 768; the
    // title picture is 4:3 and the lettering as high as it.
    for (const Case& c :
         {Case{Images::bolt, 3, 3}, Case{Images::bricks, 32, 32}, Case{Images::menuicon, 32, 32},
          Case{Images::i32, 32, 32}, Case{Images::headersm, 208, 72}, Case{Images::header, 320, 96},
          Case{Images::mainmenu, 1024, 768}, Case{Images::letters, 512, 768}}) {
        SCOPED_TRACE(Name(c.image));
        EXPECT_EQ(Pic(c.image).Width(), c.w);
        EXPECT_EQ(Pic(c.image).Height(), c.h);
    }
}

TEST_F(Images_Test, TexturesTileWithoutSeams) {
    for (Images i : {Images::i006metal, Images::greenrust, Images::rivets}) {
        SCOPED_TRACE(Name(i));
        EXPECT_LT(Seam_Ratio(Pic(i)), 2.5);
    }
}

TEST_F(Images_Test, TheSeamCheckSeesAPictureThatDoesNotTile) {
    // A ramp from black to white does not join its own left edge.
    Picture ramp(64, 64);
    ramp.Flush();
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) ramp.Set(x, y, {x / 64.0, x / 64.0, x / 64.0, 1});
    ramp.Dirty();
    EXPECT_GT(Seam_Ratio(ramp), 2.5);
}

TEST_F(Images_Test, TheBackdropIsDarkAndCalmUnderTheNetwork) {
    // Seen as the game shows it at height 768, the surface is dark enough that the green pipes,
    // the brass sprites and the messages stand out, and it varies only gently.
    Picture map = Pic(Images::back).Scaled(806, 806, true);
    map.Flush();
    double sum = 0, sum2 = 0;
    int n = 0;
    for (int y = 0; y < map.Height(); y += 2)
        for (int x = 0; x < map.Width(); x += 2, ++n) {
            double l = Luminance(map.Get(x, y));
            sum += l;
            sum2 += l * l;
        }
    double mean = sum / n, deviation = std::sqrt(sum2 / n - mean * mean);
    EXPECT_GT(mean, 0.12);
    EXPECT_LT(mean, 0.32);
    EXPECT_LT(deviation, 0.07);
    const Rgba pipe{32 / 255.0, 128 / 255.0, 20 / 255.0, 1};
    EXPECT_GT(Luminance(pipe) - mean, 0.12) << "the pipes must be brighter than the ground";
}

TEST_F(Images_Test, DrawingIsReproducible) {
    for (Images i : ALL_IMAGES) {
        SCOPED_TRACE(Name(i));
        const Picture& a = Pic(i);
        Picture b = Make_Image(i);
        a.Flush();
        b.Flush();
        ASSERT_EQ(a.Width(), b.Width());
        ASSERT_EQ(a.Height(), b.Height());
        int stride = cairo_image_surface_get_stride(a.Surface());
        EXPECT_EQ(0, std::memcmp(cairo_image_surface_get_data(a.Surface()),
                                 cairo_image_surface_get_data(b.Surface()),
                                 static_cast<std::size_t>(stride) * a.Height()));
    }
}

}  // namespace
}  // namespace tolvane::assets
