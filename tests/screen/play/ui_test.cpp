// The play screen's view on a real new game: the dirty-rectangle rule, stats drawn once per
// change, clicks off the map, the right button, hot keys, panel presses with and without a
// selection, the restore of reported areas only, transient drawings (cursors, selection,
// popups) that leave no residue, and the screen layout at two sizes.
#include "play/ui.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "canvas/draw.h"
#include "canvas/font.h"
#include "canvas/menu.h"
#include "canvas/resource.h"
#include "canvas/screen_height.h"
#include "canvas/stats.h"
#include "game/game_data.h"
#include "play/game.h"
#include "screen/canvas/media_support.h"
#include "world/map_items.h"
#include "world/network.h"

namespace tolvane {
namespace {

TEST(Merge_Update_Area, FollowsTheMergeRule) {
    const RectType a{0, 0, 10, 10}, far{100, 100, 5, 5};
    struct Case {
        const char* name;
        std::vector<RectType> list;
        RectType area;
        std::vector<RectType> expected;
    };
    const Case cases[] = {
        {"an empty list takes the area", {}, a, {a}},
        {"an overlap grows the rectangle", {a}, {5, 5, 10, 10}, {{0, 0, 15, 15}}},
        {"one shared pixel is an overlap", {a}, {9, 9, 3, 3}, {{0, 0, 12, 12}}},
        {"touching the right edge is appended", {a}, {10, 0, 4, 4}, {a, {10, 0, 4, 4}}},
        {"touching the bottom edge is appended", {a}, {0, 10, 4, 4}, {a, {0, 10, 4, 4}}},
        {"the first overlapping rectangle grows, not a later one",
         {far, a, {8, 0, 10, 10}},
         {5, 0, 2, 2},
         {far, {0, 0, 10, 10}, {8, 0, 10, 10}}},
        {"a merged rectangle is not compared again",
         {a, {20, 0, 10, 10}},
         {5, 0, 16, 2},
         {{0, 0, 21, 10}, {20, 0, 10, 10}}},
        {"an empty area overlaps nothing", {a}, {2, 2, 0, 5}, {a, {2, 2, 0, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<RectType> list = c.list;
        Merge_Update_Area(list, c.area);
        EXPECT_EQ(list, c.expected);
    }
}

TEST(Compute_Layout, PlacesThePanelsAtEachSize) {
    struct Case {
        int width, height;
        int margin, menu_width;
        RectType game, picture, stats, city, controls;
        int backdrop;
    };
    // A 180 x 90 header picture in every case.
    const Case cases[] = {
        {1024,
         768,
         12,
         256,
         {0, 0, 768, 768},
         {800, 12, 192, 102},
         {780, 126, 232, 153},
         {780, 291, 232, 140},
         {780, 443, 232, 313},
         806},
        {1200,
         900,
         15,
         300,
         {0, 0, 900, 900},
         {953, 15, 195, 105},
         {915, 135, 270, 180},
         {915, 330, 270, 165},
         {915, 510, 270, 375},
         967},
        // Narrower than 4:3: the side panel keeps 100 pixels and reaches past the window.
        {800,
         768,
         12,
         100,
         {0, 0, 768, 768},
         {722, 12, 192, 102},
         {780, 126, 76, 153},
         {780, 291, 76, 140},
         {780, 443, 76, 313},
         806},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const Game_Layout l = Compute_Layout(c.width, c.height, 180, 90);
        EXPECT_EQ(l.margin, c.margin);
        EXPECT_EQ(l.menu_margin, c.height);
        EXPECT_EQ(l.menu_width, c.menu_width);
        EXPECT_EQ(l.game_screen_rect, c.game);
        EXPECT_EQ(l.picture_rect, c.picture);
        EXPECT_EQ(l.stats_rect, c.stats);
        EXPECT_EQ(l.global_stats_rect, c.city);
        EXPECT_EQ(l.controls_rect, c.controls);
        EXPECT_EQ(l.backdrop_side, c.backdrop);
    }
}

TEST(City_Panel_Lines, DuringACountdownNameItsDayAndThePressureThatStopsIt) {
    City_Node city({25, 25});
    city.steam.charge = 3.0;
    const struct {
        const char* name;
        std::optional<double> countdown;
        const char* above_meter;
    } cases[] = {
        {"no countdown", std::nullopt, "City - Steam Pressure"},
        {"a countdown", 60.5, "Lost on Day 60 unless 6.0 P"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Frame_State frame;
        frame.countdown = c.countdown;
        const std::vector<StatTuple> lines = City_Panel_Lines(city, frame);
        ASSERT_EQ(lines.size(), 7u);
        EXPECT_EQ(std::get<std::string>(lines[5].content), c.above_meter);
        // The pressure meter marks the danger level and, in green, the level that ends it.
        const auto& meter = std::get<BarMeterStatTuple>(lines[6].content);
        EXPECT_EQ(meter.mark, static_cast<int>(PRESSURE_DANGER));
        EXPECT_EQ(meter.goal, static_cast<int>(PRESSURE_WARNING));
    }
}

// Keeps the actions that the view reports, as "Name x,y x,y".
struct Reporting_Random : Game_Random {
    using Game_Random::Game_Random;
    void Action(std::string_view name, const std::vector<GridPosition>& coordinates) override {
        std::string text(name);
        for (GridPosition c : coordinates) text += " " + std::to_string(c.x) + "," + std::to_string(c.y);
        reports.push_back(text);
    }
    std::vector<std::string> reports;
};

constexpr Colour MARKER{1, 2, 3};
constexpr int SQ = 15;  // pixels per square at 768 lines

SurfacePosition Centre(GridPosition g) { return {SQ * g.x + SQ / 2, SQ * g.y + SQ / 2}; }
std::string Square(GridPosition g) { return std::to_string(g.x) + "," + std::to_string(g.y); }

bool Any_Pixel_Not(const SurfaceType& s, Colour c) {
    for (int y = 0; y < s.height(); ++y) {
        for (int x = 0; x < s.width(); ++x) {
            if (*Get_Pixel(s, {x, y}) != Colour4{c.r, c.g, c.b, 255}) return true;
        }
    }
    return false;
}

// A new Intermediate game at 768 lines with its map view, the control panel drawn once so
// that hot keys and presses reach it.
class Play_View : public ::testing::Test {
  protected:
    void SetUp() override {
        testing_media::Make_Data_Dir(dir.path(), false);
        testing_media::Use_Fresh_Resources(dir.path());
        No_Sound();
        Initialise();
        The_Font() = Font{};
        Set_Screen_Height(768);
        demo = std::make_shared<Reporting_Random>(11);
        g = New_Game(demo, MenuCommand::INTERMEDIATE, true);
        ui = std::make_unique<User_Interface>(*g->net, *demo);
        ui->Draw_Controls(controls);
        demo->reports.clear();
    }
    void TearDown() override {
        ui.reset();
        g.reset();
        Resources() = Resource{};
        The_Font() = Font{};
    }

    // A square with nothing on it, no pipe across it and nothing within two squares, in the
    // column range [x0, x1), farthest first from the City when `far` is set.
    GridPosition Free_Square(int x0 = 2, int x1 = 48, bool far = false) {
        std::optional<GridPosition> best;
        double best_distance = -1;
        for (int y = 2; y < 48; ++y) {
            for (int x = x0; x < x1; ++x) {
                bool clear = true;
                for (int dy = -2; dy <= 2 && clear; ++dy) {
                    for (int dx = -2; dx <= 2 && clear; ++dx) {
                        const GridPosition p{x + dx, y + dy};
                        clear = !g->net->ground_grid.contains(p) && !g->net->Get_Pipe(p);
                    }
                }
                if (!clear) continue;
                const GridPosition hub = g->net->hub->pos;
                const double d = std::hypot(x - hub.x, y - hub.y);
                if (!far) return {x, y};
                if (d > best_distance) {
                    best_distance = d;
                    best = GridPosition{x, y};
                }
            }
        }
        if (!best) throw std::runtime_error("no free square");
        return *best;
    }
    // Builds a junction node on a free square through the view and leaves it selected.
    std::shared_ptr<Item> Build_Selected_Node() {
        ui->Key_Press(SDLK_n);
        const GridPosition at = Free_Square();
        ui->Game_Mouse_Down(Centre(at));
        EXPECT_TRUE(ui->selection());
        demo->reports.clear();
        return ui->selection();
    }
    // The centre of a control panel button, in the panel's coordinates.
    SurfacePosition Button(MenuCommand command) const {
        for (const ControlRectType& b : ui->control_menu->control_rects) {
            if (b.command == command)
                return {ui->control_menu->bbox.left + b.rect.center().x,
                        ui->control_menu->bbox.top + b.rect.center().y};
        }
        throw std::runtime_error("no such button");
    }
    // Two finished nodes on free squares two apart, joined by a finished pipe whose middle
    // square is `middle`; the City does not reach them.
    std::shared_ptr<Pipe> Finished_Pipe(GridPosition& middle) {
        const GridPosition at = Free_Square();
        auto n1 = std::make_shared<Node>(at);
        auto n2 = std::make_shared<Node>(GridPosition{at.x + 2, at.y});
        g->net->Add_Finished_Node(n1);
        g->net->Add_Finished_Node(n2);
        auto pipe = g->net->Add_Pipe(n1, n2);
        if (!pipe) throw std::runtime_error("pipe refused");
        pipe->health = pipe->max_health;
        pipe->Do_Work();
        middle = {at.x + 1, at.y};
        return pipe;
    }
    bool Destroyed(const std::shared_ptr<Item>& item) const {
        return std::find(g->net->node_list.begin(), g->net->node_list.end(), item) == g->net->node_list.end();
    }

    testing_media::Text_Library ttf;
    testing_media::Temp_Dir dir;
    std::shared_ptr<Reporting_Random> demo;
    std::unique_ptr<Game_Data> g;
    std::unique_ptr<User_Interface> ui;
    SurfaceType controls = SurfaceType::Create_Opaque(232, 313);
};

// The City panel flashes while the City is short of steam. Every line stays readable in
// both phases of the flash: drawn alone on the panel's background, some pixel of each text
// (a meter's reading, below its bar) stands out from it at least 3:1, as large text needs.
TEST_F(Play_View, EveryLineOfTheFlashingCityPanelStandsOutInBothPhases) {
    const struct {
        const char* name;
        double pressure;
        bool bright;
    } cases[] = {
        {"danger, lit", 3.0, true},
        {"danger, dark", 3.0, false},
        {"warning, lit", 5.0, true},
        {"warning, dark", 5.0, false},
    };
    const auto luminance = [](Colour4 c) {
        const auto linear = [](int v) {
            const double s = v / 255.0;
            return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
    };
    Frame_State frame;
    frame.flash = false;
    int dark_phases = 0;
    for (const auto& c : cases) {
        frame.bright = c.bright;
        g->net->hub->steam.charge = c.pressure;
        g->Check_Pressure(frame, false);
        const Colour back = frame.stats_back;
        dark_phases += back != Colour{0, 0, 0};
        const Colour4 back4{back.r, back.g, back.b, 255};
        const std::vector<StatTuple> lines = City_Panel_Lines(*g->net->hub, frame);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            SCOPED_TRACE(std::string(c.name) + ", line " + std::to_string(i));
            const auto* meter = std::get_if<BarMeterStatTuple>(&lines[i].content);
            if (meter && Meter_Label(*meter).empty()) continue;  // a bar alone, no text
            SurfaceType panel = SurfaceType::Create_Opaque(232, 140);
            panel.Fill(back);
            Draw_Stats_Window(panel, std::span(&lines[i], 1), back);
            // A meter's text starts below the last row of its grey frame.
            int top = 0;
            if (meter) {
                for (int y = 0; y < panel.height(); ++y) {
                    for (int x = 0; x < panel.width(); ++x) {
                        if (*Get_Pixel(panel, {x, y}) == Colour4{128, 128, 128, 255}) top = y + 1;
                    }
                }
            }
            double best = 1.0;
            for (int y = top; y < panel.height(); ++y) {
                for (int x = 0; x < panel.width(); ++x) {
                    const double a = luminance(*Get_Pixel(panel, {x, y})), b = luminance(back4);
                    best = std::max(best, (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05));
                }
            }
            EXPECT_GE(best, 3.0);
        }
    }
    EXPECT_EQ(dark_phases, 2) << "the flash's dark phases did not darken the panel";
}

TEST_F(Play_View, TheDayAndSeasonStayInSightWhateverIsSelected) {
    // At 768 lines, below the longest description (the City's, with its upgrade meter) and
    // one that is not connected.
    const std::vector<StatTuple> brief = g->Brief_Stats(1.0);
    GridPosition middle;
    const std::shared_ptr<Pipe> loose = Finished_Pipe(middle);
    g->net->hub->Begin_Upgrade();
    const struct {
        const char* name;
        SurfacePosition click;
    } cases[] = {{"the City", Centre(g->net->hub->pos)}, {"a pipe the City does not reach", Centre(middle)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui->Game_Mouse_Down(c.click);
        ASSERT_TRUE(ui->selection());
        SurfaceType with = SurfaceType::Create_Opaque(232, 153), without = with.Copy();
        ui->stats_hash = 0;
        ui->Draw_Stats(without, g->Default_Stats(1.0));
        EXPECT_TRUE(ui->Draw_Stats(with, g->Default_Stats(1.0), brief));
        int lowest_change = -1, lowest_ink = -1;
        for (int y = 0; y < with.height(); ++y) {
            for (int x = 0; x < with.width(); ++x) {
                if (*Get_Pixel(with, {x, y}) != *Get_Pixel(without, {x, y})) lowest_change = y;
                if (*Get_Pixel(with, {x, y}) != Colour4{0, 0, 0, 255}) lowest_ink = y;
            }
        }
        EXPECT_GE(lowest_change, 0) << "the day and season are not shown";
        EXPECT_LT(lowest_ink, with.height() - 1) << "cut at the panel's foot";
        // A new day draws the panel again.
        EXPECT_FALSE(ui->Draw_Stats(with, g->Default_Stats(1.0), brief));
        std::vector<StatTuple> next_day = brief;
        next_day[0].content = std::string("Day 1 - Quiet season");
        EXPECT_TRUE(ui->Draw_Stats(with, g->Default_Stats(1.0), next_day));
    }
}

TEST_F(Play_View, DrawStatsDrawsOnceForUnchangedLines) {
    SurfaceType panel = SurfaceType::Create_Opaque(232, 153);
    const std::vector<StatTuple> day1 = g->Default_Stats(1.0);
    std::vector<StatTuple> day2 = day1;
    day2[0].content = std::string("Day 12345");
    // A pressure meter whose reading moves below its shown digit, and then across it.
    const auto with_reading = [&](double reading) {
        BarMeterStatTuple meter{5, {255, 0, 0}, 10, {0, 0, 0}};
        meter.reading = reading;
        std::vector<StatTuple> lines = day2;
        lines.push_back({std::nullopt, std::nullopt, meter});
        return lines;
    };
    const std::vector<StatTuple> at_12_91 = with_reading(12.91), at_12_94 = with_reading(12.94),
                                 at_13_02 = with_reading(13.02);
    struct Step {
        const char* name;
        std::function<void()> before;
        const std::vector<StatTuple>* lines;
        bool drawn;
    };
    const Step steps[] = {
        {"the first call", [] {}, &day1, true},
        {"the same lines", [] {}, &day1, false},
        {"a changed line", [] {}, &day2, true},
        {"the changed line again", [] {}, &day2, false},
        {"a meter's reading", [] {}, &at_12_91, true},
        {"a reading that shows the same", [] {}, &at_12_94, false},
        {"a reading that shows another digit", [] {}, &at_13_02, true},
        {"after Reset", [&] { ui->Reset(); }, &day2, true},
        {"after Update_All", [&] { ui->Update_All(); }, &day2, true},
        {"a selection shows its own lines", [&] { ui->Game_Mouse_Down(Centre(g->net->hub->pos)); }, &day2,
         true},
        {"the selection unchanged", [] {}, &day1, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.before();
        panel.Fill(MARKER);
        ui->Draw_Stats(panel, *s.lines);
        EXPECT_EQ(Any_Pixel_Not(panel, MARKER), s.drawn);
    }
}

TEST_F(Play_View, AClickOnTheStripBeyondTheLastSquareChangesAndReportsNothing) {
    const GridPosition edge = Free_Square(45, 48);
    const GridPosition row_end{49, edge.y};
    ASSERT_FALSE(g->net->ground_grid.contains(row_end));
    ui->Game_Mouse_Down(Centre(g->net->hub->pos));  // the City stays selected throughout
    ui->Key_Press(SDLK_n);
    demo->reports.clear();
    struct Case {
        const char* name;
        SurfacePosition at;
    };
    for (const Case& c :
         {Case{"right strip", {50 * SQ, Centre(edge).y}}, Case{"right edge", {767, Centre(edge).y}},
          Case{"bottom strip", {Centre(edge).x, 50 * SQ + 3}}, Case{"corner", {760, 760}}}) {
        SCOPED_TRACE(c.name);
        const std::size_t nodes = g->net->node_list.size();
        ui->Game_Mouse_Down(c.at);
        EXPECT_EQ(g->net->node_list.size(), nodes);
        EXPECT_TRUE(demo->reports.empty());
        EXPECT_EQ(ui->selection(), g->net->hub);
        EXPECT_EQ(ui->mode, MenuCommand::BUILD_NODE);
    }
    // The last pixel of square 49 is still on the map.
    ui->Game_Mouse_Down({50 * SQ - 1, Centre(edge).y});
    EXPECT_EQ(demo->reports,
              (std::vector<std::string>{"Build_Node " + Square(row_end), "Select " + Square(row_end)}));
}

TEST_F(Play_View, TheRightButtonDropsSelectionMouseSquareAndCommand) {
    ui->Game_Mouse_Down(Centre(g->net->hub->pos));
    ui->Game_Mouse_Move(Centre({3, 3}));
    ui->Key_Press(SDLK_p);
    ASSERT_TRUE(ui->selection());
    ASSERT_TRUE(ui->mouse_pos);
    demo->reports.clear();
    ui->Right_Mouse_Down();
    EXPECT_FALSE(ui->selection());
    EXPECT_FALSE(ui->mouse_pos);
    EXPECT_EQ(ui->mode, MenuCommand::NEUTRAL);
    EXPECT_EQ(ui->control_menu->Get_Command(), MenuCommand::NEUTRAL);
    EXPECT_TRUE(demo->reports.empty());
}

TEST_F(Play_View, HotKeysSetTheModeAndOnlyFastForwardIsCancelled) {
    struct Case {
        const char* name;
        int key;
        MenuCommand mode;
        bool menu_open, fast_forward;
    };
    const Case cases[] = {
        {"N", SDLK_n, MenuCommand::BUILD_NODE, false, false},
        {"P", SDLK_p, MenuCommand::BUILD_PIPE, false, false},
        {"D", SDLK_d, MenuCommand::DESTROY, false, false},
        {"Backspace", SDLK_BACKSPACE, MenuCommand::DESTROY, false, false},
        {"U", SDLK_u, MenuCommand::UPGRADE, false, false},
        {"F15", SDLK_F15, MenuCommand::FAST_FORWARD, false, true},
        {"Escape", SDLK_ESCAPE, MenuCommand::OPEN_MENU, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui->Key_Press(c.key);
        EXPECT_EQ(ui->mode, c.mode);
        EXPECT_EQ(ui->Is_Menu_Open(), c.menu_open);
        EXPECT_EQ(ui->Is_Fast_Forward(), c.fast_forward);
        ui->Cancel_Fast_Forward();
        EXPECT_EQ(ui->mode, c.fast_forward ? MenuCommand::NEUTRAL : c.mode);
    }
    // A key that is no hot key keeps the command.
    ui->Key_Press(SDLK_u);
    ui->Key_Press(SDLK_z);
    EXPECT_EQ(ui->mode, MenuCommand::UPGRADE);
    // The Fast Forward button, and the release that ends it.
    ui->Control_Mouse_Down(Button(MenuCommand::FAST_FORWARD));
    EXPECT_TRUE(ui->Is_Fast_Forward());
    ui->Cancel_Fast_Forward();
    EXPECT_EQ(ui->mode, MenuCommand::NEUTRAL);
}

TEST_F(Play_View, ThePauseButtonIsReportedOnceAndKeepsTheChosenMode) {
    // First with nothing chosen, then with Build Pipe chosen by its key.
    for (const int key : {0, int{SDLK_p}}) {
        SCOPED_TRACE(key);
        if (key) ui->Key_Press(key);
        const std::optional<MenuCommand> before = ui->mode;
        EXPECT_FALSE(ui->Take_Pause_Press());
        ui->Control_Mouse_Down(Button(MenuCommand::PAUSE));
        EXPECT_EQ(ui->mode, before);
        EXPECT_EQ(ui->control_menu->Get_Command(), before);
        EXPECT_TRUE(ui->Take_Pause_Press());
        EXPECT_FALSE(ui->Take_Pause_Press()) << "a press is taken once";
        EXPECT_TRUE(demo->reports.empty());
    }
    EXPECT_EQ(ui->mode, MenuCommand::BUILD_PIPE);
}

TEST_F(Play_View, PanelPressesActAtOnceOnlyOnASelection) {
    struct Case {
        const char* name;
        bool selected;
        int key;                            // pressed first (0 for none)
        std::optional<MenuCommand> button;  // none: a press between two buttons
        MenuCommand mode;
        bool destroyed;
        const char* report;  // the action reported with the node's square, or none
    };
    const Case cases[] = {
        {"Destroy without a selection", false, 0, MenuCommand::DESTROY, MenuCommand::DESTROY, false, nullptr},
        {"Upgrade without a selection", false, 0, MenuCommand::UPGRADE, MenuCommand::UPGRADE, false, nullptr},
        {"Destroy on a selected node", true, 0, MenuCommand::DESTROY, MenuCommand::NEUTRAL, true, "Destroy"},
        {"Upgrade on a selected node", true, 0, MenuCommand::UPGRADE, MenuCommand::NEUTRAL, false, "Upgrade"},
        {"the D key alone", true, SDLK_d, std::nullopt, MenuCommand::DESTROY, false, nullptr},
        {"the D key, then a press between buttons", true, SDLK_d, std::nullopt, MenuCommand::NEUTRAL, true,
         "Destroy"},
        {"Build Node on a selected node", true, 0, MenuCommand::BUILD_NODE, MenuCommand::BUILD_NODE, false,
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui->Right_Mouse_Down();
        std::shared_ptr<Item> node = c.selected ? Build_Selected_Node() : nullptr;
        if (c.key) ui->Key_Press(c.key);
        // The D key alone must not act: check before any press.
        if (c.key && c.mode == MenuCommand::DESTROY) {
            EXPECT_FALSE(Destroyed(node));
            EXPECT_TRUE(demo->reports.empty());
            EXPECT_EQ(ui->mode, MenuCommand::DESTROY);
            continue;
        }
        if (c.button) {
            ui->Control_Mouse_Down(Button(*c.button));
        } else {
            // Just below the Upgrade button, in the gap before Fast Forward.
            const SurfacePosition upgrade = Button(MenuCommand::UPGRADE);
            const RectType& r = ui->control_menu->control_rects[3].rect;
            ASSERT_EQ(ui->control_menu->control_rects[3].command, MenuCommand::UPGRADE);
            ui->Control_Mouse_Down({upgrade.x, ui->control_menu->bbox.top + r.bottom() + 2});
        }
        EXPECT_EQ(ui->mode, c.mode);
        std::vector<std::string> expected;
        if (c.report) expected.push_back(c.report + (" " + Square(node->pos)));
        EXPECT_EQ(demo->reports, expected);
        if (node) {
            EXPECT_EQ(Destroyed(node), c.destroyed);
            EXPECT_EQ(ui->selection() == nullptr, c.destroyed);
        }
    }
}

TEST_F(Play_View, AnUpgradeClickOnAPipeEndsUpgradeMode) {
    GridPosition middle;
    const auto pipe = Finished_Pipe(middle);
    ui->Key_Press(SDLK_u);
    ui->Game_Mouse_Down(Centre(middle));
    EXPECT_EQ(pipe->tech_level, 2);
    EXPECT_EQ(ui->mode, MenuCommand::NEUTRAL);
    // Finished again, the pipe could take a second upgrade: the next click must not give it.
    pipe->health = pipe->max_health;
    pipe->Do_Work();
    demo->reports.clear();
    ui->Game_Mouse_Down(Centre(middle));
    EXPECT_EQ(pipe->tech_level, 2);
    EXPECT_EQ(std::count_if(demo->reports.begin(), demo->reports.end(),
                            [](const std::string& r) { return r.starts_with("Upgrade"); }),
              0);
}

TEST_F(Play_View, OnlyAnIsolatedBuildingSaysItIsNotConnected) {
    GridPosition middle;
    const auto pipe = Finished_Pipe(middle);
    g->net->Work_Pulse(0);  // finds what the City reaches
    // The warning is the panel's only pure red.
    const auto red_pixels = [&](GridPosition clicked) {
        ui->Right_Mouse_Down();
        ui->Game_Mouse_Down(Centre(clicked));
        SurfaceType panel = SurfaceType::Create_Opaque(232, 153);
        ui->stats_hash = 0;
        ui->Draw_Stats(panel, g->Default_Stats(1.0));
        int n = 0;
        for (int y = 0; y < panel.height(); ++y) {
            for (int x = 0; x < panel.width(); ++x) n += *Get_Pixel(panel, {x, y}) == Colour4{255, 0, 0, 255};
        }
        return n;
    };
    EXPECT_GT(red_pixels(pipe->n1->pos), 0) << "an isolated node";
    EXPECT_GT(red_pixels(middle), 0) << "an isolated pipe";
    EXPECT_EQ(red_pixels(g->net->hub->pos), 0) << "the City";
}

TEST_F(Play_View, ASecondFrameRestoresOnlyTheReportedAreas) {
    // A background with a different colour at every pixel, so that a restored pixel shows.
    SurfaceType background = SurfaceType::Create_Opaque(806, 806);
    for (int y = 0; y < 806; ++y) {
        for (int x = 0; x < 806; ++x)
            Set_Pixel(background, {x, y}, Colour{x % 256, y % 256, (x + y) % 200 + 50});
    }
    ui->background = background;
    SurfaceType view = SurfaceType::Create_Opaque(768, 768);
    ui->Draw_Game(view, *g->season_fx, false);
    const SurfaceType first = view.Copy();

    g->net->Popup(g->net->hub);
    ui->Draw_Game(view, *g->season_fx, false);
    const std::vector<RectType> reported = ui->update_area_list;
    std::optional<SurfacePosition> inside;  // a pixel of the popup
    for (int y = 0; y < 768 && !inside; ++y) {
        for (int x = 0; x < 768 && !inside; ++x) {
            if (*Get_Pixel(view, {x, y}) != *Get_Pixel(first, {x, y})) inside = SurfacePosition{x, y};
        }
    }
    ASSERT_TRUE(inside) << "the popup was not drawn";
    const auto covers = [&](SurfacePosition p) {
        return std::any_of(reported.begin(), reported.end(),
                           [&](const RectType& r) { return r.Contains(p); });
    };
    EXPECT_TRUE(covers(*inside));

    // One marker on the popup, one where nothing is drawn or reported.
    const SurfacePosition outside = Centre(Free_Square(2, 48, true));
    ASSERT_FALSE(covers(outside));
    Set_Pixel(view, *inside, MARKER);
    Set_Pixel(view, outside, MARKER);

    g->net->popups.clear();
    ui->Draw_Game(view, *g->season_fx, false);
    int differing = 0;
    for (int y = 0; y < 768; ++y) {
        for (int x = 0; x < 768; ++x) {
            if (SurfacePosition{x, y} == outside) continue;
            differing += *Get_Pixel(view, {x, y}) != *Get_Pixel(first, {x, y});
        }
    }
    EXPECT_EQ(differing, 0) << "the popup's area did not come back to the first frame";
    EXPECT_EQ(*Get_Pixel(view, outside), (Colour4{MARKER.r, MARKER.g, MARKER.b, 255}))
        << "an area that nothing reported was restored";
}

// A background with a different colour at every pixel, so that a restored pixel shows.
SurfaceType Patterned_Background() {
    SurfaceType background = SurfaceType::Create_Opaque(806, 806);
    for (int y = 0; y < 806; ++y) {
        for (int x = 0; x < 806; ++x)
            Set_Pixel(background, {x, y}, Colour{x % 256, y % 256, (x + y) % 200 + 50});
    }
    return background;
}

TEST_F(Play_View, TransientDrawingsChangeNothingOutsideTheirReportedAreas) {
    ui->background = Patterned_Background();
    ui->Update_All();  // the steam puffs as the game draws them
    ui->Draw_Controls(controls);
    SurfaceType view = SurfaceType::Create_Opaque(768, 768);
    const GridPosition hub = g->net->hub->pos;
    ASSERT_FALSE(g->net->pipe_list.empty());
    const std::shared_ptr<Pipe> pipe = g->net->pipe_list.front();
    const int row = Free_Square(45, 48).y;
    // A square that a pipe crosses with nothing standing on it: a click there selects the pipe.
    std::optional<GridPosition> crossed;
    for (int y = 0; y < 50 && !crossed; ++y) {
        for (int x = 0; x < 50 && !crossed; ++x) {
            if (g->net->Get_Pipe({x, y}) && !g->net->ground_grid.contains({x, y}))
                crossed = GridPosition{x, y};
        }
    }
    ASSERT_TRUE(crossed);
    const GridPosition on_pipe = *crossed;

    struct Case {
        std::string name;
        std::function<void()> show;
        bool draws;
    };
    const auto build_cursor = [&](SurfacePosition at) {
        return [&, at] {
            ui->Key_Press(SDLK_n);
            ui->Game_Mouse_Move(at);
        };
    };
    // The line from the selected City to the mouse.
    const auto pipe_cursor = [&](SurfacePosition at) {
        return [&, at] {
            ui->Key_Press(SDLK_p);
            ui->Game_Mouse_Down(Centre(hub));
            ui->Game_Mouse_Move(at);
        };
    };
    std::vector<Case> cases = {
        {"build cursor", build_cursor(Centre({10, 10})), true},
        {"build cursor on square 0,0", build_cursor(Centre({0, 0})), true},
        {"build cursor on square 49,49", build_cursor(Centre({49, 49})), true},
        {"build cursor on the strip right of the map", build_cursor({50 * SQ + 3, Centre({0, row}).y}),
         false},
        {"build cursor on the strip below the map", build_cursor({Centre({row, 0}).x, 50 * SQ + 3}), false},
        {"pipe cursor on the strip right of the map", pipe_cursor({50 * SQ + 3, Centre({0, row}).y}), true},
        {"selected City", [&] { ui->Game_Mouse_Down(Centre(hub)); }, true},
        {"selected pipe", [&] { ui->Game_Mouse_Down(Centre(on_pipe)); }, true},
        {"popup of the City", [&] { g->net->Popup(g->net->hub); }, true},
        {"popup of a pipe", [&] { g->net->Popup(pipe); }, true},
    };
    // Eight directions, near and to the map's edges, and the four corners.
    for (int dx = -1; dx <= 1; ++dx) {
        for (int dy = -1; dy <= 1; ++dy) {
            if (dx == 0 && dy == 0) continue;
            for (int reach : {3, 25}) {
                const GridPosition to{std::clamp(hub.x + dx * reach, 0, 49),
                                      std::clamp(hub.y + dy * reach, 0, 49)};
                cases.push_back({"pipe cursor to " + Square(to), pipe_cursor(Centre(to)), true});
                // The square's top-left pixel: the line still ends at the square's centre.
                cases.push_back({"pipe cursor to the corner of " + Square(to),
                                 pipe_cursor({to.x * SQ, to.y * SQ}), true});
            }
        }
    }
    // To every well and beside it: the line then meets the steam puffs' areas, which come
    // first in the list of areas and take the line's area into theirs.
    for (const auto& well : g->net->well_list) {
        for (GridPosition to : {well->pos, GridPosition{well->pos.x, std::min(well->pos.y + 1, 49)}}) {
            cases.push_back({"pipe cursor to the well at " + Square(to), pipe_cursor(Centre(to)), true});
        }
    }
    const auto hide = [&] {
        ui->Right_Mouse_Down();
        g->net->popups.clear();
    };
    const auto differing = [](const SurfaceType& a, const SurfaceType& b,
                              const std::vector<RectType>& allowed) {
        int count = 0;
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x) {
                const SurfacePosition p{x, y};
                if (*Get_Pixel(a, p) == *Get_Pixel(b, p)) continue;
                if (std::none_of(allowed.begin(), allowed.end(),
                                 [&](const RectType& r) { return r.Contains(p); }))
                    ++count;
            }
        }
        return count;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hide();
        ui->Update_Game();
        ui->Draw_Game(view, *g->season_fx, true);  // paused: nothing animates between frames
        const SurfaceType before = view.Copy();

        c.show();
        ui->Draw_Game(view, *g->season_fx, true);
        const std::vector<RectType> reported = ui->update_area_list;
        EXPECT_EQ(differing(before, view, reported), 0) << "pixels changed outside the reported areas";
        EXPECT_EQ(differing(before, view, {}) > 0, c.draws);

        // Taken away, it leaves nothing behind.
        hide();
        ui->Draw_Game(view, *g->season_fx, true);
        EXPECT_EQ(differing(before, view, {}), 0) << "residue";
    }
}

}  // namespace
}  // namespace tolvane
