// Stats panels and bar meters: the filled width, the grey frame, the line spacing and the
// centring of text, pixel for pixel at a 768-line screen.
#include "canvas/stats.h"

#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "canvas/draw.h"
#include "canvas/font.h"
#include "canvas/resource.h"
#include "canvas/screen_height.h"
#include "screen/canvas/media_support.h"

namespace tolvane {
namespace {

constexpr Colour GREEN{0, 255, 0};
constexpr Colour RED{255, 0, 0};
constexpr Colour GREY{128, 128, 128};
constexpr Colour4 BACK{0, 0, 40, 255};

class Stats_Test : public ::testing::Test {
  protected:
    Stats_Test() { testing_media::Use_Screen_At_768(dir.path()); }
    ~Stats_Test() override { The_Font() = Font{}; }

    static SurfaceType Panel(int w, int h) {
        SurfaceType s = SurfaceType::Create_Opaque(w, h);
        s.Fill(Colour{BACK.r, BACK.g, BACK.b});
        return s;
    }
    // How many pixels of row y have the colour.
    static int Run(const SurfaceType& s, int y, Colour c) {
        int n = 0;
        for (int x = 0; x < s.width(); ++x) {
            if (*Get_Pixel(s, {x, y}) == Colour4{c.r, c.g, c.b, 255}) ++n;
        }
        return n;
    }

