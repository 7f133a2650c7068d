// Scaling to the screen height: map squares, font sizes and their caches, drawing sizes,
// textures, bolts, the bevelled frame, and the order of the height notification.
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "canvas/draw.h"
#include "canvas/draw_effects.h"
#include "canvas/font.h"
#include "canvas/grid.h"
#include "canvas/resource.h"
#include "canvas/screen_height.h"
#include "screen/canvas/media_support.h"

namespace tolvane {
namespace {

using testing_media::Temp_Dir;
using testing_media::Text_Library;

// Restores the module-wide heights after a test changes them.
class Height_Guard {
  public:
    // The current heights are copied when the guard is built, so a test must declare it before its
    // first height change.
    Height_Guard()
        : grid_(The_Grid()),
          font_height_(The_Font().screen_height),
          drawing_height_(Get_Drawing_Screen_Height()) {}
    // The grid is put back whole by assignment and the font height by writing its field, so
    // neither goes through a setter or notifies a listener. Fonts cached meanwhile are not touched
    // here.
    ~Height_Guard() {
        The_Grid() = grid_;
        The_Font().screen_height = font_height_;
        Set_Drawing_Screen_Height(drawing_height_);
    }

  private:
    Grid grid_;
    int font_height_;
    int drawing_height_;
};

// A locally built Grid is checked, so the result does not depend on the height another test set.
// The other fields follow from the size: 10 - 1 = 9, 10 / 2 = 5 and 5 - 1 = 4.
TEST(Grid, StartsAtTenPixelsASquare) {
    Grid fresh;
    EXPECT_EQ(fresh.size, 10);
    EXPECT_EQ(fresh.size_1, 9);
    EXPECT_EQ(fresh.h_size, 5);
    EXPECT_EQ(fresh.h_size_1, 4);
}

TEST(Grid, SquaresFollowTheScreenHeight) {
    Height_Guard guard;
    struct Case {
        int height, size, map_width;
    };
    // The expected size is the height divided by 50 and rounded down, and the map is 50 squares
    // wide. For 1151 that gives 23, and 23 * 50 = 1150, which leaves one pixel over.
    for (Case c : {Case{768, 15, 750}, Case{1080, 21, 1050}, Case{800, 16, 800}, Case{1151, 23, 1150}}) {
        Set_Grid_Screen_Height(c.height);
        EXPECT_EQ(Get_Grid_Size(), c.size) << c.height;
        EXPECT_EQ(Get_Grid_Size() * GRID_SIZE.x, c.map_width) << c.height;
    }
}

TEST(Grid, PixelsAndSquaresConvertBothWays) {
    Height_Guard guard;
    Set_Grid_Screen_Height(768);  // 15 pixels a square
    EXPECT_EQ(Scr_To_Grid({0, 0}), (GridPosition{0, 0}));
    EXPECT_EQ(Scr_To_Grid({14, 29}), (GridPosition{0, 1})) << "the last pixel of a square";
    EXPECT_EQ(Scr_To_Grid({15, 30}), (GridPosition{1, 2}));
    // A square maps to its middle pixel, the square times 15 plus the half size 7: row 1 gives 15
    // + 7 = 22. This is why the round trip on the next line returns the same square: 49 * 15 + 7 =
    // 742, and 742 / 15 rounds down to 49.
    EXPECT_EQ(Grid_To_Scr({0, 1}), (SurfacePosition{7, 22}));
    EXPECT_EQ(Scr_To_Grid(Grid_To_Scr({49, 3})), (GridPosition{49, 3}));
    EXPECT_EQ(Scr_To_Grid({750, 767}), (GridPosition{50, 51})) << "not clamped to the map";
    // Negative pixels must round down, not toward zero. Plain integer division would turn -1 into
    // square 0 and merge the pixels left of the map with its first column.
    EXPECT_EQ(Scr_To_Grid({-1, -15}), (GridPosition{-1, -1}));
    // Fractional squares keep their fraction in pixels: 1.5 * 15 + 7 = 29.5, with no rounding.
    EXPECT_EQ(Float_Grid_To_Scr({1.5, 0.25}), (FloatSurfacePosition{1.5 * 15 + 7, 0.25 * 15 + 7}));
    // The square's rectangle leaves out its first column and row: pixels 16 to 29 across.
    EXPECT_EQ(Grid_To_Scr_Rect({1, 2}), (RectType{16, 31, 14, 14}));
}

TEST(Font, LegacySizesBecomePixelSizes) {
    struct Case {
        int height, legacy, pixels;
    };
    // Each expected value is legacy * height / 640 rounded down. Legacy 18 at 768 is 21.6 and
    // becomes 21; legacy 10 at 1080 is 16.875 and becomes 16.
    const Case cases[] = {
        {768, 10, 12},  {768, 12, 14},  {768, 15, 18},  {768, 18, 21},  {768, 20, 24},
        {768, 24, 28},  {768, 36, 43},  {768, 11, 13},  {1080, 10, 16}, {1080, 18, 30},
        {1080, 20, 33}, {1080, 12, 20}, {1080, 36, 60},
    };
    // The opener throws, so a conversion that tried to open a font would fail the test. One Font
    // serves all the cases, which also shows that the conversion follows the latest height.
    Font font([](int) -> FontPtr { throw std::logic_error("no font is opened to convert sizes"); });
    for (const Case& c : cases) {
        font.Set_Screen_Height(c.height);
        EXPECT_EQ(font.Legacy_To_Pixels(c.legacy), c.pixels) << "legacy " << c.legacy << " at " << c.height;
    }
}

// Opens the real font file and counts every opening.
class Font_Cache_Test : public ::testing::Test {
  protected:
    Text_Library ttf;  // first in, last out: fonts close before the library
    // Point sizes in the order they were requested, repeats included, so that a size opened twice
    // can be detected.
    std::vector<int> opened;
    // The size is recorded before the opening is tried, so a failed attempt counts too. Failure
    // raises an exception and never hands a null font to the cache.
    Font font{[this](int size) {
        opened.push_back(size);
        FontPtr f(TTF_OpenFont(testing_media::Test_Font_File().c_str(), size));
        if (!f) throw std::runtime_error(TTF_GetError());
        return f;
    }};
};

// Measures a real rendering of the title, because the pixel cache is keyed by rendered height and
// not by point size.
int Rendered_Height(TTF_Font* font) {
    SurfaceType line =
        SurfaceType::Adopt(TTF_RenderUTF8_Blended(font, std::string(TITLE).c_str(), {255, 255, 255, 255}));
    return line.height();
}

TEST_F(Font_Cache_Test, SearchFindsTheLineHeightAndCachesEveryMeasurement) {
    TTF_Font* found = font.Get_Font_Pixel_Size(21);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(Rendered_Height(found), 21) << "DejaVu has a point size for a 21-pixel line";
    ASSERT_FALSE(opened.empty());
    // Every font measured on the way is cached under the height it rendered at.
    for (int point : opened) {
        // Looking up with at() makes the test fail if an opened point size was not kept. The point
        // cache holds the owning pointers, while the pixel cache maps heights to plain pointers to
        // the same fonts.
        TTF_Font* f = font.point_cache.at(point).get();
        int height = Rendered_Height(f);
        ASSERT_TRUE(font.pixel_cache.contains(height)) << "point " << point;
    }
    const auto opened_by_search = opened.size();
    // Asking again, or for any height met during the search, opens nothing.
    EXPECT_EQ(font.Get_Font_Pixel_Size(21), found);
    // The loop walks a copy of the cache, so a lookup that added an entry could not change the
    // range being walked.
    for (const auto& [height, cached] : std::map<int, TTF_Font*>(font.pixel_cache)) {
        EXPECT_EQ(font.Get_Font_Pixel_Size(height), cached) << height;
    }
    EXPECT_EQ(opened.size(), opened_by_search);
    // A point size is opened once, whatever height asks for it.
    std::sort(opened.begin(), opened.end());
    // Sorting puts equal sizes side by side, so finding no adjacent pair proves that no size was
    // opened twice.
    EXPECT_EQ(std::adjacent_find(opened.begin(), opened.end()), opened.end());
}

TEST_F(Font_Cache_Test, LegacySizesFollowTheScreenHeight) {
    font.Set_Screen_Height(768);
    TTF_Font* at_768 = font.Get_Font_Legacy_Size(20);
    // Legacy 20 is 24 pixels at height 768 and 33 at 1080, and the font is cached under that
    // requested height.
    EXPECT_EQ(font.pixel_cache.at(24), at_768);
    font.Set_Screen_Height(1080);
    TTF_Font* at_1080 = font.Get_Font_Legacy_Size(20);
    EXPECT_EQ(font.pixel_cache.at(33), at_1080);
    EXPECT_GT(Rendered_Height(at_1080), Rendered_Height(at_768));
    // Changing the height back finds the first font in the cache.
    const auto before = opened.size();
    // Setting the height must leave the caches alone; clearing them would reopen the font and
    // could invalidate the pointer held in at_768.
    font.Set_Screen_Height(768);
    EXPECT_EQ(font.Get_Font_Legacy_Size(20), at_768);
    EXPECT_EQ(opened.size(), before);
}

TEST_F(Font_Cache_Test, SizesTooSmallForAnyFontStillGiveOne) {
    for (int desired : {1, 0, -3}) {
        TTF_Font* f = font.Get_Font_Pixel_Size(desired);
        EXPECT_NE(f, nullptr) << desired;
        // The fallback font is stored under the height asked for, even one that no font can render
        // at, so a pixel cache key is not always the rendered height.
        EXPECT_EQ(font.pixel_cache.at(desired), f);
    }
}

TEST(Drawing_Sizes, ScaleWithTheHeight) {
    Height_Guard guard;
    struct Case {
        int height, size, scaled;
    };
    // The result is size * height / 768 rounded down: 2 at 1151 is 2.997 and stays 2, while 1152
    // gives exactly 3. Rounding goes down for negative sizes as well, so -1 at 1080 is -1.41 and
    // becomes -2.
    for (Case c : {Case{768, 2, 2}, Case{768, 15, 15}, Case{1151, 2, 2}, Case{1152, 2, 3}, Case{1535, 2, 3},
                   Case{1536, 2, 4}, Case{1080, 5, 7}, Case{1080, -1, -2}}) {
        Set_Drawing_Screen_Height(c.height);
        EXPECT_EQ(Get_Scaled_Size(c.size), c.scaled) << c.size << " at " << c.height;
    }
}

TEST(Drawing_Sizes, ScaleImageMakesANewPicture) {
    Height_Guard guard;
    SurfaceType picture = SurfaceType::Create(10, 6);
    picture.Fill(Colour4{10, 20, 30, 255}, picture.Rect());
    Set_Drawing_Screen_Height(768);
    // At 768 the factor is 1, yet the result must still be a separate surface. Painting one of its
    // pixels white below shows that the source keeps its own.
    SurfaceType same = Scale_Image(picture);
    EXPECT_EQ(same.Rect(), picture.Rect());
    Set_Pixel(same, {0, 0}, Colour{255, 255, 255});
    EXPECT_EQ(*Get_Pixel(picture, {0, 0}), (Colour4{10, 20, 30, 255})) << "the result shares pixels";
    Set_Drawing_Screen_Height(1152);
    SurfaceType bigger = Scale_Image(picture);
    EXPECT_EQ(bigger.Rect(), (RectType{0, 0, 15, 9}));
    EXPECT_EQ(*Get_Pixel(bigger, {7, 4}), (Colour4{10, 20, 30, 255}));
}

// The colours of the five bevel lines, from the first drawn to the last.
constexpr Colour4 E0{75, 63, 31, 255}, E1{125, 99, 30, 255}, E2{160, 120, 40, 255}, E4{0, 0, 0, 255};
// Four colours cover five lines because the fourth line repeats the first colour, which gives the
// pattern "abcak".
const std::vector<testing_media::Legend_Entry> EDGING = {{E0, 'a'}, {E1, 'b'}, {E2, 'c'}, {E4, 'k'}};

// One row through the middle of a frame drawn on a white surface.
std::string Edging_Row(int height, RectType r, bool deflate, int width) {
    // The height is changed here and not restored, so the caller must hold a Height_Guard.
    Set_Drawing_Screen_Height(height);
    SurfaceType s = SurfaceType::Create_Opaque(width, width);
    s.Fill(Colour{255, 255, 255});
    Line_Edging(s, r, deflate);
    std::string row = testing_media::Art(s, {255, 255, 255, 255}, EDGING);
    const int mid = r.top + r.height / 2;
    // Each row of the art is width characters plus a line break, hence the stride of width + 1.
    // For a width of 24 and middle row 12, the row starts at character 300.
    return row.substr(static_cast<std::size_t>(mid) * (width + 1), static_cast<std::size_t>(width));
}

TEST(Line_Edging, DrawsFiveBevelLinesScaledToTheHeight) {
    Height_Guard guard;
    struct Case {
        const char* name;
        int height;
        bool deflate;
        RectType rect;
        std::string row;
    };
    // The first line lies on the rectangle's own edge, and later lines move inward or outward from
    // it. Outward from columns 7 to 16, the fifth line ends up on columns 3 and 20.
    const Case cases[] = {
        // At 768 the lines are 1 pixel wide and lie side by side.
        {"768 inward", 768, true, {2, 2, 20, 20}, "..abcak..........kacba.."},
        {"768 outward", 768, false, {7, 7, 10, 10}, "...kacba........abcak..."},
        // At 1152 each line steps the left edge by 1 and the right edge by 2.
        {"1152 inward", 1152, true, {1, 1, 22, 22}, ".abcak........k.a.c.b.a."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Edging_Row(c.height, c.rect, c.deflate, 24), c.row) << c.name;
    }
}

TEST(Line_Edging, FrameSurroundsTheRectangleAtEveryRow) {
    Height_Guard guard;
    Set_Drawing_Screen_Height(768);
    SurfaceType s = SurfaceType::Create_Opaque(12, 12);
    s.Fill(Colour{255, 255, 255});
    // Five one-pixel lines on each side of a 12-pixel square leave a 2 by 2 centre that must stay
    // white.
    Line_Edging(s, {0, 0, 12, 12}, true);
    EXPECT_EQ(testing_media::Art(s, {255, 255, 255, 255}, EDGING),
              "aaaaaaaaaaaa\n"
              "abbbbbbbbbba\n"
              "abccccccccba\n"
              "abcaaaaaacba\n"
              "abcakkkkacba\n"
              "abcak..kacba\n"
              "abcak..kacba\n"
              "abcakkkkacba\n"
              "abcaaaaaacba\n"
              "abccccccccba\n"
              "abbbbbbbbbba\n"
              "aaaaaaaaaaaa\n");
}

// Loads a data directory whose metal texture and bolt have known pixels.
class Texture_Test : public ::testing::Test {
  protected:
    Texture_Test() {
        // The directory is filled first, and the metal and bolt files are then written over it.
        // Both must be in place before Initialise loads the pictures.
        testing_media::Make_Data_Dir(dir.path(), false);
        SurfaceType metal = SurfaceType::Create_Opaque(3, 2);
        for (int y = 0; y < 2; ++y) {
            // Red encodes the column and green the row, so all six pixels differ and a shifted or
            // swapped tile shows up. Pixel (2, 1) is (210, 110, 0).
            for (int x = 0; x < 3; ++x) Set_Pixel(metal, {x, y}, Colour{x * 100 + 10, y * 100 + 10, 0});
        }
        IMG_SavePNG(metal.sdl(), (dir.path() / "006metal_jpg").c_str());  // the loader reads it by content
        SurfaceType bolt = SurfaceType::Create(2, 2);
        bolt.Fill(Colour4{0, 0, 255, 255}, {0, 0, 2, 2});
        IMG_SavePNG(bolt.sdl(), (dir.path() / "bolt_png").c_str());
        testing_media::Use_Fresh_Resources(dir.path());
        No_Sound();
        Initialise();
    }
    Temp_Dir dir;
    Height_Guard guard;
};

TEST_F(Texture_Test, TilesFillTheRectangleFromItsCornerAndRestoreTheClip) {
    Set_Drawing_Screen_Height(768);
    SurfaceType s = SurfaceType::Create_Opaque(10, 6);
    s.Fill(Colour{255, 255, 255});
    // The clip is narrower than the surface, so resetting it to the full surface would not pass
    // for restoring it.
    s.Set_Clip({0, 0, 9, 6});
    // Seven columns hold two whole tiles of three plus one column of a third, which checks that
    // the last tile is cut at the rectangle's edge.
    Tile_Texture(s, Images::i006metal, {1, 1, 7, 4});
    EXPECT_EQ(s.Get_Clip(), (RectType{0, 0, 9, 6}));
    const std::vector<testing_media::Legend_Entry> legend = {
        {{10, 10, 0, 255}, 'a'},  {{110, 10, 0, 255}, 'b'},  {{210, 10, 0, 255}, 'c'},
        {{10, 110, 0, 255}, 'd'}, {{110, 110, 0, 255}, 'e'}, {{210, 110, 0, 255}, 'f'}};
    EXPECT_EQ(testing_media::Art(s, {255, 255, 255, 255}, legend),
              "..........\n"
              ".abcabca..\n"
              ".defdefd..\n"
              ".abcabca..\n"
              ".defdefd..\n"
              "..........\n");
}

TEST_F(Texture_Test, BoltsSitInTheFourCorners) {
    Set_Drawing_Screen_Height(768);  // a = 2, b = 5
    SurfaceType s = SurfaceType::Create_Opaque(14, 12);
    // Bolts start at left + a = 3 and right - b = 13 - 5 = 8 across, and at 0 + 2 = 2 and 12 - 5 =
    // 7 down.
    Edge_Effect(s, {1, 0, 12, 12});
    EXPECT_EQ(testing_media::Art(s, {0, 0, 0, 255}),
              "..............\n"
              "..............\n"
              "...##...##....\n"
              "...##...##....\n"
              "..............\n"
              "..............\n"
              "..............\n"
              "...##...##....\n"
              "...##...##....\n"
              "..............\n"
              "..............\n"
              "..............\n");
}

TEST(Screen_Height, NotifiesEveryModuleInItsFixedOrder) {
    Height_Guard guard;
    // This runs before any recorder joins, so it is not logged, and it gives every module a known
    // old height that the log can reveal.
    Set_Screen_Height(768);
    std::vector<std::string> log;
    auto record = [&](const char* who) {
        return [&log, who](int height) {
            log.push_back(std::string(who) + " " + std::to_string(height) + " font " +
                          std::to_string(The_Font().screen_height) + " grid " +
                          std::to_string(Get_Grid_Size()) + " drawing " +
                          std::to_string(Get_Drawing_Screen_Height()));
        };
    };
    // The recorders join in the reverse of the expected calling order, so the log proves that the
    // slot decides the order and not the time of joining.
    Join_Screen_Height(Screen_Height_Slot::Messages, record("messages"));
    Join_Screen_Height(Screen_Height_Slot::Storms, record("storms"));
    Join_Screen_Height(Screen_Height_Slot::Tutorial, record("tutorial"));
    Set_Screen_Height(1080);
    // The first two listeners already see the new font height and grid but still the old drawing
    // height. The drawing sizes change only after Storms and before Messages, so a listener in an
    // earlier slot must not rely on them.
    EXPECT_EQ(log, (std::vector<std::string>{
                       "tutorial 1080 font 1080 grid 21 drawing 768",
                       "storms 1080 font 1080 grid 21 drawing 768",
                       "messages 1080 font 1080 grid 21 drawing 1080",
                   }));
    // A slot holds one listener; an empty one leaves the slot out.
    auto previous = Join_Screen_Height(Screen_Height_Slot::Storms, nullptr);
    // Joining hands back the listener it replaced, here the storms recorder.
    EXPECT_TRUE(static_cast<bool>(previous));
    // The recorders hold a reference to the local log, so they must be removed before the test
    // ends, or a later height change would write to a destroyed vector.
    Join_Screen_Height(Screen_Height_Slot::Tutorial, nullptr);
    Join_Screen_Height(Screen_Height_Slot::Messages, nullptr);
    log.clear();
    Set_Screen_Height(900);
    EXPECT_TRUE(log.empty());
    // With no listeners left, the built-in modules still follow the height: 900 / 50 = 18.
    EXPECT_EQ(Get_Grid_Size(), 18);
    EXPECT_EQ(Get_Drawing_Screen_Height(), 900);
}

}  // namespace
}  // namespace tolvane
