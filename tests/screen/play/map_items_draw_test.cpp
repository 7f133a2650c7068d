// How map items draw: node sprites, pipes with their dots, selections and popup meters,
// at 768 and 1080 lines, and the items that draw nothing.
#include "play/map_items_draw.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "canvas/draw.h"
#include "canvas/draw_effects.h"
#include "canvas/draw_obj.h"
#include "canvas/font.h"
#include "canvas/grid.h"
#include "canvas/resource.h"
#include "canvas/stats.h"
#include "random/game_random.h"
#include "screen/canvas/media_support.h"
#include "screen/canvas/sprites_support.h"

namespace tolvane {
namespace {

using testing_sprites::Drawn_Bounds;
using testing_sprites::RGB;
using testing_sprites::Screen_Height_Scope;

constexpr Colour BLACK{0, 0, 0};
constexpr Colour LINE{32, 128, 20};
constexpr Colour DOT{190, 255, 150};
constexpr Colour GOLD{255, 255, 0};

SurfaceType Map_Surface() { return SurfaceType::Create_Opaque(800, 800); }

// A whole pipe of length 10 from square (2, 2) to (12, 2), not attached to its nodes.
struct Pipe_Fixture {
    Pipe_Fixture()
        : pipe(std::make_shared<Node>(GridPosition{2, 2}), std::make_shared<Node>(GridPosition{12, 2}),
               10.0) {
        pipe.health = pipe.max_health;
        pipe.complete = true;
    }
    Pipe pipe;
};

// The x of every pixel of row `y` with the given colour.
std::vector<int> Columns_Of(const SurfaceType& s, int y, Colour colour) {
    std::vector<int> xs;
    for (int x = 0; x < s.width(); ++x)
        if (RGB(s, {x, y}) == colour) xs.push_back(x);
    return xs;
}

TEST(Draw_Pipe, ABrokenPipeIsARedLineAndRestartsItsDots) {
    Screen_Height_Scope height(768);
    Pipe_Fixture f;
    f.pipe.health = 5;
    f.pipe.current_n1_to_n2 = 3.0;
    f.pipe.dot_drawing_offset = 300;
    SurfaceType out = Map_Surface();
    Draw(f.pipe, out);
    // Squares 2 and 12 have their centres at 37 and 187; the line is 3 pixels wide.
    EXPECT_EQ(Drawn_Bounds(out, BLACK), (RectType{37, 36, 151, 3}));
    EXPECT_EQ(RGB(out, {100, 37}), (Colour{255, 0, 0}));
    EXPECT_EQ(f.pipe.dot_drawing_offset, 0);
    EXPECT_TRUE(f.pipe.dot_positions.empty());
}

TEST(Draw_Pipe, AWholePipeWithoutFlowShowsNoDots) {
    Screen_Height_Scope height(768);
    Pipe_Fixture f;
    SurfaceType out = Map_Surface();
    Draw(f.pipe, out);
    EXPECT_EQ(Drawn_Bounds(out, BLACK), (RectType{37, 36, 151, 3}));
    EXPECT_TRUE(Columns_Of(out, 37, DOT).empty());
    EXPECT_TRUE(f.pipe.dot_positions.empty());
}

// The dots are 2 x 2 pixels on the 3-pixel line, pale on its green, so they show.
TEST(Draw_Pipe, DotsLieOnTheLineSpacedByTheirPhase) {
    Screen_Height_Scope height(768);
    Pipe_Fixture f;
    f.pipe.current_n1_to_n2 = -2.0;
    SurfaceType out = Map_Surface();
    // Length 10 gives int(10 x 0.3 + 1) = 4 dots over 2048 phase steps, from (37, 37) to (187, 37).
    Draw(f.pipe, out);
    const std::vector<int> first{36, 37, 73, 74, 111, 112, 148, 149};
    for (int row : {36, 37}) EXPECT_EQ(Columns_Of(out, row, DOT), first) << row;
    EXPECT_TRUE(Columns_Of(out, 38, DOT).empty());
    ASSERT_EQ(f.pipe.dot_positions.size(), 4u);
    EXPECT_EQ(f.pipe.dot_positions[1], (FloatSurfacePosition{74.5, 37.0}));
    // The next draw paints the old dots over in the line's colour.
    f.pipe.dot_drawing_offset = 256;
    Draw(f.pipe, out);
    EXPECT_EQ(Columns_Of(out, 37, DOT), (std::vector<int>{54, 55, 92, 93, 129, 130, 167, 168}));
    // Only rows of the line were touched (a dot at an end reaches a pixel past it, under the
    // node drawn there).
    EXPECT_EQ(RGB(out, {36, 37}), LINE);
    EXPECT_EQ(Drawn_Bounds(out, BLACK), (RectType{36, 36, 152, 3}));
    // A phase out of range (only a damaged save gives one) starts the dots from the first end.
    for (int bad : {-1, 512, 1 << 30}) {
        f.pipe.dot_drawing_offset = bad;
        Draw(f.pipe, out);
        EXPECT_EQ(Columns_Of(out, 37, DOT), first) << bad;
    }
}

TEST(Draw_Pipe, FrameAdvanceMovesTheDotsAlongTheFlow) {
    Screen_Height_Scope height(768);
    Pipe_Fixture f;
    f.pipe.current_n1_to_n2 = 100.0;
    SurfaceType out = Map_Surface();
    f.pipe.Frame_Advance(1.0 / 35);  // 400 phase steps: 400 / 2048 of 150 pixels
    Draw(f.pipe, out);
    EXPECT_EQ(Columns_Of(out, 37, DOT), (std::vector<int>{65, 66, 102, 103, 140, 141, 177, 178}));
}

TEST(Draw_Pipe, DotsGrowWithTheScreen) {
    Screen_Height_Scope height(1080);
    Pipe_Fixture f;
    f.pipe.current_n1_to_n2 = 1.0;
    SurfaceType out = Map_Surface();
    Draw(f.pipe, out);
    // Squares are 21 pixels: centres 52 and 262; the line is 4 wide (rows 50..53), dots 3
    // pixels (rows 51..53), all on the line's rows.
    EXPECT_EQ(Drawn_Bounds(out, BLACK), (RectType{51, 50, 212, 4}));
    const std::vector<int> dots{51, 52, 53, 103, 104, 105, 156, 157, 158, 208, 209, 210};
    for (int row : {51, 52, 53}) EXPECT_EQ(Columns_Of(out, row, DOT), dots) << row;
    EXPECT_TRUE(Columns_Of(out, 50, DOT).empty());
}

class Sprite_Items : public testing_sprites::Fresh_Sprites {};

TEST_F(Sprite_Items, NodesDrawTheirCurrentSpriteCentredOnTheirSquare) {
    Screen_Height_Scope height(768);
    Node node({3, 3});
    SurfaceType out = Map_Surface();
    Draw(static_cast<Item&>(node), out);
    // 6 x 4 test pictures become 15 x 10; their first 3 columns are transparent.
    EXPECT_EQ(Drawn_Bounds(out, BLACK), (RectType{48, 47, 12, 10}));
    const Colour unfinished = RGB(out, {55, 50});
    node.draw_obj = node.draw_obj_finished;
    Draw(static_cast<Item&>(node), out);
    EXPECT_NE(RGB(out, {55, 50}), unfinished);

    City_Node city({25, 25});
    out.Fill(BLACK);
    Draw(static_cast<Item&>(city), out);
    // Three squares: 45 x 30 centred on pixel 382, its first 8 columns transparent.
    EXPECT_EQ(Drawn_Bounds(out, BLACK), (RectType{368, 367, 37, 30}));
}

TEST_F(Sprite_Items, AWellDrawsItsSpriteButNoSelectionOrPopup) {
    Screen_Height_Scope height(768);
    Well well({4, 4});
    SurfaceType out = Map_Surface();
    Draw(well, out);
    // Like a node's: one square wide, centred on pixel 67 of square 4.
    EXPECT_EQ(Drawn_Bounds(out, BLACK), (RectType{63, 62, 12, 10}));
    SurfaceType untouched = Map_Surface();
    EXPECT_EQ(Draw_Selected(well, untouched, GOLD), std::nullopt);
    EXPECT_EQ(Draw_Popup(well, untouched), std::nullopt);
    EXPECT_EQ(Draw_Selected(nullptr, untouched, GOLD), std::nullopt);
    EXPECT_EQ(Draw_Popup(nullptr, untouched), std::nullopt);
    EXPECT_EQ(Drawn_Bounds(untouched, BLACK), std::nullopt);
}

TEST(Draw_Selected, ANodeGetsARingAndReportsItsSquareGrownByTheRadius) {
    struct Case {
        int height;
        int ra;
    };
    for (const Case& c : {Case{768, 9}, Case{1080, 12}}) {
        SCOPED_TRACE(c.height);
        Screen_Height_Scope height(c.height);
        Node node({10, 10});
        SurfaceType out = Map_Surface();
        const auto area = Draw_Selected(node, out, GOLD);
        const RectType square = Grid_To_Scr_Rect({10, 10});
        ASSERT_TRUE(area);
        EXPECT_EQ(*area, square.Inflate(c.ra, c.ra));
        const auto drawn = Drawn_Bounds(out, BLACK);
        ASSERT_TRUE(drawn);
        EXPECT_EQ(drawn->Clip(*area), *drawn);
        const SurfacePosition centre = Grid_To_Scr({10, 10});
        EXPECT_EQ(RGB(out, centre), BLACK);
        EXPECT_EQ(RGB(out, {centre.x, centre.y - c.ra + 1}), GOLD);
    }
}

TEST(Draw_Selected, TheCityGetsABoxOutlineAndThePipeAThickLine) {
    Screen_Height_Scope height(768);
    City_Node city({25, 25});
    SurfaceType out = Map_Surface();
    // The square's rectangle (376, 376, 14, 14) grown by 10, outlined 2 wide, reported grown by 2.
    EXPECT_EQ(Draw_Selected(city, out, GOLD), (RectType{370, 370, 26, 26}));
    EXPECT_EQ(Drawn_Bounds(out, BLACK), (RectType{371, 371, 24, 24}));
    EXPECT_EQ(RGB(out, {382, 382}), BLACK);

    out.Fill(BLACK);
    Pipe_Fixture f;
    const auto area = Draw_Selected(f.pipe, out, GOLD);
    // The rectangle spanned by (37, 37) and (187, 37), grown by 7 about its centre.
    EXPECT_EQ(area, (RectType{34, 34, 158, 8}));
    EXPECT_EQ(Drawn_Bounds(out, BLACK), (RectType{37, 35, 151, 5}));
}

// Popups write the pressure beside its meter: they need the data files' font.
class Popup_With_Text : public testing_sprites::Fresh_Sprites {
  protected:
    ~Popup_With_Text() override { The_Font() = Font{}; }
    testing_media::Text_Library ttf;
};

TEST_F(Popup_With_Text, MetersSitAboveAndLeftOfTheSquare) {
    struct Case {
        int height;
        RectType frame;
    };
    // At 768: centre (157, 157) moved by (-16, -12); 32 wide, 2 bars of 5 plus 1.
    // At 1080: centre (220, 220) moved by (-22, -16); 45 wide, 2 bars of 7 plus 1.
    for (const Case& c : {Case{768, {125, 140, 32, 11}}, Case{1080, {176, 197, 45, 15}}}) {
        SCOPED_TRACE(c.height);
        Screen_Height_Scope height(c.height);
        Node node({10, 10});
        node.health = 100;  // of 200
        SurfaceType out = Map_Surface();
        // The area reported holds the meter and the pressure's value written to its right.
        const std::optional<RectType> area = Draw_Popup(node, out);
        ASSERT_TRUE(area);
        EXPECT_EQ(area->Union(c.frame), *area);
        EXPECT_EQ(area->left, c.frame.left);
        EXPECT_GT(area->right(), c.frame.right() + 10);
        const std::optional<RectType> drawn = Drawn_Bounds(out, BLACK);
        ASSERT_TRUE(drawn);
        EXPECT_EQ(area->Union(*drawn), *area);
        EXPECT_EQ(RGB(out, c.frame.topleft()), (Colour{128, 128, 128}));
        const int inner = c.frame.width - 2;
        const int bar_y = c.frame.top + 1;
        EXPECT_EQ(Columns_Of(out, bar_y, {0, 255, 0}).size(), std::size_t(inner / 2));
        EXPECT_EQ(Columns_Of(out, bar_y, {255, 0, 0}).size(), std::size_t(inner - inner / 2));
        // The empty pressure store: all background but the white danger mark at 4 of 50.
        const int pressure_y = c.frame.bottom() - 2;
        EXPECT_EQ(Columns_Of(out, pressure_y, {0, 0, 100}).size(), std::size_t(inner - 1));
        EXPECT_EQ(Columns_Of(out, pressure_y, {255, 255, 255}),
                  std::vector<int>{c.frame.left + 1 + inner * 4 / 50});
    }
}

// A pipe's meters lie on the middle of its line, so that they cover the pipe they describe
// and not a pipe that runs a square away.
TEST_F(Popup_With_Text, APipesMetersLieOnItsLineNotOnItsNeighbour) {
    for (const int h : {768, 1080, 2160}) {
        SCOPED_TRACE(h);
        Screen_Height_Scope height(h);
        auto node = [](int x, int y) { return std::make_shared<Node>(GridPosition{x, y}); };
        Pipe pipe(node(2, 5), node(13, 5), 11.0);
        Pipe above(node(2, 4), node(13, 4), 11.0);
        Pipe below(node(2, 6), node(13, 6), 11.0);
        Pipe slant(node(3, 3), node(10, 8), 8.6);
        SurfaceType out = SurfaceType::Create_Opaque(h, h);
        out.Fill(BLACK);
        Draw(above, out);
        Draw(below, out);
        const auto neighbours = [&] {
            std::vector<Colour> pixels;
            for (const Pipe* p : {&above, &below}) {
                const int y = Grid_To_Scr(p->n1->pos).y;
                for (int x = 0; x < out.width(); ++x) pixels.push_back(RGB(out, {x, y}));
            }
            return pixels;
        };
        const std::vector<Colour> before = neighbours();
        ASSERT_TRUE(Draw_Popup(pipe, out));
        EXPECT_EQ(neighbours(), before) << "the meters cover a neighbouring pipe";
        // The meter's frame is centred on the middle of the line.
        const SurfacePosition a = Grid_To_Scr(slant.n1->pos), b = Grid_To_Scr(slant.n2->pos);
        SurfaceType plain = SurfaceType::Create_Opaque(h, h);
        plain.Fill(BLACK);
        ASSERT_TRUE(Draw_Popup(slant, plain));
        const std::optional<RectType> drawn = Drawn_Bounds(plain, BLACK);
        ASSERT_TRUE(drawn);
        const SurfacePosition middle{(a.x + b.x) / 2, (a.y + b.y) / 2};
        EXPECT_LE(std::abs(drawn->top + drawn->height / 2 - middle.y), 1);
        EXPECT_LE(std::abs(drawn->left + Get_Scaled_Size(32) / 2 - middle.x), 1);
    }
}

TEST(Draw_Popup, ADestroyedBuildingHasNoPopup) {
    Screen_Height_Scope height(768);
    Node node({10, 10});
    node.Prepare_To_Die();
    SurfaceType out = Map_Surface();
    EXPECT_EQ(Draw_Popup(node, out), std::nullopt);
    EXPECT_EQ(Drawn_Bounds(out, BLACK), std::nullopt);
}

TEST(Popup_Meter, BarsFillByValueOverTotal) {
    struct Case {
        BarMeterStatTuple bar;
        int filled;
    };
    const Colour fill{1, 200, 1};
    const Colour back{200, 1, 1};
    const std::vector<Case> cases = {
        {{1, fill, 3, back}, 32},                            // 98 - 2 = 96 pixels: 96 x 1 // 3
        {{0, fill, 3, back}, 0},  {{5, fill, 3, back}, 96},  // capped at the total
        {{2, fill, 0, back}, 96},                            // a positive value over nothing fills the bar
        {{-4, fill, 3, back}, 0},
    };
    Screen_Height_Scope height(768);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filled);
        SurfaceType out = SurfaceType::Create_Opaque(120, 20);
        const RectType frame = Draw_Bar_Meter(out, std::vector<BarMeterStatTuple>{c.bar}, {60, 10}, 98, 6);
        EXPECT_EQ(frame, (RectType{11, 7, 98, 7}));
        EXPECT_EQ(Columns_Of(out, 8, fill).size(), std::size_t(c.filled));
        EXPECT_EQ(Columns_Of(out, 8, back).size(), std::size_t(96 - c.filled));
    }
}

TEST(Popup_Meter, TinySizesAndEdgesStayInsideTheSurface) {
    Screen_Height_Scope height(768);
    SurfaceType out = SurfaceType::Create_Opaque(10, 10);
    const BarMeterStatTuple bar{1, {0, 255, 0}, 2, {255, 0, 0}};
    EXPECT_EQ(Draw_Bar_Meter(out, std::vector<BarMeterStatTuple>{bar}, {0, 0}, 0, 0).width, 0);
    const RectType frame = Draw_Bar_Meter(out, std::vector<BarMeterStatTuple>{bar, bar}, {-2, 9}, 8, 3);
    EXPECT_EQ(frame, (RectType{-6, 6, 8, 7}));
    EXPECT_EQ(Drawn_Bounds(out, BLACK), (RectType{0, 6, 2, 4}));
    EXPECT_EQ(Draw_Bar_Meter(out, std::vector<BarMeterStatTuple>{}, {5, 5}, 4, 3), (RectType{3, 5, 4, 1}));
}

}  // namespace
}  // namespace tolvane
