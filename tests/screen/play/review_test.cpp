// The review screen: axis scales, the score and level names, the graph order, and the drawn
// graph's grids, ticks, data line and the empty window of a record lacking its field.
#include "play/review.h"

#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "canvas/draw.h"
#include "canvas/draw_effects.h"
#include "canvas/font.h"
#include "canvas/resource.h"
#include "canvas/screen_height.h"
#include "game/game_data.h"
#include "screen/canvas/media_support.h"

namespace tolvane {
namespace {

// The step is the whole part of maximum / steps, plus 1, and the top is step * steps. So 99 in 20
// steps gives 4 + 1 = 5 and 100, while 100 gives 6 and 120: data equal to a round top still gets
// room above it.
TEST(Review_Scales, CalcStepMaxKeepsTheStepCountAndTopsAboveTheData) {
    struct Case {
        double maximum;
        int steps;
        std::pair<int, int> result;
    };
    // Negative and not-a-number maxima count as 0 and give step 1. The quotient for 1e300 is held
    // at 100000000, so that the top, 1000000010, still fits an int. Zero steps count as one: 5 / 1
    // + 1 = 6.
    for (Case c :
         {Case{99, 20, {5, 100}}, Case{100, 20, {6, 120}}, Case{9, 10, {1, 10}}, Case{10, 10, {2, 20}},
          Case{1, 20, {1, 20}}, Case{0, 10, {1, 10}}, Case{-50, 10, {1, 10}}, Case{0.5, 10, {1, 10}},
          Case{1e300, 10, {100000001, 1000000010}}, Case{std::nan(""), 10, {1, 10}}, Case{5, 0, {6, 6}}}) {
        SCOPED_TRACE(c.maximum);
        EXPECT_EQ(Calc_Step_Max(c.maximum, c.steps), c.result);
    }
}

TEST(Review_Score, DividesByTheDaysAndMultipliesAWinBeforeTruncating) {
    struct Case {
        const char* name;
        Review_Summary summary;
        long long score;
    };
    // Day 0 counts as one day: 123.7 / 1 gives 123. The loss gives 1000 / 300 = 3.33, cut to 3,
    // with no factor for the level. The win gives 1000 * 8 / 300 = 26.67, cut to 26; cutting
    // before multiplying would give only 24.
    for (const Case& c : {
             Case{"lost on day 0 divides by 1", {false, MenuCommand::EXPERT, 123.7, 0, 5}, 123},
             Case{"lost later", {false, MenuCommand::EXPERT, 1000.0, 300, 5}, 3},
             Case{"won: x 8 before truncating", {true, MenuCommand::BEGINNER, 1000.0, 300, 5}, 26},
             Case{"nothing used", {true, MenuCommand::BEGINNER, 0.0, 10, 0}, 0},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Score(c.summary), c.score);
    }
}

TEST(Review_Score, NamesTheLevels) {
    EXPECT_EQ(Level_Name(MenuCommand::TUTORIAL), "Beginner");
    EXPECT_EQ(Level_Name(MenuCommand::BEGINNER), "Beginner");
    EXPECT_EQ(Level_Name(MenuCommand::INTERMEDIATE), "Intermediate");
    EXPECT_EQ(Level_Name(MenuCommand::EXPERT), "Expert");
    EXPECT_EQ(Level_Name(MenuCommand::PEACEFUL), "Peaceful");
    // A command that is no level gets a placeholder instead of a failure.
    EXPECT_EQ(Level_Name(MenuCommand::QUIT), "??");
}

// Only a game won or lost by its own rules says so; a recording that stops while its game
// still runs, even with the countdown going, was not finished.
TEST(Review_Headline, SaysWonLostOrNotFinishedByHowTheGameStands) {
    struct Case {
        const char* name;
        bool running;
        bool win;
        std::optional<double> ends_at;
        const char* headline;
    };
    // Each countdown is compared with a clock standing at 10: ends at 9 or 0 have passed and mean
    // a loss, an end at 30 has not. A win counts whatever the countdown says, as the second case
    // shows.
    for (const Case& c : {
             Case{"won", false, true, std::nullopt, "You have won the game!"},
             Case{"won while the countdown ran", false, true, 30.0, "You have won the game!"},
             Case{"the countdown ran out", false, false, 9.0, "You have lost the game!"},
             Case{"lost by the test key", false, false, 0.0, "You have lost the game!"},
             Case{"running, no countdown", true, false, std::nullopt, "The game was not finished."},
             Case{"running, countdown still to go", true, false, 30.0, "The game was not finished."},
             Case{"stopped with time left", false, false, 30.0, "The game was not finished."},
         }) {
        SCOPED_TRACE(c.name);
        Game_Data game(std::make_shared<Game_Random>(1), MenuCommand::BEGINNER);
        // The clock has to move before Summarise() looks at the game; a new game's clock would not
        // yet have reached an end at 9.
        game.game_time.Advance(10.0);
        game.game_running = c.running;
        game.win = c.win;
        game.game_ends_at = c.ends_at;
        EXPECT_EQ(Headline(Summarise(game)), c.headline);
    }
}

TEST(Review_Graphs, PreviousAndNextWrapAround) {
    // Graph 0 steps back to 7, the last. A bare remainder would not do this, as -1 % 8 is -1 in
    // C++.
    EXPECT_EQ(GRAPHS[Next_Graph(0, MenuCommand::PREV)].heading, "City Steam Pressure");
    EXPECT_EQ(GRAPHS[Next_Graph(7, MenuCommand::NEXT)].heading, "Steam Supply");
    EXPECT_EQ(Next_Graph(3, MenuCommand::NEXT), 4);
    EXPECT_EQ(Next_Graph(3, MenuCommand::PREV), 2);
    EXPECT_EQ(Next_Graph(3, std::nullopt), 3);  // a resize redraws the same graph
}

TEST(Review_Graphs, EachGraphPlotsItsOwnField) {
    // The eight values after the day all differ, so a graph that read its neighbour's field would
    // be caught.
    const Historical_Record r{4, 1.5, 2.5, 3, 4, 5, 6, 7, 8.5};
    const std::vector<Historical_Record> history{r};
    const double expected[] = {1.5, 2.5, 3, 4, 5, 6, 7, 8.5};
    for (int g = 0; g < NUMBER_OF_GRAPHS; ++g) {
        auto samples = Graph_Samples(history, g);
        ASSERT_EQ(samples.size(), 1u);
        EXPECT_EQ(samples[0].day, 4);
        EXPECT_EQ(samples[0].value, expected[g]) << GRAPHS[g].heading;
    }
}

class Review_Draw_Test : public ::testing::Test {
  protected:
    // The members are built before this body runs, so the text library and the directory already
    // exist when the screen is set up.
    Review_Draw_Test() { testing_media::Use_Screen_At_768(dir.path()); }
    // The global font outlives the fixture unless it is dropped here. The body runs before the
    // members are destroyed, so the font goes while the text library is still there.
    ~Review_Draw_Test() override { The_Font() = Font{}; }

