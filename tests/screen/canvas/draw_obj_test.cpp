// Map sprites: the pulsing colour substitution, the shared frame counter, scaled sizes and
// offsets, and the cache that is filled lazily and flushed on a new layout.
#include "canvas/draw_obj.h"

#include <gtest/gtest.h>

#include <vector>

#include "canvas/draw.h"
#include "canvas/resource.h"
#include "screen/canvas/media_support.h"
#include "screen/canvas/sprites_support.h"

namespace tolvane {
namespace {

using testing_sprites::Drawn_Bounds;
using testing_sprites::RGB;
using testing_sprites::Screen_Height_Scope;

// A 6 x 4 opaque picture: grey, with a bright red pixel at (0, 0) and a dark red one at (1, 0).
SurfaceType Test_Picture() {
    SurfaceType s = SurfaceType::Create(6, 4);
    s.Fill(Colour{90, 90, 90});
    // Red 255 with green and blue at 10 passes the limits for substitution, while the neighbour's
    // red of exactly 200 does not, as red must be above 200. The picture so holds one pixel that
    // pulses, one that looks similar but must stay, and plain grey.
    Set_Pixel(s, {0, 0}, Colour{255, 10, 10});
    Set_Pixel(s, {1, 0}, Colour{200, 0, 0});
    return s;
}

// Advances the shared counter until it shows frame 0 at its first game frame.
void Rewind_To_Cycle_Start() {
    while (Draw_Obj_Frame() % 18 != 0) Next_Frame();
}

// Builds each frame by handing one red value to Colour_Substitute. A matching pixel becomes that
// red with green and blue at 0, and pixels that do not match are copied unchanged.
TEST(Colour_Substitute, RedPixelsPulseThroughTheNineFramesAndDarkRedNeverChanges) {
    const SurfaceType picture = Test_Picture();
    // The pulse is uneven: black lasts two frames, the rise goes in steps of 50, the peak of 250
    // lasts two frames, and 150 leads back to black.
    const std::vector<int> expected_reds = {0, 0, 50, 100, 150, 200, 250, 250, 150};
    for (std::size_t i = 0; i < PULSE_REDS.size(); ++i) {
        SCOPED_TRACE(i);
        SurfaceType frame = Colour_Substitute(PULSE_REDS[i], picture);
        EXPECT_EQ(*Get_Pixel(frame, {0, 0}), (Colour4{expected_reds[i], 0, 0, 255}));
        EXPECT_EQ(*Get_Pixel(frame, {1, 0}), (Colour4{200, 0, 0, 255}));
        EXPECT_EQ(*Get_Pixel(frame, {2, 0}), (Colour4{90, 90, 90, 255}));
    }
    // The original is left alone.
    EXPECT_EQ(RGB(picture, {0, 0}), (Colour{255, 10, 10}));
}

// A pixel is replaced when red is above 200 and both green and blue are below 30. White has enough
// red but fails on the other two, so it stays white.
TEST(Colour_Substitute, ThresholdsAreStrictAndAlphaIsKept) {
    struct Case {
        Colour4 in;
        Colour4 out;
    };
    const std::vector<Case> cases = {
        {{201, 29, 29, 255}, {77, 0, 0, 255}},   // just inside all three limits
        {{201, 30, 0, 255}, {201, 30, 0, 255}},  // green at 30 is not below 30
        {{201, 0, 30, 255}, {201, 0, 30, 255}},  // blue at 30 likewise
        {{255, 0, 0, 128}, {77, 0, 0, 128}},     // half transparent: alpha kept
        {{255, 255, 255, 255}, {255, 255, 255, 255}},
    };
    for (const Case& c : cases) {
        SurfaceType s = SurfaceType::Create(1, 1);
        Set_Pixel(s, {0, 0}, c.in);
        EXPECT_EQ(*Get_Pixel(Colour_Substitute(77, s), {0, 0}), c.out)
            << c.in.r << "," << c.in.g << "," << c.in.b << "," << c.in.a;
    }
}

TEST(Colour_Substitute, AnEmptyPictureGivesNothing) { EXPECT_FALSE(Colour_Substitute(50, SurfaceType{})); }

TEST(Next_Frame, EachFrameShowsForTwoGameFramesAndTheCycleIsEighteen) {
    Rewind_To_Cycle_Start();
    const long long start = Draw_Obj_Frame();
    for (int calls = 0; calls <= 18; ++calls) {
        // Integer division holds each index for two calls: calls 0 and 1 give 0, 16 and 17 give 8,
        // and 18 gives 9 % 9 = 0.
        EXPECT_EQ(Draw_Obj_Frame_Index(), calls / 2 % 9) << calls;
        // Skipped on the last round so that exactly eighteen steps are taken, which the difference
        // below relies on.
        if (calls < 18) Next_Frame();
    }
    EXPECT_EQ(Draw_Obj_Frame() - start, 18);
}

// Seventeen calls from the start give index 17 / 2 = 8, the last frame with red 150. One more call
// wraps to index 0, whose red is 0. The sprite itself is not touched between the two looks: it
// follows the shared counter.
TEST(Real_Draw_Obj, AfterSeventeenCallsTheRedIs150AndAfterEighteenItIsBlackAgain) {
    Screen_Height_Scope height(768);
    Real_Draw_Obj sprite(Test_Picture(), 1);
    Rewind_To_Cycle_Start();
    for (int i = 0; i < 17; ++i) Next_Frame();
    // At 768 the picture is 15 x 10 and its bright pixel covers the top-left 3 x 3 block.
    EXPECT_EQ(RGB(*sprite.Current_Frame(), {0, 0}), (Colour{150, 0, 0}));
    Next_Frame();
    EXPECT_EQ(RGB(*sprite.Current_Frame(), {0, 0}), (Colour{0, 0, 0}));
    // Each source pixel is 2.5 wide here, so column 4 falls in source column 1, the dark red that
    // does not pulse.
    EXPECT_EQ(RGB(*sprite.Current_Frame(), {4, 0}), (Colour{200, 0, 0}));
}

// A map square is 15 pixels at height 768 and 21 at 1080, and the sprite's width is that times its
// number of squares. Offsets are minus half the size, rounded towards zero: 45 wide gives -22.
// They lead from the centre pixel of the square to the sprite's top-left corner.
TEST(Real_Draw_Obj, SizesAndOffsetsFollowTheScreenHeight) {
    struct Case {
        int height;
        int squares;
        int width, tall, offset_x, offset_y;
    };
    // A 6 x 4 picture: the height is the width x 4 // 6.
    const std::vector<Case> cases = {
        {768, 1, 15, 10, -7, -5},
        {768, 3, 45, 30, -22, -15},
        {1080, 1, 21, 14, -10, -7},
        {1080, 3, 63, 42, -31, -21},
    };
    for (const Case& c : cases) {
        // Packs height and squares into one number for the failure message, so 768 with 3 squares
        // shows as 7683.
        SCOPED_TRACE(c.height * 10 + c.squares);
        Screen_Height_Scope height(c.height);
        Real_Draw_Obj sprite(Test_Picture(), c.squares);
        // The nine pulse frames must agree in size, because a single pair of offsets serves them
        // all.
        for (const SurfaceType& f : sprite.frames) {
            EXPECT_EQ(f.width(), c.width);
            EXPECT_EQ(f.height(), c.tall);
        }
        EXPECT_EQ(sprite.offset_x, c.offset_x);
        EXPECT_EQ(sprite.offset_y, c.offset_y);
    }
}

TEST(Real_Draw_Obj, SpansItsSquareAndOneSquareEachSideForTheCity) {
    Screen_Height_Scope height(768);
    SurfaceType square = SurfaceType::Create(15, 15);
    square.Fill(Colour{10, 200, 10});
    SurfaceType output = SurfaceType::Create_Opaque(200, 200);
    Real_Draw_Obj node(square, 1);
    node.Draw(output, {5, 5});
    // Square 5 has its centre pixel at 5 x 15 + 7 = 82: the sprite covers 75..89.
    EXPECT_EQ(Drawn_Bounds(output, {0, 0, 0}), (RectType{75, 75, 15, 15}));
    output.Fill(Colour{0, 0, 0});
    // Three squares make 45 pixels, so the sprite starts at 82 - 22 = 60 and reaches one square
    // beyond its own on each side.
    Real_Draw_Obj city(square, 3);
    city.Draw(output, {5, 5});
    EXPECT_EQ(Drawn_Bounds(output, {0, 0, 0}), (RectType{60, 60, 45, 45}));
    output.Fill(Colour{0, 0, 0});
    // The last argument is subtracted from the position, as a view's origin would be: 60 - 10 = 50
    // across and 60 - 20 = 40 down.
    city.Draw(output, {5, 5}, {10, 20});
    EXPECT_EQ(Drawn_Bounds(output, {0, 0, 0}), (RectType{50, 40, 45, 45}));
}

TEST(Real_Draw_Obj, BlendsByTheImagesAlpha) {
    Screen_Height_Scope height(768);
    SurfaceType clear = SurfaceType::Create(15, 15);  // fully transparent
    Set_Pixel(clear, {7, 7}, Colour4{255, 255, 255, 255});
    SurfaceType output = SurfaceType::Create_Opaque(45, 45);
    output.Fill(Colour{1, 2, 3});
    Real_Draw_Obj(clear, 1).Draw(output, {1, 1});
    // Square 1 starts at pixel 15, so the one opaque pixel lands at 15 + 7 = 22. The background is
    // not black, so a transparent pixel painted as black would widen these bounds.
    EXPECT_EQ(Drawn_Bounds(output, {1, 2, 3}), (RectType{22, 22, 1, 1}));
}

TEST(Real_Draw_Obj, PicturesScaledToNothingDrawNothing) {
    struct Case {
        int height;
        SurfaceType picture;
    };
    SurfaceType flat = SurfaceType::Create(100, 1);  // 1 pixel high: 15 wide gives 0 rows
    flat.Fill(Colour{255, 255, 255});
    // Covers the ways to reach a size of zero: an empty picture, a height that rounds down to 0
    // rows, and screens so low that a map square has no pixels. Each must give a null frame, and
    // Draw must accept that.
    const std::vector<Case> cases = {
        {768, SurfaceType{}}, {768, flat}, {40, Test_Picture()}, {0, Test_Picture()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        Screen_Height_Scope height(c.height);
        Real_Draw_Obj sprite(c.picture, 1);
        EXPECT_EQ(sprite.Current_Frame(), nullptr);
        SurfaceType output = SurfaceType::Create_Opaque(20, 20);
        sprite.Draw(output, {0, 0});
        EXPECT_EQ(Drawn_Bounds(output, {0, 0, 0}), std::nullopt);
    }
}

TEST(Real_Draw_Obj, ASpriteAtTheMapEdgeIsClipped) {
    Screen_Height_Scope height(768);
    SurfaceType square = SurfaceType::Create(15, 15);
    square.Fill(Colour{10, 200, 10});
    SurfaceType output = SurfaceType::Create_Opaque(30, 30);
    // The sprite would cover -15..29 both ways, since 7 - 22 = -15. The part left of and above the
    // surface is cut and 30 x 30 remains.
    Real_Draw_Obj(square, 3).Draw(output, {0, 0});
    EXPECT_EQ(Drawn_Bounds(output, {0, 0, 0}), (RectType{0, 0, 30, 30}));
}

// These tests count cache entries from zero, so sprites drawn by an earlier test must not be left
// in the cache.
class Draw_Obj_Cache : public testing_sprites::Fresh_Sprites {};

TEST_F(Draw_Obj_Cache, HandlesShareOneDrawerPerPictureAndSize) {
    Screen_Height_Scope height(768);
    SurfaceType output = SurfaceType::Create_Opaque(100, 100);
    // The handles a and b are written differently but mean the same picture and size, so they
    // share an entry. The handle c differs in size and d in picture, which makes three entries in
    // all. Making a handle adds none; the first draw does.
    Draw_Obj a(Images::node, 1), b(Sprite_Ref{Images::node, 1}), c(Images::node, 3), d(Images::maker, 1);
    EXPECT_EQ(Draw_Obj_Cache_Size(), 0u);
    a.Draw(output, {1, 1});
    b.Draw(output, {2, 2});
    EXPECT_EQ(Draw_Obj_Cache_Size(), 1u);
    c.Draw(output, {3, 3});
    d.Draw(output, {4, 4});
    EXPECT_EQ(Draw_Obj_Cache_Size(), 3u);
}

TEST_F(Draw_Obj_Cache, AfterAFlushTheNextDrawUsesTheNewSquareSize) {
    const Draw_Obj node(Images::node, 1);
    // The test picture is 6 x 4, its first column transparent: the drawn height tells the size.
    auto drawn_height = [&](int screen_height) {
        // Holds the screen height for this one draw, so the calls below can switch heights with
        // the same handle.
        Screen_Height_Scope height(screen_height);
        SurfaceType output = SurfaceType::Create_Opaque(200, 200);
        output.Fill(Colour{1, 2, 3});
        node.Draw(output, {3, 3});
        return Drawn_Bounds(output, {1, 2, 3}).value_or(RectType{}).height;
    };
    EXPECT_EQ(drawn_height(768), 10);
    EXPECT_EQ(drawn_height(1080), 10);  // still the cached 768 sprite
    // A cached sprite keeps the size it was built with, so a change of screen height has no effect
    // on it until the cache is flushed.
    Flush_Draw_Obj_Cache();
    EXPECT_EQ(Draw_Obj_Cache_Size(), 0u);
    EXPECT_EQ(drawn_height(1080), 14);
}

}  // namespace
}  // namespace tolvane
