// The viewer's strip: keys, the steps of its speeds, where a click on the bar seeks, the
// strip's place at the map's foot, and drawing then undrawing leaving the map as it was.
#include "play/watch_strip.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "canvas/draw.h"
#include "canvas/font.h"
#include "canvas/screen_height.h"
#include "game/game_data.h"
#include "screen/canvas/media_support.h"

namespace tolvane {
namespace {

// Follows the recording viewer's strip from input to pixels: a key becomes a command, a Watch_Pace
// steps its speed, a click on the bar becomes a frame number, and a Watch_Strip draws a Watch_View
// on the map. The first three tests work on plain values; the last two share a fixture that sets
// up a screen 768 high and puts the global height and font back. Most cases sit in tables, and
// each failure names its key, speed or click. Two tests depend on order: the pace keeps its state
// from row to row, and Undraw follows Draw on the same surface.
TEST(Watch_Key_Test, KeysGiveTheViewersCommands) {
    const std::pair<int, Watch_Command> cases[] = {
        {SDLK_SPACE, Watch_Command::PAUSE},         {SDLK_PLUS, Watch_Command::FASTER},
        {SDLK_EQUALS, Watch_Command::FASTER},       {SDLK_KP_PLUS, Watch_Command::FASTER},
        {SDLK_RIGHTBRACKET, Watch_Command::FASTER}, {SDLK_MINUS, Watch_Command::SLOWER},
        {SDLK_KP_MINUS, Watch_Command::SLOWER},     {SDLK_LEFTBRACKET, Watch_Command::SLOWER},
        {SDLK_RIGHT, Watch_Command::FORWARD},       {SDLK_LEFT, Watch_Command::BACK},
        {SDLK_HOME, Watch_Command::START},          {SDLK_END, Watch_Command::END},
        {SDLK_t, Watch_Command::TAKE_OVER},         {SDLK_ESCAPE, Watch_Command::NONE},
        {SDLK_r, Watch_Command::NONE},
    };
    for (const auto& [key, command] : cases) EXPECT_EQ(Watch_Key(key), command) << SDL_GetKeyName(key);
}

TEST(Watch_Pace_Test, SpeedsStepFromHalfToFastestAndStopAtBothEnds) {
    Watch_Pace pace;
    EXPECT_EQ(pace.Label(), "Speed 1");
    EXPECT_EQ(pace.Frame_Rate(), FRAME_RATE);
    struct Step {
        bool faster;
        const char* label;
        int frame_rate;
    };
    // One pace object goes through all the rows, so each row starts from the speed the row before
    // left. The numbered speeds multiply 35 frames a second (4 gives 140, 10 gives 350), while 0
    // goes with "Fastest". The repeated "Fastest" and "Speed 1/2" rows show that a step past
    // either end changes nothing. Half speed still reports 35, since it slows down by holding
    // frames and not by a lower rate.
    const Step steps[] = {
        {true, "Speed 2", 70},  {true, "Speed 4", 140},   {true, "Speed 10", 350},  {true, "Fastest", 0},
        {true, "Fastest", 0},   {false, "Speed 10", 350}, {false, "Speed 4", 140},  {false, "Speed 2", 70},
        {false, "Speed 1", 35}, {false, "Speed 1/2", 35}, {false, "Speed 1/2", 35},
    };
    for (const Step& s : steps) {
        if (s.faster) {
            pace.Faster();
        } else {
            pace.Slower();
        }
        EXPECT_EQ(pace.Label(), s.label);
        EXPECT_EQ(pace.Frame_Rate(), s.frame_rate) << s.label;
    }
    // Half speed holds every other frame; no other speed holds any.
    EXPECT_FALSE(pace.Holds(0));
    EXPECT_TRUE(pace.Holds(1));
    EXPECT_FALSE(pace.Holds(2));
    // One step up from half is Speed 1, so frame 1, held a moment ago, now goes through.
    pace.Faster();
    EXPECT_FALSE(pace.Holds(1));
    pace.paused = true;
    EXPECT_EQ(pace.Label(), "Paused");
}

TEST(Strip_Geometry_Test, BarClicksSeekInProportionAndClampAtTheEnds) {
    // The bar covers x from 10 to 110, which makes 100 steps between its first and last pixel. A
    // click at 60 is 50 steps in and gives 2800 * 50 / 100 = 1400; one at 35 gives 400 * 25 / 100
    // = 100. Clicks at 0 and 500 lie outside and take the nearest end, and a recording whose last
    // frame is 0 gives 0.
    const RectType bar{10, 700, 101, 8};
    struct Case {
        int x;
        long last_frame;
        long expected;
    };
    const Case cases[] = {
        {10, 2800, 0},     {110, 2800, 2800}, {60, 2800, 1400}, {0, 2800, 0},
        {500, 2800, 2800}, {35, 400, 100},    {60, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Bar_Frame_At(bar, c.x, c.last_frame), c.expected) << c.x << " of " << c.last_frame;
    }
}

class Watch_Strip_Test : public ::testing::Test {
  protected:
    // The members are complete before this body runs, so the directory's path can be used here.
    Watch_Strip_Test() { testing_media::Use_Screen_At_768(dir.path()); }
    ~Watch_Strip_Test() override {
        Set_Screen_Height(768);
        // Runs before the members are destroyed, so the global font is replaced while the text
        // library and the directory still exist.
        The_Font() = Font{};
    }
    testing_media::Text_Library text;
    testing_media::Temp_Dir dir;
};

TEST_F(Watch_Strip_Test, StripLiesAcrossTheMapsFootAndGrowsWithItsStatus) {
    for (int height : {768, 1080}) {
        SCOPED_TRACE(height);
        Set_Screen_Height(height);
        const RectType plain = Strip_Area(height, 0);
        EXPECT_EQ(plain.left, 0);
        EXPECT_EQ(plain.width, height);
        EXPECT_EQ(plain.bottom(), height);
        const RectType with_status = Strip_Area(height, 2);
        EXPECT_EQ(with_status.bottom(), height);
        EXPECT_GT(with_status.height, plain.height);
        const RectType bar = Strip_Bar(plain);
        // Clipping returns the bar unchanged only if no part of it sticks out of the strip.
        EXPECT_TRUE(plain.Clip(bar) == bar) << "the bar lies inside the strip";
    }
}

TEST_F(Watch_Strip_Test, DrawingThenUndrawingLeavesTheMapAsItWas) {
    SurfaceType map = SurfaceType::Create_Opaque(768, 768);
    // Stripes whose red rises with y make rows differ, so pixels put back at the wrong height
    // would show up. The last stripe starts at 752, and 752 / 3 = 250 still fits an unsigned char.
    for (int y = 0; y < 768; y += 16)
        map.Fill(Colour{static_cast<unsigned char>(y / 3), 90, 40}, {0, y, 768, 8});
    const auto before = testing_media::Pixel_Bytes(map);

    Watch_View view;
    view.day = 12;
    view.last_day = 80;
    view.season = "Alien";
    view.pace = "Speed 2";
    // Frame 420 of 2800 is 15 percent, which leaves the bar's left end filled and its right end
    // empty for the two samples below.
    view.frame = 420;
    view.last_frame = 2800;
    view.status = {"End of recording"};
    Watch_Strip strip;
    strip.Draw(map, view);
    ASSERT_TRUE(strip.Shown_Area().has_value());
    EXPECT_TRUE(*strip.Shown_Area() == Strip_Area(768, 1));
    EXPECT_NE(testing_media::Pixel_Bytes(map), before);
    // The bar is filled up to where the view stands, and not beyond.
    const RectType bar = Strip_Bar(*strip.Shown_Area());
    const int mid_y = bar.top + bar.height / 2;
    const auto filled = Get_Pixel(map, {bar.left + 2, mid_y});
    const auto empty = Get_Pixel(map, {bar.right() - 3, mid_y});
    ASSERT_TRUE(filled && empty);
    EXPECT_NE(filled->r, empty->r);

    strip.Undraw(map);
    EXPECT_EQ(testing_media::Pixel_Bytes(map), before);
}

}  // namespace
}  // namespace tolvane
