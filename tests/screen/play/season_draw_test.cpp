// How seasons draw: storm frames made at each screen height, storms, aliens with their laser,
// the fault line while it unfurls, the quiet season's nothing, and the areas each reports.
#include "play/season_draw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "canvas/draw.h"
#include "canvas/font.h"
#include "canvas/resource.h"
#include "canvas/screen_height.h"
#include "random/game_random.h"
#include "screen/canvas/media_support.h"
#include "screen/canvas/sprites_support.h"
#include "world/network.h"

namespace tolvane {
namespace {

using testing_sprites::Drawn_Bounds;
using testing_sprites::RGB;
using testing_sprites::Screen_Height_Scope;

// Drawn_Bounds and the pixel checks take this grey to mean untouched. Black would not do: black in
// a storm frame leaves the surface as it was, and the fault line's crack is itself black.
constexpr Colour GROUND{50, 50, 50};

// Each test gets a fresh surface, network and list of reported areas, but the resources are
// process-wide, so SetUp loads them and TearDown empties them again.
struct Season_Draw : public ::testing::Test {
    void SetUp() override {
        // The directory has to be filled before the resources are pointed at it, and both must be
        // done before Load reads from it.
        testing_media::Make_Data_Dir(dir.path(), false);
        testing_media::Use_Fresh_Resources(dir.path());
        Resources().No_Sound();
        Resources().Load();
        out.Fill(GROUND);
    }
    // GoogleTest runs this before the fixture's members are destroyed, so the resources are
    // dropped while the temporary directory still exists.
    void TearDown() override { Resources() = Resource{}; }

    // The callback appends and never clears, so a test that draws several times sees the areas of
    // all its draws in call order unless it empties the list in between. It holds the fixture's
    // pointer and must not outlive the test.
    UpdateAreaMethod Recorder() {
        return [this](const RectType& r) { reported.push_back(r); };
    }

