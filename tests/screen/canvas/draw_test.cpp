// The drawing layer: shapes drawn into small surfaces, alpha handling, scaling, turning,
// pixels, PNG files, and sub-surface views that draw into their parent.
#include "canvas/draw.h"

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "screen/canvas/media_support.h"

namespace tolvane {
namespace {

using testing_media::Art;

// Checks the drawing layer by drawing into small surfaces and comparing the pixels. Art turns a
// surface into rows of characters and Rows builds the expected text in the same form, so a failed
// shape can be read as a picture. The shape table feeds one parameterised test; circles are
// compared with a distance formula instead. Transforms and PNG files use a picture with six
// distinct pixels, which Labels turns back into letters. Where blending or filtering rounds, the
// checks allow a tolerance or a range; elsewhere they are exact.
constexpr Colour WHITE{255, 255, 255};
// Opaque black serves as the background that Art shows as dots. It is also what an untouched pixel
// reads as on a surface without alpha.
constexpr Colour4 BLACK4{0, 0, 0, 255};

// Joins rows into the form Art gives.
std::string Rows(std::initializer_list<const char*> rows) {
    std::string out;
    // Each row ends in a newline, the last one too, and a comparison fails if that is left out.
    for (const char* row : rows) out += std::string(row) + "\n";
    return out;
}

struct Shape_Case {
    // Also becomes part of the test's name, so two names must still differ once their punctuation
    // has been replaced.
    const char* name;
    std::function<void(SurfaceType&)> draw;
    std::string expected;
};

// Each shape is drawn in white on a black 10 x 10 surface, once on a surface with an alpha
// channel and once on one without: both must give the same pixels.
class Shape_Test : public ::testing::TestWithParam<Shape_Case> {};

TEST_P(Shape_Test, DrawsExactlyTheExpectedPixels) {
    const auto& c = GetParam();
    for (bool alpha : {true, false}) {
        // Both surfaces are then filled with opaque black, because a fresh one with alpha starts
        // transparent and would not match the background given to Art.
        SurfaceType s = alpha ? SurfaceType::Create(10, 10) : SurfaceType::Create_Opaque(10, 10);
        s.Fill(Colour{0, 0, 0});
        c.draw(s);
        EXPECT_EQ(Art(s, BLACK4), c.expected) << c.name << (alpha ? " on ARGB" : " on RGB");
    }
}

// These arrays stand at namespace scope, so the table's lambdas can use them without a capture.
const SurfacePosition TRIANGLE[] = {{1, 1}, {8, 1}, {1, 8}};
// The sharp turns at the top and bottom are where a join could stick out beyond the line.
const SurfacePosition ZIGZAG[] = {{0, 8}, {3, 2}, {6, 8}, {9, 2}};

INSTANTIATE_TEST_SUITE_P(
    Primitives, Shape_Test,
    ::testing::Values(
        Shape_Case{"horizontal line, ends included",
                   [](SurfaceType& s) { Draw_Line(s, WHITE, {1, 4}, {8, 4}); },
                   Rows({"..........", "..........", "..........", "..........", ".########.", "..........",
                         "..........", "..........", "..........", ".........."})},
        Shape_Case{"line 3 wide is centred",
                   [](SurfaceType& s) { Draw_Line(s, WHITE, {2, 4}, {7, 4}, 3); },
                   Rows({"..........", "..........", "..........", "..######..", "..######..", "..######..",
                         "..........", "..........", "..........", ".........."})},
        Shape_Case{"line 2 wide takes the extra pixel left",
                   [](SurfaceType& s) { Draw_Line(s, WHITE, {4, 1}, {4, 6}, 2); },
                   Rows({"..........", "...##.....", "...##.....", "...##.....", "...##.....", "...##.....",
                         "...##.....", "..........", "..........", ".........."})},
        Shape_Case{"diagonal line",
                   [](SurfaceType& s) { Draw_Line(s, WHITE, {1, 1}, {6, 6}); },
                   Rows({"..........", ".#........", "..#.......", "...#......", "....#.....", ".....#....",
                         "......#...", "..........", "..........", ".........."})},
        Shape_Case{"a line of no length is a dot of its width",
                   [](SurfaceType& s) { Draw_Line(s, WHITE, {5, 5}, {5, 5}, 2); },
                   Rows({"..........", "..........", "..........", "..........", "....##....", "....##....",
                         "..........", "..........", "..........", ".........."})},
        Shape_Case{"width 0 draws nothing",
                   [](SurfaceType& s) { Draw_Line(s, WHITE, {1, 1}, {8, 8}, 0); },
                   Rows({"..........", "..........", "..........", "..........", "..........", "..........",
                         "..........", "..........", "..........", ".........."})},
        Shape_Case{"open polyline",
                   [](SurfaceType& s) {
                       // The path is left open, so nothing runs from the last point back to the
                       // first; a closing edge would show as a diagonal.
                       const SurfacePosition pts[] = {{1, 1}, {8, 1}, {8, 5}};
                       Draw_Lines(s, WHITE, false, pts);
                   },
                   Rows({"..........", ".########.", "........#.", "........#.", "........#.", "........#.",
                         "..........", "..........", "..........", ".........."})},
        Shape_Case{"closed polyline is a polygon outline",
                   [](SurfaceType& s) {
                       // Four points with the closed flag give four edges; the left side is the
                       // one that joins the last point to the first.
                       const SurfacePosition pts[] = {{1, 1}, {6, 1}, {6, 4}, {1, 4}};
                       Draw_Lines(s, WHITE, true, pts);
                   },
                   Rows({"..........", ".######...", ".#....#...", ".#....#...", ".######...", "..........",
                         "..........", "..........", "..........", ".........."})},
        Shape_Case{"filled polygon includes its boundary",
                   [](SurfaceType& s) { Draw_Polygon(s, WHITE, TRIANGLE); },
                   Rows({"..........", ".########.", ".#######..", ".######...", ".#####....", ".####.....",
                         ".###......", ".##.......", ".#........", ".........."})},
        Shape_Case{"rectangle outline lies inside the rectangle",
                   [](SurfaceType& s) { Draw_Rect(s, WHITE, {1, 2, 7, 5}); },
                   Rows({"..........", "..........", ".#######..", ".#.....#..", ".#.....#..", ".#.....#..",
                         ".#######..", "..........", "..........", ".........."})},
        Shape_Case{"rectangle outline 2 wide",
                   [](SurfaceType& s) { Draw_Rect(s, WHITE, {0, 0, 8, 6}, 2); },
                   Rows({"########..", "########..", "##....##..", "##....##..", "########..", "########..",
                         "..........", "..........", "..........", ".........."})},
        Shape_Case{"filled rectangle",
                   [](SurfaceType& s) { Draw_Filled_Rect(s, WHITE, {2, 3, 3, 2}); },
                   Rows({"..........", "..........", "..........", "..###.....", "..###.....", "..........",
                         "..........", "..........", "..........", ".........."})},
        Shape_Case{"shapes are cut at the surface's edge",
                   [](SurfaceType& s) { Draw_Line(s, WHITE, {-5, 9}, {14, 9}); },
                   Rows({"..........", "..........", "..........", "..........", "..........", "..........",
                         "..........", "..........", "..........", "##########"})},
        Shape_Case{"polyline with sharp corners has no stray pixels",
                   [](SurfaceType& s) { Draw_Lines(s, WHITE, false, ZIGZAG); },
                   Rows({"..........", "..........", "...#.....#", "..###...##", "..#.#...#.", ".##.##.##.",
                         ".#...#.#..", "##...###..", "#.....#...", ".........."})},
        Shape_Case{"polyline 3 wide",
                   [](SurfaceType& s) {
                       // The first segment alone covers columns 1..7 in rows 0..2 and the second
                       // columns 6..8 in rows 1..7. The pixel at column 8, row 0 belongs to
                       // neither, so the picture also shows that the outer corner is filled.
                       const SurfacePosition pts[] = {{1, 1}, {7, 1}, {7, 7}};
                       Draw_Lines(s, WHITE, false, pts, 3);
                   },
                   Rows({".########.", ".########.", ".########.", "......###.", "......###.", "......###.",
                         "......###.", "......###.", "..........", ".........."})},
        Shape_Case{"every corner of a polygon is drawn",
                   [](SurfaceType& s) {
                       // The tips are narrow, so a fill that tests pixel centres alone could lose
                       // them. The expected rows contain all three points: column 1 in row 1,
                       // column 8 in row 4 and column 2 in row 8.
                       const SurfacePosition pts[] = {{1, 1}, {8, 4}, {2, 8}};
                       Draw_Polygon(s, WHITE, pts);
                   },
                   Rows({"..........", ".##.......", ".####.....", ".######...", ".########.", "..######..",
                         "..####....", "..###.....", "..#.......", ".........."})}),
    [](const auto& info) {
        std::string name;
        // GoogleTest accepts letters, digits and underscores in a parameter name, so spaces and
        // commas are replaced. The cast matters because isalnum is undefined for negative char
        // values.
        for (char ch : std::string(info.param.name)) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

// The ring of a circle covers the pixels whose centres lie at a distance d from the centre
// with radius + 0.5 - width <= d < radius + 0.5; a filled circle those with d < radius + 0.5.
TEST(Circle, CoversTheRingBetweenItsRadii) {
    struct Case {
        int radius, width;
        bool filled;
    };
    // The two filled cases give width 0, which is not used for them. The last case has a width
    // larger than its radius and must come out as a full disc.
    for (Case c : {Case{3, 1, false}, Case{4, 2, false}, Case{6, 1, false}, Case{2, 0, true},
                   Case{4, 0, true}, Case{3, 9, false}}) {
        // Leaves two spare pixels on each side: radius 3 gives a side of 11 with its centre at 5,
        // and the circle covers 2..8. A circle drawn too large therefore shows up instead of being
        // cut off.
        const int side = 2 * c.radius + 5;
        const SurfacePosition centre{side / 2, side / 2};
        SurfaceType s = SurfaceType::Create_Opaque(side, side);
        if (c.filled) {
            Draw_Filled_Circle(s, WHITE, centre, c.radius);
        } else {
            Draw_Circle(s, WHITE, centre, c.radius, c.width);
        }
        std::string expected;
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                // With radius 3 and width 1 the ring takes 2.5 <= d < 3.5. The offset (2, 2) lies
                // at 2.83 and is drawn, (2, 1) at 2.24 is inside the hole, and (3, 2) at 3.61 is
                // outside.
                double d = std::hypot(x - centre.x, y - centre.y);
                bool inner_ok = c.filled || c.width > c.radius || d >= c.radius + 0.5 - c.width;
                expected.push_back(d < c.radius + 0.5 && inner_ok ? '#' : '.');
            }
            expected.push_back('\n');
        }
        EXPECT_EQ(Art(s, BLACK4), expected) << "radius " << c.radius << " width " << c.width;
    }
}

TEST(Ink, TranslucentColoursBlendWithStraightAlpha) {
    const Colour4 half_red{255, 0, 0, 128};
    struct Case {
        const char* name;
        SurfaceType surface;
        Colour4 under;
        Colour4 expected;
    };
    // Over black, red becomes 255 x 128 / 255 = 128. Over a transparent pixel the colour stays at
    // full 255 and only the alpha is 128, which is what straight alpha means. Over white, green
    // and blue keep 255 x 127 / 255 = 127.
    Case cases[] = {
        {"over opaque black", SurfaceType::Create(4, 4), {0, 0, 0, 255}, {128, 0, 0, 255}},
        {"over transparent", SurfaceType::Create(4, 4), {0, 0, 0, 0}, {255, 0, 0, 128}},
        {"over opaque white without alpha",
         SurfaceType::Create_Opaque(4, 4),
         {255, 255, 255, 255},
         {255, 127, 127, 255}},
    };
    // Taken by reference and not const, because each case draws into the surface it holds.
    for (auto& c : cases) {
        c.surface.Fill(c.under, c.surface.Rect());
        // Covers pixels 1 and 2 both ways, which leaves (0, 0) as the untouched pixel checked at
        // the end.
        Draw_Filled_Rect(c.surface, half_red, {1, 1, 2, 2});
        Colour4 got = *Get_Pixel(c.surface, {1, 1});
        EXPECT_NEAR(got.r, c.expected.r, 1) << c.name;
        EXPECT_NEAR(got.g, c.expected.g, 1) << c.name;
        EXPECT_NEAR(got.b, c.expected.b, 1) << c.name;
        EXPECT_NEAR(got.a, c.expected.a, 1) << c.name;
        EXPECT_EQ(*Get_Pixel(c.surface, {0, 0}), c.under) << c.name << ": a pixel outside changed";
    }
}

TEST(Ink, PixelsThatADrawingMissesKeepTheirExactValues) {
    // A translucent pixel next to a shape must not be rounded through premultiplied alpha.
    SurfaceType s = SurfaceType::Create(6, 6);
    // Such a low alpha loses most of the colour when premultiplied: 201 x 3 / 255 rounds to 2, and
    // turning that back gives 170. An exact match below shows that the pixel did not go through
    // that.
    s.Fill(Colour4{201, 77, 13, 3}, s.Rect());
    Draw_Line(s, Colour4{0, 255, 0, 200}, {0, 0}, {5, 0});
    EXPECT_EQ(*Get_Pixel(s, {3, 3}), (Colour4{201, 77, 13, 3}));
    Colour4 drawn = *Get_Pixel(s, {3, 0});
    // The line covers nearly all of what was under it, so lower bounds are enough; the exact
    // result depends on rounding.
    EXPECT_GT(drawn.g, 200);
    EXPECT_GT(drawn.a, 190);
}

TEST(Surface, ShapesHonourTheClipRectangle) {
    SurfaceType s = SurfaceType::Create_Opaque(8, 4);
    // Leaves columns 2..5 open. The line is cut to them, while the circle around (0, 3) reaches no
    // further than column 1 and the single pixel sits in column 7, so neither leaves a mark.
    // Set_Pixel obeys the clip as well as the shapes.
    s.Set_Clip({2, 0, 4, 4});
    Draw_Line(s, WHITE, {0, 1}, {7, 1});
    Draw_Filled_Circle(s, WHITE, {0, 3}, 1);
    Set_Pixel(s, {7, 3}, WHITE);
    EXPECT_EQ(Art(s, BLACK4), Rows({"........", "..####..", "........", "........"}));
}

TEST(Surface, SubSurfaceViewsDrawIntoTheirParent) {
    SurfaceType parent = SurfaceType::Create_Opaque(10, 8);
    SurfaceType view = parent.Sub_Surface({2, 1, 6, 5});
    // Asks for 10 x 10 from (1, 1) of a 6 x 5 view and gets the 5 x 4 that is left. Offsets add up
    // through the levels, 2 + 1 and 1 + 1, so they are relative to the outermost surface.
    SurfaceType inner = view.Sub_Surface({1, 1, 10, 10});  // clipped to its parent view
    EXPECT_EQ(view.Offset(), (SurfacePosition{2, 1}));
    EXPECT_EQ(inner.Offset(), (SurfacePosition{3, 2}));
    EXPECT_EQ(inner.Rect(), (RectType{0, 0, 5, 4}));

    Draw_Line(view, WHITE, {-3, 0}, {20, 0});           // cut at the view's edges
    Draw_Rect(inner, Colour{255, 0, 0}, inner.Rect());  // the view's view
    // Position (5, 4) of the view is (7, 5) of the parent, the lower right corner of the red
    // outline, which it overwrites.
    Set_Pixel(view, {5, 4}, Colour{0, 0, 255});
    // Blackens (2, 1) of the parent, so the white line that began in column 2 is seen from column
    // 3 on. The order of these calls matters, as later ones overwrite earlier ones.
    view.Blit(SurfaceType::Create_Opaque(1, 1), {0, 0});  // a black blit lands in the parent too
    EXPECT_EQ(
        Art(parent, BLACK4, {{{255, 255, 255, 255}, 'W'}, {{255, 0, 0, 255}, 'R'}, {{0, 0, 255, 255}, 'B'}}),
        Rows({"..........", "...WWWWW..", "...RRRRR..", "...R...R..", "...R...R..", "...RRRRB..",
              "..........", ".........."}));
}

TEST(Surface, DrawingOnOtherPixelFormatsGoesThroughConversion) {
    for (Uint32 format : {SDL_PIXELFORMAT_RGB24, SDL_PIXELFORMAT_RGB565, SDL_PIXELFORMAT_ABGR8888}) {
        SurfaceType s = SurfaceType::Adopt(SDL_CreateRGBSurfaceWithFormat(0, 5, 3, 32, format));
        s.Fill(Colour{0, 0, 0});
        Draw_Line(s, Colour{255, 255, 255}, {0, 1}, {4, 1});
        EXPECT_EQ(Art(s, BLACK4), Rows({".....", "#####", "....."})) << SDL_GetPixelFormatName(format);
        // White and black survive the five and six bit channels of RGB565 unchanged, so one exact
        // comparison serves all three formats.
        EXPECT_EQ(*Get_Pixel(s, {2, 1}), (Colour4{255, 255, 255, 255})) << SDL_GetPixelFormatName(format);
    }
}

TEST(Pixels, ReadAndWriteSinglePixels) {
    SurfaceType argb = SurfaceType::Create(3, 2);
    Set_Pixel(argb, {1, 1}, Colour4{10, 20, 30, 40});
    EXPECT_EQ(*Get_Pixel(argb, {1, 1}), (Colour4{10, 20, 30, 40}));
    EXPECT_EQ(*Get_Pixel(argb, {0, 0}), (Colour4{0, 0, 0, 0}));
    SurfaceType rgb = SurfaceType::Create_Opaque(3, 2);
    Set_Pixel(rgb, {2, 0}, Colour{1, 2, 3});
    // A surface without an alpha channel reads as fully opaque.
    EXPECT_EQ(*Get_Pixel(rgb, {2, 0}), (Colour4{1, 2, 3, 255}));
    // One step off the left, the right and the bottom edge. Reading there gives an empty optional,
    // so a caller that may be outside must test it before using the value.
    for (SurfacePosition outside : {SurfacePosition{-1, 0}, SurfacePosition{3, 0}, SurfacePosition{0, 2}}) {
        EXPECT_FALSE(Get_Pixel(rgb, outside).has_value());
        Set_Pixel(rgb, outside, Colour{9, 9, 9});  // ignored, no crash
    }
}

// A 3 x 2 picture whose pixels are all different, to follow where each one goes.
SurfaceType Labelled() {
    SurfaceType s = SurfaceType::Create(3, 2);
    for (int y = 0; y < 2; ++y) {
        // Red holds the column and green the row in steps of 100, so the position can be read back
        // from the colour. Alpha also varies by column, from 200 to 202, to show that it moves
        // with its pixel.
        for (int x = 0; x < 3; ++x) Set_Pixel(s, {x, y}, Colour4{x * 100, y * 100, 7, 200 + x});
    }
    return s;
}

std::string Labels(const SurfaceType& s) {
    std::string out;
    for (int y = 0; y < s.height(); ++y) {
        for (int x = 0; x < s.width(); ++x) {
            Colour4 c = *Get_Pixel(s, {x, y});
            // Undoes the coding of Labelled(): red 200 and green 100 give 2 + 3 x 1 = 5, the
            // letter f. Blue and alpha are ignored, so tests that care about alpha check it
            // separately.
            out += static_cast<char>('a' + c.r / 100 + 3 * (c.g / 100));
        }
        out += '\n';
    }
    return out;
}

// Turns count in quarters, positive ones counter-clockwise, and whole turns drop out, so 5 gives
// the same as 1. An odd number swaps width and height.
TEST(Transform, QuarterTurnsAndMirrorsMovePixelsWhereExpected) {
    // Labelled() reads "abc" over "def".
    struct Case {
        const char* name;
        std::function<SurfaceType(const SurfaceType&)> apply;
        std::string expected;
    };
    const Case cases[] = {
        {"no turn", [](const SurfaceType& s) { return Rotate(s, 0); }, Rows({"abc", "def"})},
        {"counter-clockwise", [](const SurfaceType& s) { return Rotate(s, 1); }, Rows({"cf", "be", "ad"})},
        {"half turn", [](const SurfaceType& s) { return Rotate(s, 2); }, Rows({"fed", "cba"})},
        {"clockwise", [](const SurfaceType& s) { return Rotate(s, -1); }, Rows({"da", "eb", "fc"})},
        {"five quarters", [](const SurfaceType& s) { return Rotate(s, 5); }, Rows({"cf", "be", "ad"})},
        {"left-right", [](const SurfaceType& s) { return Mirror(s, true, false); }, Rows({"cba", "fed"})},
        {"top-bottom", [](const SurfaceType& s) { return Mirror(s, false, true); }, Rows({"def", "abc"})},
        {"both", [](const SurfaceType& s) { return Mirror(s, true, true); }, Rows({"fed", "cba"})},
    };
    const SurfaceType source = Labelled();
    for (const auto& c : cases) {
        SurfaceType out = c.apply(source);
        EXPECT_EQ(Labels(out), c.expected) << c.name;
        // Holds for a turn of 0 too, so a caller may change the result without touching the
        // source.
        EXPECT_NE(out.sdl(), source.sdl()) << c.name << " must give a new surface";
    }
    EXPECT_EQ(Labels(source), Rows({"abc", "def"})) << "the source changed";
    // A counter-clockwise turn brings the top right pixel, c, to the top left, and c was given
    // alpha 202.
    EXPECT_EQ(Get_Pixel(Rotate(source, 1), {0, 0})->a, 202) << "alpha travels with the pixel";
}

TEST(Scale, PlainScalingRepeatsPixels) {
    SurfaceType big = Scale_Plain(Labelled(), 6, 4);
    EXPECT_EQ(Labels(big), Rows({"aabbcc", "aabbcc", "ddeeff", "ddeeff"}));
    // Each pixel was doubled both ways, so halving picks one from each 2 x 2 block and gives back
    // the first picture.
    SurfaceType small = Scale_Plain(big, 3, 2);
    EXPECT_EQ(Labels(small), Rows({"abc", "def"}));
    // A width of zero gives an empty result, not an error.
    EXPECT_EQ(Scale_Plain(big, 0, 4).width(), 0);
}

TEST(Scale, PlainScalingKeepsTheColourKey) {
    SurfaceType keyed = SurfaceType::Create_Opaque(2, 2);
    keyed.Set_Colour_Key(Colour{0, 0, 0});
    Uint32 key = 0;
    // SDL_GetColorKey returns 0 when the surface has a key and a negative value when it has none,
    // so this checks that there is a key but not its value.
    EXPECT_EQ(SDL_GetColorKey(Scale_Plain(keyed, 4, 4).sdl(), &key), 0);
}

TEST(Scale, SmoothScalingFiltersAndKeepsAlpha) {
    // A uniform translucent picture stays uniform at any size.
    SurfaceType flat = SurfaceType::Create(4, 4);
    flat.Fill(Colour4{200, 100, 50, 128}, flat.Rect());
    // Doubling, halving and an uneven size. Premultiplying or averaging must not shift a uniform
    // colour by more than rounding, which the tolerances allow for.
    for (auto [w, h] : {std::pair{8, 8}, std::pair{2, 2}, std::pair{5, 3}}) {
        SurfaceType out = Scale_Smooth(flat, w, h);
        ASSERT_EQ(out.width(), w);
        ASSERT_EQ(out.height(), h);
        Colour4 c = *Get_Pixel(out, {w / 2, h / 2});
        EXPECT_NEAR(c.r, 200, 2);
        EXPECT_NEAR(c.g, 100, 2);
        EXPECT_NEAR(c.b, 50, 2);
        EXPECT_NEAR(c.a, 128, 1);
    }
    // Black beside white: filtering makes grey in between where nearest-pixel would not.
    SurfaceType edge = SurfaceType::Create_Opaque(2, 1);
    // The other pixel keeps the black of a new surface, which gives one hard edge to filter.
    Set_Pixel(edge, {1, 0}, WHITE);
    SurfaceType wide = Scale_Smooth(edge, 8, 1);
    EXPECT_LT(Get_Pixel(wide, {0, 0})->r, 40);
    EXPECT_GT(Get_Pixel(wide, {7, 0})->r, 215);
    // Repeating the nearest pixel would give 0 or 255 here, and both fall outside the range below.
    int middle = Get_Pixel(wide, {4, 0})->r;
    EXPECT_GT(middle, 60);
    EXPECT_LT(middle, 200);
    EXPECT_EQ(wide.sdl()->format->Amask, 0u) << "a picture without alpha stays without";
}

TEST(Scale, SmoothScalingTurnsAColourKeyIntoTransparency) {
    SurfaceType keyed = SurfaceType::Create_Opaque(4, 4);
    keyed.Fill(Colour{0, 0, 0});
    // Paints columns 0 and 1 green and leaves columns 2 and 3 black. Black then becomes the key,
    // so the right half counts as transparent.
    keyed.Fill(Colour{0, 200, 0}, {0, 0, 2, 4});
    keyed.Set_Colour_Key(Colour{0, 0, 0});
    SurfaceType out = Scale_Smooth(keyed, 8, 8);
    // Both samples lie at the outer edges, away from the border between the halves where filtering
    // mixes green with transparency. There the result must be fully clear or pure opaque green.
    EXPECT_EQ(Get_Pixel(out, {7, 4})->a, 0);
    EXPECT_EQ(*Get_Pixel(out, {0, 4}), (Colour4{0, 200, 0, 255}));
}

TEST(Png, SavedSurfaceReadsBackTheSame) {
    testing_media::Temp_Dir dir;
    SurfaceType s = Labelled();
    auto path = dir.path() / "shot.png";
    // An empty optional means success; a failure returns the message instead of throwing.
    EXPECT_EQ(Save_PNG(s, path), std::nullopt);
    SurfaceType back = SurfaceType::Adopt(IMG_Load(path.c_str()));
    EXPECT_EQ(Labels(back), Labels(s));
    // Labels ignores alpha, so this pixel shows that the file keeps it.
    EXPECT_EQ(Get_Pixel(back, {2, 1})->a, 202);

    // The folder does not exist and is not created for the caller. The message has to contain the
    // path, so that whoever reads it can see where the save failed.
    auto error = Save_PNG(s, dir.path() / "missing-dir" / "shot.png");
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->find("missing-dir"), std::string::npos) << *error;
}

TEST(Surface, CopyOwnsItsPixelsAndKeepsTheKey) {
    SurfaceType s = SurfaceType::Create_Opaque(2, 2);
    s.Set_Colour_Key(Colour{1, 2, 3});
    SurfaceType copy = s.Copy();
    Set_Pixel(copy, {0, 0}, WHITE);
    // The pixel was written in the copy, so the source must still show its first black; shared
    // pixels would show white here.
    EXPECT_EQ(*Get_Pixel(s, {0, 0}), BLACK4);
    Uint32 key = 0;
    ASSERT_EQ(SDL_GetColorKey(copy.sdl(), &key), 0);
    // The key is stored as a pixel value in the surface's own format, so the colour is mapped
    // through the copy before the two are compared.
    EXPECT_EQ(key, copy.Map(Colour{1, 2, 3}));
}

}  // namespace
}  // namespace tolvane