    // The point must lie inside the surface, because the result of Get_Pixel is dereferenced
    // without a check.
    static Colour4 At(const SurfaceType& s, int x, int y) { return *Get_Pixel(s, {x, y}); }
    // Counts exact matches only, so the blended edges of letters are left out. The right and
    // bottom edges are exclusive, as elsewhere with RectType.
    static int Count(const SurfaceType& s, const RectType& area, Colour c) {
        int n = 0;
        for (int y = area.top; y < area.bottom(); ++y) {
            for (int x = area.left; x < area.right(); ++x) n += At(s, x, y) == Colour4{c.r, c.g, c.b, 255};
        }
        return n;
    }

    testing_media::Text_Library ttf;
    testing_media::Temp_Dir dir;
    // `finished` is not given and keeps its default, which makes this a game that was really lost.
    const Review_Summary lost{false, MenuCommand::INTERMEDIATE, 500.0, 40, 12};
};

constexpr Colour4 WHITE{255, 255, 255, 255};

TEST_F(Review_Draw_Test, DrawsGridsTicksAxesAndTheDataLine) {
    SurfaceType s = SurfaceType::Create_Opaque(1024, 768);
    // The days end at 40 and the values peak at 9 in the middle, which leaves the right third of
    // the plot free of the data line for the grid checks below.
    std::vector<Graph_Sample> samples{{0, 0.0}, {20, 9.0}, {40, 4.0}};
    const Review_Layout l = Draw_Review(s, lost, 1, samples);
    ASSERT_TRUE(l.graph_drawn);
    const RectType p = l.plot;
    EXPECT_EQ(l.summary.left, 20);
    EXPECT_EQ(l.window.left, 20);
    EXPECT_EQ(l.window.width, 1024 / 2 + 10);
    EXPECT_EQ(l.window.bottom(), 768 - 25);
    // The plot leaves room for the numbers at its left and below it.
    EXPECT_GT(p.left, l.window.left + 12 + 6);
    EXPECT_EQ(p.right(), l.window.right() - 13);
    EXPECT_EQ(p.top, l.window.top + 12 + 30);
    EXPECT_LT(p.bottom(), l.window.bottom() - 13 - 4);
    // The numbers are in the graph's colour: the values at the left, the days below.
    EXPECT_GT(Count(s, {l.window.left + 12, p.top, p.left - l.window.left - 12, p.height}, Colour{255, 0, 0}),
              20);
    EXPECT_GT(
        Count(s, {p.left, p.bottom() + 1, p.width, l.window.bottom() - p.bottom() - 1}, Colour{255, 0, 0}),
        20);
    // Time has 20 steps: 40 / 20 + 1 = 3, up to day 60. Values have 10 steps: 9 / 10 is cut to 0,
    // plus 1 gives 1, up to 10.
    EXPECT_EQ((std::pair{l.step_t, l.top_t}), (std::pair{3, 60}));
    EXPECT_EQ((std::pair{l.step_v, l.top_v}), (std::pair{1, 10}));

    // The value scale is negative because y grows downwards: value 0 lies at p.bottom() and value
    // 10 at p.top.
    const double t_scale = static_cast<double>(p.width) / 60, v_scale = -(static_cast<double>(p.height) / 10);
    // Time grid lines with white ticks at the bottom; value grid lines with white ticks at the left.
    const int x3 = static_cast<int>(3 * t_scale) + p.left;
    // Near the top only the grid line can be here: on day 3 the data has climbed to just 9 * 3 /
    // 20 = 1.35.
    EXPECT_EQ(At(s, x3, p.top + 5), (Colour4{55, 55, 55, 255}));
    EXPECT_EQ(At(s, x3, p.bottom() - 1), WHITE);
    EXPECT_EQ(At(s, x3, p.bottom() - 2), WHITE);
    // The tick is two pixels long; from the third pixel up, the grey grid line shows again.
    EXPECT_EQ(At(s, x3, p.bottom() - 3), (Colour4{55, 55, 55, 255}));
    const int y7 = static_cast<int>(7 * v_scale) + p.bottom();
    // Taken at the right edge, beyond day 40, where no data line can cover the grid.
    EXPECT_EQ(At(s, p.right() - 5, y7), (Colour4{75, 75, 75, 255}));
    EXPECT_EQ(At(s, p.left + 1, y7), WHITE);
    EXPECT_EQ(At(s, p.left + 2, y7), WHITE);
    // Axes.
    EXPECT_EQ(At(s, p.left, p.top + 3), WHITE);
    // The time axis lies on row p.bottom(), just below the plot's own rows.
    EXPECT_EQ(At(s, p.right() - 3, p.bottom()), WHITE);
    // The data line in the graph's colour passes through the middle sample's point.
    const int x20 = static_cast<int>(20 * t_scale) + p.left, y9 = static_cast<int>(9 * v_scale) + p.bottom();
    EXPECT_EQ(At(s, x20, y9), (Colour4{255, 0, 0, 255}));
    // The line spans 40 of the 60 days, two thirds of the width, so it must colour more pixels
    // than half the width.
    EXPECT_GT(Count(s, p, Colour{255, 0, 0}), p.width / 2);
}

TEST_F(Review_Draw_Test, ASingleSampleAtDayZeroGivesTheSmallestAxes) {
    SurfaceType s = SurfaceType::Create_Opaque(1024, 768);
    const std::vector<Graph_Sample> one{{0, 7.0}};
    const Review_Layout l = Draw_Review(s, lost, 0, one);
    // Day 0 gives 0 / 20 + 1 = 1 and a top of 20. The tops stay above 0 even without any span of
    // time, so the scales have something to divide by.
    EXPECT_EQ((std::pair{l.step_t, l.top_t}), (std::pair{1, 20}));
    EXPECT_EQ((std::pair{l.step_v, l.top_v}), (std::pair{1, 10}));
}

TEST_F(Review_Draw_Test, NegativeSupplyLiesOnTheTimeAxis) {
    SurfaceType s = SurfaceType::Create_Opaque(1024, 768);
    // Unclamped, -20 on an axis up to 10 would land two plot heights below the time axis.
    const std::vector<Graph_Sample> negative{{0, -5.0}, {4, -20.0}, {8, -1.0}};
    const Review_Layout l = Draw_Review(s, lost, 0, negative);
    EXPECT_EQ(l.top_v, 10);
    // Drawn along the bottom, under the white axis: no green shows above it.
    EXPECT_EQ(Count(s, {l.plot.left, l.plot.top, l.plot.width + 1, l.plot.height}, Colour{0, 255, 0}), 0);
}

TEST_F(Review_Draw_Test, ARecordLackingTheFieldShowsTheEmptyWindow) {
    SurfaceType s = SurfaceType::Create_Opaque(1024, 768);
    // One sample without a value is enough to drop the whole graph, even though the first sample
    // has one.
    const std::vector<Graph_Sample> old_save{{0, 1.0}, {4, std::nullopt}};
    ::testing::internal::CaptureStdout();
    const Review_Layout l = Draw_Review(s, lost, 3, old_save);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Attribute num_pipes not present\n");
    EXPECT_FALSE(l.graph_drawn);
    // The layout still reports where the plot would be, so the test can look there for grid lines
    // that must be missing.
    EXPECT_EQ(Count(s, l.plot, Colour{55, 55, 55}), 0);
    EXPECT_EQ(Count(s, l.plot, Colour{0, 128, 0}), 0);
    // In a drawn graph this pixel belongs to the white value axis; here it keeps the window's
    // black.
    EXPECT_EQ(At(s, l.plot.left, l.plot.bottom() - 3), (Colour4{0, 0, 0, 255}));
}

TEST_F(Review_Draw_Test, ScalesWithTheScreenAndHandlesOddInput) {
    // Each call draws on a fresh surface and returns its bytes, so two inputs can be compared as
    // whole pictures.
    const auto drawn = [&](SurfacePosition size, int graph, const std::vector<Graph_Sample>& samples) {
        SurfaceType s = SurfaceType::Create_Opaque(size.x, size.y);
        const Review_Layout l = Draw_Review(s, lost, graph, samples);
        return std::pair{l, testing_media::Pixel_Bytes(s)};
    };
    for (SurfacePosition size :
         {SurfacePosition{1440, 1080}, SurfacePosition{1024, 768}, SurfacePosition{40, 30}}) {
        SCOPED_TRACE(size.y);
        // The layout and font sizes follow the screen height, so it must match the surface before
        // anything is drawn.
        Set_Screen_Height(size.y);
        // Not-a-number is plotted as 0; huge values and days before day 0 give a graph too.
        const std::vector<Graph_Sample> odd{{0, 4.0}, {10, std::nan("")}, {20, 8.0}};
        const std::vector<Graph_Sample> plain{{0, 4.0}, {10, 0.0}, {20, 8.0}};
        const auto [odd_layout, odd_pixels] = drawn(size, 7, odd);
        EXPECT_TRUE(odd_layout.graph_drawn);
        EXPECT_EQ(odd_pixels, drawn(size, 7, plain).second);
        const Review_Layout huge = drawn(size, 7, {{-3, 1e308}, {2, 5.0}}).first;
        EXPECT_TRUE(huge.graph_drawn);
        // The top is capped as in Calc_Step_Max: far below 1e308, but still huge.
        EXPECT_GT(huge.top_v, 1'000'000);
        // A graph index out of range draws the nearest graph.
        EXPECT_EQ(drawn(size, 99, odd).second, odd_pixels);
        EXPECT_EQ(drawn(size, -1, plain).second, drawn(size, 0, plain).second);
    }
    SurfaceType none;
    // A surface without pixels must be turned down with an empty layout rather than drawn on.
    EXPECT_FALSE(Draw_Review(none, lost, 0, {}).graph_drawn);
}

// The headline tells the game's end; the summary shows the game's own values.
TEST_F(Review_Draw_Test, TheHeadlineAndSummaryTellThisGame) {
    Game_Data game(std::make_shared<Game_Random>(1), MenuCommand::EXPERT);
    game.win = true;
    game.wu_integral = 345;
    const Review_Summary won = Summarise(game);
    EXPECT_EQ(won.wu_integral, 345);
    EXPECT_EQ(won.challenge, MenuCommand::EXPERT);

    // The headline's words, centred at the top over the plain backdrop.
    const auto headline = [](const std::string& words) {
        SurfaceType s = SurfaceType::Create_Opaque(1024, 768);
        // The expected picture is built without Draw_Review: the same backdrop, then white text of
        // size 36 centred on x = 512, half the width, and 10 pixels down. The returned height ends
        // the band at the text's last row.
        Tile_Texture(s, Images::i006metal, s.Rect());
        SDL_Surface* raw = TTF_RenderUTF8_Blended(Get_Font(36), words.c_str(), SDL_Color{255, 255, 255, 255});
        EXPECT_TRUE(raw);
        SurfaceType text = SurfaceType::Adopt(raw);
        s.Blit(text, {512 - text.width() / 2, 10});
        return std::pair{s, 10 + text.height()};
    };
    // Only the rows down to the headline's end are compared, at full width, so the summary and
    // graph below cannot disturb the result.
    const auto band = [](const SurfaceType& s, int height) {
        return testing_media::Pixel_Bytes(s.Sub_Surface({0, 0, s.width(), height}));
    };
    Review_Summary unfinished = lost;
    // The only difference from `lost`, so the change of headline can come from nothing else.
    unfinished.finished = false;
    for (const auto& [summary, words] : {std::pair{won, std::string("You have won the game!")},
                                         std::pair{lost, std::string("You have lost the game!")},
                                         std::pair{unfinished, std::string("The game was not finished.")}}) {
        SCOPED_TRACE(words);
        SurfaceType s = SurfaceType::Create_Opaque(1024, 768);
        Draw_Review(s, summary, 0, {});
        const auto [expected, height] = headline(words);
        EXPECT_EQ(band(s, height), band(expected, height));
    }

    // Only the unused work units differ: the summary box shows the difference.
    Review_Summary fewer = won;
    fewer.wu_integral = 12;
    SurfaceType a = SurfaceType::Create_Opaque(1024, 768), b = SurfaceType::Create_Opaque(1024, 768);
    // The box is taken from the first drawing and used for both, since a different number inside
    // it does not move it.
    const RectType box = Draw_Review(a, won, 0, {}).summary;
    Draw_Review(b, fewer, 0, {});
    EXPECT_NE(testing_media::Pixel_Bytes(a.Sub_Surface(box)), testing_media::Pixel_Bytes(b.Sub_Surface(box)));
}

// The gap is the smallest of 1, 2 or 5 times a power of ten that needs at most 5 intervals. For
// 60, a gap of 10 would need 6, so it is 20; for 20, a gap of 2 would need 10, so it is 5.
TEST(Axis_Labels_Test, AFewRoundValuesFromZeroToTheTop) {
    const struct {
        long long top;
        std::vector<long long> labels;
    } cases[] = {
        {10, {0, 2, 4, 6, 8, 10}},
        {20, {0, 5, 10, 15, 20}},
        {60, {0, 20, 40, 60}},
        {3, {0, 1, 2, 3}},
        {0, {0}},
        {1, {0, 1}},
        {440, {0, 100, 200, 300, 400}},
        {2000, {0, 500, 1000, 1500, 2000}},
    };
    // The top itself gets a label only when it is a multiple of the gap: 440 with a gap of 100
    // ends at 400. A top of 0 leaves the single label 0.
    for (const auto& c : cases) EXPECT_EQ(Axis_Labels(c.top, 5), c.labels) << c.top;
}

}  // namespace
}  // namespace tolvane