    testing_media::Temp_Dir dir;
    Network net{std::make_shared<Game_Random>(1), Network::Restore_Tag{}};
    // Larger than the 768 lines that most tests set, which shows in the fault line test: the area
    // reported there is this whole surface, not a map size worked out from the screen height.
    SurfaceType out = SurfaceType::Create_Opaque(800, 800);
    std::vector<RectType> reported;
};

TEST_F(Season_Draw, StormFramesAreMadeAtTheDrawingSizeOfTheCall) {
    {
        // The inner block ends this scope before the 1080 one opens, so each set of frames is made
        // under one height. Here the frames are 70 wide although the call passes 1080.
        Screen_Height_Scope height(768);
        Set_Storm_Screen_Height(1080);  // the argument is not used
        ASSERT_EQ(Storm_Graphics().size(), 80u);
        EXPECT_EQ(Storm_Graphics()[0].width(), 70);
    }
    Screen_Height_Scope height(1080);
    Set_Storm_Screen_Height(1080);
    ASSERT_EQ(Storm_Graphics().size(), 80u);
    for (const SurfaceType& f : Storm_Graphics()) EXPECT_EQ(f.height(), 98);
}

TEST_F(Season_Draw, TheScreenHeightNotificationRebuildsTheStormFramesWithTheOldDrawingSize) {
    testing_media::Text_Library text;
    Screen_Height_Scope height(768);
    const int font_height = The_Font().screen_height;
    // The slot is emptied and its former listener kept, so that only the storms' own listener
    // answers below. It is put back at the end because the slot outlives this test.
    const auto previous = Join_Screen_Height(Screen_Height_Slot::Storms, {});
    Join_Storm_Screen_Height();
    Set_Screen_Height(1080);
    // The drawing helpers learn the new height after the storms: these frames are 768's.
    ASSERT_EQ(Storm_Graphics().size(), 80u);
    EXPECT_EQ(Storm_Graphics()[0].width(), 70);
    // The same height is announced a second time on purpose: by now the drawing helpers hold 1080,
    // so the rebuilt frames grow from 70 to 98.
    Set_Screen_Height(1080);
    EXPECT_EQ(Storm_Graphics()[0].width(), 98);
    Join_Screen_Height(Screen_Height_Slot::Storms, previous);
    The_Font().screen_height = font_height;
}

TEST_F(Season_Draw, AStormBlitsItsFrameCentredOnItsPositionAndReportsIt) {
    Screen_Height_Scope height(768);
    Set_Storm_Screen_Height(768);
    Storm storm(net, 1.0);
    storm.pos = {10.5, 20.25};  // pixel (164.5, 310.75), truncated to (164, 310)
    storm.storm_frame = 3;
    Draw(storm, out, Recorder());
    // The 70 pixel frame is centred by taking off half its size: 164 - 35 = 129 and 310 - 35 =
    // 275.
    const RectType area{129, 275, 70, 70};
    EXPECT_EQ(reported, (std::vector<RectType>{area}));
    const SurfaceType& frame = Storm_Graphics()[3];
    for (int y = 0; y < 70; ++y) {
        for (int x = 0; x < 70; ++x) {
            const Colour c = RGB(frame, {x, y});
            // Black in a frame is transparent, so the ground must show through there.
            const Colour expected = c == Colour{0, 0, 0} ? GROUND : c;
            ASSERT_EQ(RGB(out, {area.left + x, area.top + y}), expected);
        }
    }
    const auto drawn = Drawn_Bounds(out, GROUND);
    ASSERT_TRUE(drawn);
    // The loop above looks only inside the area. Clipping the drawn bounds to the area and getting
    // them back unchanged proves that nothing was drawn outside it.
    EXPECT_EQ(drawn->Clip(area), *drawn);
}

TEST_F(Season_Draw, StormsOffTheMapAreClippedAndBadFramesDrawNothing) {
    Screen_Height_Scope height(768);
    Set_Storm_Screen_Height(768);
    Storm storm(net, 1.0);
    storm.pos = {-3.0, -3.0};  // pixel (-38, -38)
    Draw(storm, out, Recorder());
    // The area is reported unclipped, at -38 - 35 = -73, even though it ends left of and above the
    // surface and changes no pixel.
    EXPECT_EQ(reported, (std::vector<RectType>{{-73, -73, 70, 70}}));
    reported.clear();
    // Valid frames run from 0 to 79, so -1 and 80 are the nearest bad values on either side.
    for (int bad : {-1, 80, 1000}) {
        storm.storm_frame = bad;
        Draw(storm, out, Recorder());
    }
    EXPECT_TRUE(reported.empty());
    EXPECT_EQ(Drawn_Bounds(out, GROUND), std::nullopt);
}

TEST_F(Season_Draw, AnAlienIsAFilledTriangleWithItsLaserAndReportsItsBox) {
    Screen_Height_Scope height(768);
    Alien alien(net);
    alien.colour1 = {0, 200, 0};
    alien.colour2 = {200, 0, 200};
    Draw(alien, out, Recorder());  // no shape yet: nothing
    EXPECT_TRUE(reported.empty());
    EXPECT_EQ(Drawn_Bounds(out, GROUND), std::nullopt);

    alien.shaped = true;
    alien.points = {{{10, 10}, {9, 11}, {9, 9}}};  // pixels (157, 157), (142, 172), (142, 142)
    // The corners span 142 to 157 across and 142 to 172 down. One pixel more on each side gives
    // 141 to 158 and 141 to 173, hence 18 by 33.
    Draw(alien, out, Recorder());
    // The three 2 x 2 squares at the corners, and the outline's reach of one pixel around them.
    EXPECT_EQ(reported, (std::vector<RectType>{{141, 141, 18, 33}}));
    // This pixel lies inside the triangle and shows the fill, colour1; the next is a corner square
    // in colour2.
    EXPECT_EQ(RGB(out, {148, 157}), (Colour{0, 200, 0}));
    EXPECT_EQ(RGB(out, {157, 157}), (Colour{200, 0, 200}));
    EXPECT_EQ(Drawn_Bounds(out, GROUND)->Clip(reported[0]), *Drawn_Bounds(out, GROUND));

    reported.clear();
    alien.laser = FloatGridLine{alien.points[0], {20, 10}};  // to pixel (307, 157)
    Draw(alien, out, Recorder());
    // The laser stretches the same box to its far end: 141 to 308 is 168 pixels, while the height
    // stays 33 because the beam is level.
    EXPECT_EQ(reported, (std::vector<RectType>{{141, 141, 168, 33}}));
    EXPECT_EQ(RGB(out, {250, 157}), (Colour{255, 255, 255}));
    EXPECT_EQ(RGB(out, {307, 157}), (Colour{255, 255, 255}));
}

TEST_F(Season_Draw, AlienCornersTruncateTowardZero) {
    Screen_Height_Scope height(768);
    Alien alien(net);
    alien.shaped = true;
    // x -0.5 is pixel -0.5, truncated to 0 rather than floored to -1.
    alien.points = {{{-0.5, 1}, {-0.5, 2}, {1, 1}}};
    Draw(alien, out, Recorder());
    // With the corner at 0 the box runs from -1 to 23, which is 25 wide. Flooring would have
    // started it at -2.
    EXPECT_EQ(reported, (std::vector<RectType>{{-1, 21, 25, 18}}));
}

// The fault line draws and reports in states 5 to 7 only. The number of vertices shown is held to
// the range from none to all four, so 99 shows the whole line and -5 shows nothing.
TEST_F(Season_Draw, TheFaultLineShowsItsUnfurledVerticesAndRefreshesTheWholeMap) {
    Screen_Height_Scope height(768);
    Quake_Season quake(net, 1.0);
    // Pixels (22, 22), (157, 22), (157, 157), (307, 157).
    quake.fault_lines = {{1, 1}, {10, 1}, {10, 10}, {20, 10}};
    struct Case {
        int state;
        int unfurling;
        bool reports;
        std::optional<RectType> drawn;
    };
    const std::vector<Case> cases = {
        {4, 4, false, std::nullopt},  // not yet made
        {5, 1, true, std::nullopt},   // one vertex: no line, yet the map is refreshed
        {5, 3, true, RectType{22, 20, 137, 138}},
        {6, 99, true, RectType{22, 20, 286, 139}},
        {7, -5, true, std::nullopt},
        {8, 4, false, std::nullopt},
    };
    for (const Case& c : cases) {
        // State and count are folded into one number for the failure message: state 5 with 3
        // vertices reads 503, and state 7 with -5 reads 695.
        SCOPED_TRACE(c.state * 100 + c.unfurling);
        out.Fill(GROUND);
        reported.clear();
        quake.state = c.state;
        quake.unfurling = c.unfurling;
        Draw_Season(quake, out, Recorder());
        EXPECT_EQ(reported, c.reports ? std::vector<RectType>{out.Rect()} : std::vector<RectType>{});
        EXPECT_EQ(Drawn_Bounds(out, GROUND), c.drawn);
    }
    // A black crack 2 pixels wide inside light edges 4 wide (the extra pixel above).
    quake.state = 5;
    // Two vertices leave just the level stretch from (22, 22) to (157, 22), so the column at x =
    // 100 cuts straight across it.
    quake.unfurling = 2;
    out.Fill(GROUND);
    Draw_Season(quake, out, Recorder());
    EXPECT_EQ(RGB(out, {100, 20}), (Colour{200, 200, 200}));
    EXPECT_EQ(RGB(out, {100, 21}), (Colour{0, 0, 0}));
    EXPECT_EQ(RGB(out, {100, 22}), (Colour{0, 0, 0}));
    EXPECT_EQ(RGB(out, {100, 23}), (Colour{200, 200, 200}));
}

TEST_F(Season_Draw, EachSeasonDrawsWhatItHolds) {
    Screen_Height_Scope height(768);
    Set_Storm_Screen_Height(768);
    Quiet_Season quiet(net);
    Draw_Season(quiet, out, Recorder());
    EXPECT_TRUE(reported.empty());

    Storm_Season storms(net, 1.0);
    Draw_Season(storms, out, Recorder());
    EXPECT_TRUE(reported.empty());
    storms.storms.emplace_back(net, 1.0);
    storms.storms.emplace_back(net, 1.0);
    storms.storms[0].pos = {10, 10};
    storms.storms[1].pos = {30, 30};
    Draw_Season(storms, out, Recorder());
    EXPECT_EQ(reported, (std::vector<RectType>{{122, 122, 70, 70}, {422, 422, 70, 70}}));

    reported.clear();
    Alien_Season aliens(net, 1.0);
    // The first alien keeps no shape, so the single area expected below also shows that it is
    // skipped without stopping the one after it.
    aliens.alien_list.emplace_back(net);
    aliens.alien_list.emplace_back(net);
    aliens.alien_list[1].shaped = true;
    aliens.alien_list[1].points = {{{5, 5}, {4, 6}, {4, 4}}};
    Draw_Season(aliens, out, Recorder());
    EXPECT_EQ(reported, (std::vector<RectType>{{66, 66, 18, 33}}));

    reported.clear();
    SurfaceType none;
    // The season still holds its two storms, so the silence comes from the empty surface.
    Draw_Season(storms, none, Recorder());
    EXPECT_TRUE(reported.empty());
    Draw_Season(storms, out, UpdateAreaMethod{});  // no listener: drawn all the same
}

// Every pixel that a season's drawing changes lies in an area that it reported, at two screen
// heights (lines two pixels wide at the larger), for storms and aliens anywhere on the map,
// with lasers in every direction, and the fault line.
TEST_F(Season_Draw, NothingIsDrawnOutsideTheReportedAreas) {
    for (int screen : {768, 1536}) {
        Screen_Height_Scope height(screen);
        Set_Storm_Screen_Height(screen);
        SurfaceType map = SurfaceType::Create_Opaque(screen, screen);
        struct Case {
            std::string name;
            std::function<void(SurfaceType&)> draw;
        };
        std::vector<Case> cases;
        for (FloatGridPosition at : {FloatGridPosition{25, 25}, {0, 0}, {49.9, 49.9}, {0, 30.5}, {49.5, 0}}) {
            const std::string where = std::to_string(at.x) + "," + std::to_string(at.y);
            // The position is captured by value because the lambda runs after this loop has ended;
            // the rest is captured by reference and outlives the cases.
            cases.push_back({"storm at " + where, [&, at](SurfaceType& o) {
                                 Storm storm(net, 1.0);
                                 storm.pos = at;
                                 storm.storm_frame = 7;
                                 Draw(storm, o, Recorder());
                             }});
            for (int dx = -1; dx <= 1; ++dx) {
                for (int dy = -1; dy <= 1; ++dy) {
                    cases.push_back(
                        {"alien at " + where + " firing " + std::to_string(dx) + "," + std::to_string(dy),
                         [&, at, dx, dy](SurfaceType& o) {
                             Alien alien(net);
                             alien.shaped = true;
                             alien.colour1 = {0, 200, 0};
                             alien.colour2 = {200, 0, 200};
                             alien.points = {{at, {at.x - 1.3, at.y + 0.7}, {at.x - 0.6, at.y - 1.1}}};
                             // The middle of the nine directions, 0,0, is the alien without a
                             // laser.
                             if (dx != 0 || dy != 0) {
                                 // Unequal lengths keep the diagonals off 45 degrees, and from
                                 // 49.9 the beam ends at 57.2, beyond the map's edge.
                                 alien.laser = FloatGridLine{at, {at.x + 7.3 * dx, at.y + 7.7 * dy}};
                             }
                             Draw(alien, o, Recorder());
                         }});
                }
            }
        }
        cases.push_back({"fault line", [&](SurfaceType& o) {
                             Quake_Season quake(net, 1.0);
                             // The last stretch, from (20, 10) to (0.2, 49.7), is slanted, unlike
                             // the level and upright ones before it.
                             quake.fault_lines = {{1, 1}, {10, 1}, {10, 10}, {20, 10}, {0.2, 49.7}};
                             quake.state = 6;
                             quake.unfurling = 99;
                             Draw_Season(quake, o, Recorder());
                         }});
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(screen) + ": " + c.name);
            map.Fill(GROUND);
            reported.clear();
            c.draw(map);
            int drawn = 0, outside = 0;
            for (int y = 0; y < map.height(); ++y) {
                for (int x = 0; x < map.width(); ++x) {
                    if (RGB(map, {x, y}) == GROUND) continue;
                    ++drawn;
                    // Adds one for a pixel that no reported rectangle contains; with nothing
                    // reported, every drawn pixel counts.
                    outside += std::none_of(reported.begin(), reported.end(), [&](const RectType& r) {
                        return r.Contains({x, y});
                    });
                }
            }
            // Without this, a case that drew nothing would pass the check below.
            EXPECT_GT(drawn, 0);
            EXPECT_EQ(outside, 0);
        }
    }
}

}  // namespace
}  // namespace tolvane