    testing_media::Text_Library ttf;
    testing_media::Temp_Dir dir;
};

TEST_F(Stats_Test, FillsTheValueAsAFractionOfTheTotal) {
    struct Case {
        const char* name;
        int value, total;
        int filled;  // of 98 pixels
    };
    for (Case c : {Case{"one of three", 1, 3, 32}, Case{"half", 5, 10, 49}, Case{"zero", 0, 3, 0},
                   Case{"negative", -4, 3, 0}, Case{"above the total", 9, 3, 98},
                   Case{"exactly full", 3, 3, 98}, Case{"positive on a total of 0", 2, 0, 98},
                   Case{"zero on a total of 0", 0, 0, 0}, Case{"positive on a negative total", 2, -5, 98}}) {
        SCOPED_TRACE(c.name);
        SurfaceType s = Panel(120, 20);
        const std::vector<BarMeterStatTuple> bar{{c.value, GREEN, c.total, RED}};
        RectType r = Draw_Bar_Meter(s, bar, {60, 10}, 100, 6);
        EXPECT_EQ(r, (RectType{10, 7, 100, 7}));
        EXPECT_EQ(Run(s, 9, GREEN), c.filled);
        EXPECT_EQ(Run(s, 9, RED), 98 - c.filled);
        EXPECT_EQ(Run(s, 9, GREY), 2);  // the border on both sides
    }
}

TEST_F(Stats_Test, AMeterOfTwoBarsHasAGreyBorderAndALineBetween) {
    SurfaceType s = Panel(20, 20);
    const std::vector<BarMeterStatTuple> bars{{1, GREEN, 1, RED}, {0, GREEN, 1, RED}};
    RectType r = Draw_Bar_Meter(s, bars, {10, 10}, 10, 3);
    EXPECT_EQ(r, (RectType{5, 7, 10, 7}));
    const std::string art = testing_media::Art(
        s, BACK, {{{128, 128, 128, 255}, 'g'}, {{0, 255, 0, 255}, 'v'}, {{255, 0, 0, 255}, 't'}});
    EXPECT_EQ(art.substr(7 * 21, 7 * 21),
              ".....gggggggggg.....\n"
              ".....gvvvvvvvvg.....\n"
              ".....gvvvvvvvvg.....\n"
              ".....gggggggggg.....\n"
              ".....gttttttttg.....\n"
              ".....gttttttttg.....\n"
              ".....gggggggggg.....\n");
}

TEST_F(Stats_Test, LinesStackFromTheTopWithMetersTakingEightPixels) {
    SurfaceType s = Panel(200, 120);
    const std::vector<StatTuple> lines{
        {std::nullopt, std::nullopt, BarMeterStatTuple{1, GREEN, 3, RED}},
        {Colour{255, 255, 0}, 15, std::string("Steam Maker")},
        {std::nullopt, std::nullopt, BarMeterStatTuple{3, GREEN, 3, RED}},
    };
    Draw_Stats_Window(s, lines);
    // The first meter: 160 wide centred on x 100, its top on y 5, 7 high, y 12 free.
    for (int y = 0; y < 5; ++y) EXPECT_EQ(Run(s, y, GREY), 0) << y;
    EXPECT_EQ(Run(s, 5, GREY), 160);
    EXPECT_EQ(Run(s, 7, GREEN), 158 / 3);
    EXPECT_EQ(Run(s, 11, GREY), 160);
    EXPECT_EQ(Run(s, 12, GREY), 0);
    EXPECT_EQ(*Get_Pixel(s, {20, 5}), (Colour4{128, 128, 128, 255}));
    EXPECT_EQ(*Get_Pixel(s, {19, 5}), BACK);
    // The text starts on y 13 and the next meter right below it.
    const int text_h = TTF_FontHeight(Get_Font(15));
    int yellow_top = -1, yellow_left = 200, yellow_right = -1;
    for (int y = 13; y < 13 + text_h; ++y) {
        for (int x = 0; x < 200; ++x) {
            Colour4 c = *Get_Pixel(s, {x, y});
            if (c.r > 100 && c.g > 100 && c.b < 80) {
                if (yellow_top < 0) yellow_top = y;
                yellow_left = std::min(yellow_left, x);
                yellow_right = std::max(yellow_right, x);
            }
        }
    }
    ASSERT_GE(yellow_top, 13);
    EXPECT_NEAR((yellow_left + yellow_right) / 2.0, 100.0, 4.0);  // centred
    EXPECT_EQ(Run(s, 13 + text_h, GREY), 160);
    EXPECT_EQ(Run(s, 13 + text_h + 2, GREEN), 158);
}

// A text keeps its own colour wherever it stands out; elsewhere it moves toward white on a
// dark background and toward black on a light one, no farther than it must.
TEST(Readable_On, KeepsAReadableColourAndMovesAnotherOnlyAsFarAsItMust) {
    const struct {
        const char* name;
        Colour colour, back;
        bool kept, lighter;
    } cases[] = {
        {"red on black", RED, {0, 0, 0}, true, false},
        {"dark red on dark red", {128, 0, 0}, {100, 0, 0}, false, true},
        {"dark orange on dark brown", {128, 50, 0}, {50, 25, 0}, false, true},
        {"black on black", {0, 0, 0}, {0, 0, 0}, false, true},
        {"pale yellow on white", {255, 255, 200}, {255, 255, 255}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Colour shade = Readable_On(c.colour, c.back);
        EXPECT_GE(Contrast(shade, c.back), 3.0);
        if (c.kept) {
            EXPECT_EQ(shade, c.colour);
            continue;
        }
        const int moved = (shade.r - c.colour.r) + (shade.g - c.colour.g) + (shade.b - c.colour.b);
        EXPECT_EQ(moved > 0, c.lighter) << moved;
        // Only just past the least contrast: still its own hue, not plain white or black.
        EXPECT_LT(Contrast(shade, c.back), 3.5);
    }
}

TEST(Contrast, RunsFromOneForAlikeToTwentyOneForBlackOnWhite) {
    EXPECT_DOUBLE_EQ(Contrast({90, 30, 200}, {90, 30, 200}), 1.0);
    EXPECT_NEAR(Contrast({0, 0, 0}, {255, 255, 255}), 21.0, 1e-9);
    EXPECT_DOUBLE_EQ(Contrast({255, 0, 0}, {0, 0, 0}), Contrast({0, 0, 0}, {255, 0, 0}));
    EXPECT_NEAR(Contrast({255, 0, 0}, {0, 0, 0}), 5.252, 1e-3);
}

TEST_F(Stats_Test, NothingToDrawLeavesThePanelAlone) {
    SurfaceType s = Panel(50, 50);
    Draw_Stats_Window(s, std::vector<StatTuple>{});
    // A text line without a size is malformed and skipped; a meter of no bars is only a frame.
    Draw_Stats_Window(s, std::vector<StatTuple>{{Colour{255, 0, 0}, std::nullopt, std::string("odd")}});
    for (int y = 0; y < 50; ++y) EXPECT_EQ(Run(s, y, Colour{BACK.r, BACK.g, BACK.b}), 50) << y;
    // Lines past the bottom and meters off the side are cut by the edges.
    SurfaceType tiny = Panel(6, 6);
    Draw_Stats_Window(
        tiny, std::vector<StatTuple>{{Colour{255, 0, 0}, 36, std::string("A very long line")},
                                     {std::nullopt, std::nullopt, BarMeterStatTuple{1, GREEN, 2, RED}}});
    Draw_Bar_Meter(tiny, std::vector<BarMeterStatTuple>{{1, GREEN, 2, RED}}, {-50, -50}, 30, 6);
    EXPECT_EQ(Draw_Bar_Meter(tiny, std::vector<BarMeterStatTuple>{{1, GREEN, 2, RED}}, {3, 3}, 0, 0),
              (RectType{3, 3, 0, 1}));
}

TEST_F(Stats_Test, AMarkCrossesTheBarAtItsValueAndALabelStandsBesideIt) {
    struct Case {
        const char* name;
        std::optional<int> mark;
        int maximum;
        std::optional<int> offset;  // of a 98-pixel bar
    };
    for (Case c : {Case{"danger mark", 4, 50, 7}, Case{"at zero", 0, 50, 0}, Case{"at the top", 50, 50, 98},
                   Case{"none", std::nullopt, 50, std::nullopt}, Case{"beyond the top", 51, 50, std::nullopt},
                   Case{"below zero", -1, 50, std::nullopt}, Case{"on no total", 0, 0, std::nullopt}}) {
        SCOPED_TRACE(c.name);
        BarMeterStatTuple bar{30, GREEN, c.maximum, RED};
        bar.mark = c.mark;
        EXPECT_EQ(Meter_Mark_Offset(bar, 98), c.offset);
        SurfaceType s = Panel(120, 20);
        Draw_Bar_Meter(s, std::span(&bar, 1), {60, 10}, 100, 6);
        const int white = Run(s, 9, Colour{255, 255, 255});
        // A mark beyond the filled part at the very top falls on the frame's right line.
        EXPECT_EQ(white, c.offset ? 1 : 0);
        if (c.offset && *c.offset < 98) {
            EXPECT_EQ(*Get_Pixel(s, {11 + *c.offset, 9}), (Colour4{255, 255, 255, 255}));
        }
    }

    // A goal mark (where the City's pressure must climb to end a danger) stands in green
    // beside the white danger mark, drawn whether or not the bar reaches it.
    BarMeterStatTuple city{2, RED, 50, Colour{0, 0, 100}};
    city.mark = 4;
    city.goal = 6;
    EXPECT_EQ(Meter_Goal_Offset(city, 98), 11);
    SurfaceType marked = Panel(120, 20);
    Draw_Bar_Meter(marked, std::span(&city, 1), {60, 10}, 100, 6);
    EXPECT_EQ(*Get_Pixel(marked, {11 + 7, 9}), (Colour4{255, 255, 255, 255}));
    EXPECT_EQ(*Get_Pixel(marked, {11 + 11, 9}), (Colour4{METER_GOAL.r, METER_GOAL.g, METER_GOAL.b, 255}));
    EXPECT_EQ(Run(marked, 9, METER_GOAL), 1);

    BarMeterStatTuple labelled{12, GREEN, 50, RED};
    labelled.reading = 12.94;
    EXPECT_EQ(Meter_Label(labelled), "12.9 P");
    EXPECT_EQ(Meter_Label(BarMeterStatTuple{12, GREEN, 50, RED}), "");
    SurfaceType s = Panel(200, 40);
    const RectType frame = Draw_Bar_Meter(s, std::span(&labelled, 1), {40, 20}, 40, 6);
    const RectType area = Draw_Bar_Meter_Labels(s, std::span(&labelled, 1), frame, 6);
    EXPECT_EQ(area.left, frame.left);
    EXPECT_GT(area.right(), frame.right() + 10);
    int text = 0;
    for (int y = area.top; y < area.bottom(); ++y) {
        for (int x = frame.right(); x < area.right(); ++x) text += Get_Pixel(s, {x, y})->g > 200;
    }
    EXPECT_GT(text, 0) << "the label is drawn in a light shade of the bar's colour";
}

}  // namespace
}  // namespace tolvane
