// Player actions: what map and panel clicks do and report, and the replay of recorded
// actions, including those that do not fit the map.
#include "game/playback_actions.h"

#include <gtest/gtest.h>

#include "core/seasons/season_fixtures.h"
#include "game/tutorial_hooks.h"

namespace tolvane {
namespace {

using testing_support::Feedback_Recorder;
using testing_support::Small_World;

// Keeps the actions the clicks report.
struct Reporting_Random : testing_support::Scripted_Random {
    void Action(std::string_view name, const std::vector<GridPosition>& coordinates) override {
        std::string text(name);
        for (auto c : coordinates) text += " " + std::to_string(c.x) + "," + std::to_string(c.y);
        reports.push_back(text);
        std::vector<std::uint8_t> values;
        for (auto c : coordinates) {
            values.push_back(static_cast<std::uint8_t>(c.x));
            values.push_back(static_cast<std::uint8_t>(c.y));
        }
        recorded.emplace_back(std::string(name), std::move(values));
    }
    std::vector<std::string> reports;
    // The same actions as a recording holds them, to be played back.
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> recorded;
};

struct Counting_Tutorial : Tutorial_Hooks {
    void Notify_Add_Node(const std::shared_ptr<Node>&) override { ++nodes; }
    void Notify_Add_Pipe() override { ++pipes; }
    void Notify_Select(const std::shared_ptr<Item>& item) override { selected.push_back(item); }
    int nodes = 0, pipes = 0;
    std::vector<std::shared_ptr<Item>> selected;
};

struct Actions : ::testing::Test {
    Small_World world;
    Feedback_Recorder rec;
    Reporting_Random reporter;
    Player_Actions actions{world.net, reporter};
    Counting_Tutorial tutorial;
    Tutorial_Hooks* previous = nullptr;
    std::shared_ptr<Well> well;
    std::shared_ptr<Node> a, b;
    std::shared_ptr<Pipe> a_b;

    void SetUp() override {
        previous = Set_Tutorial(&tutorial);
        well = std::make_shared<Well>(GridPosition{40, 40});
        ASSERT_TRUE(world.net.Add_Grid_Item(well));
        a = world.Node_At(10, 10);
        b = world.Node_At(10, 20);
        a_b = world.Pipe_Between(a, b);
        rec.Clear();
    }
    void TearDown() override { Set_Tutorial(previous); }
    void Play(std::string_view name, std::vector<std::uint8_t> values) {
        actions.Playback_Action(name, values);
    }
};

TEST_F(Actions, ActionsThatDoNotFitTheMapFailThePlayback) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> values;
        const char* message;  // the whole message, or a part of it
        bool exact;
    };
    const Case cases[] = {
        {"Destroy", {}, "Destroy must always reference a valid selection: got ()", true},
        {"Destroy", {12, 30}, "Destroy must always reference a valid selection: got (12, 30)", true},
        {"Destroy", {40, 40}, "Destroy must always reference a valid selection: got (40, 40)", true},
        {"Upgrade", {12, 30}, "Upgrade must always reference a valid selection: got (12, 30)", true},
        {"Upgrade",
         {10, 10, 25, 25},
         "Upgrade must always reference a valid selection: got (10, 10, 25, 25)",
         true},
        {"Destroy",
         {10, 10, 3, 3},
         "Destroy must always reference a valid selection: got (10, 10, 3, 3)",
         true},
        {"Upgrade",
         {3, 3, 10, 20},
         "Upgrade must always reference a valid selection: got (3, 3, 10, 20)",
         true},
        {"Build_Node", {}, "Build_Node ()", false},
        {"Build_Node", {10, 10}, "a building stands on the square", false},
        {"Build_Node", {3, 3, 4, 4}, "one of its squares is empty", false},
        {"Add_Pipe", {10, 10}, "a pipe needs two squares", false},
        {"Add_Pipe", {10, 10, 3, 3}, "one of its squares is empty", false},
        {"Add_Pipe", {10, 10, 40, 40}, "a pipe joins two different nodes", false},
        {"Add_Pipe", {10, 10, 10, 10}, "a pipe joins two different nodes", false},
        {"Select", {}, "there is nothing to select there", false},
        {"Select", {3, 3}, "there is nothing to select there", false},
        {"Select", {40, 40}, "there is nothing to select there", false},
        {"Unselect", {25, 25}, "something stands there", false},
        {"Select", {10}, "no whole squares", false},
        {"Select", {10, 10, 10, 20, 5, 5}, "no whole squares", false},
        {"Fly_Away", {}, "Unknown recorded action: Fly_Away ()", true},
        {"Build_Node",
         {200, 200},
         "Recorded action Build_Node (200, 200) does not fit the map: a square lies outside the "
         "map",
         true},
        {"Build_Node", {50, 0}, "a square lies outside the map", false},
        {"Build_Node", {0, 50}, "a square lies outside the map", false},
        {"Add_Pipe", {200, 200, 201, 201}, "a square lies outside the map", false},
        {"Add_Pipe", {10, 10, 10, 60}, "a square lies outside the map", false},
        {"Select", {255, 10}, "a square lies outside the map", false},
        {"Destroy", {10, 10, 99, 20}, "a square lies outside the map", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + Render_Payload(c.values));
        try {
            Play(c.name, c.values);
            ADD_FAILURE() << "accepted";
        } catch (const PlaybackError& error) {
            if (c.exact) {
                EXPECT_EQ(std::string(error.what()), c.message);
            } else {
                EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
            }
        }
    }
    // Nothing was changed by the refused actions.
    EXPECT_EQ(world.net.node_list.size(), 3u);
    EXPECT_EQ(world.net.pipe_list.size(), 1u);
}

TEST_F(Actions, ReplayedActionsChangeTheNetworkWithoutReportingAgain) {
    Play("Build_Node", {30, 10});
    ASSERT_TRUE(world.net.ground_grid.count({30, 10}));
    EXPECT_EQ(world.net.ground_grid.at({30, 10})->Kind(), Item_Kind::NODE);
    EXPECT_EQ(tutorial.nodes, 1);
    // On a well: a steam maker, and the tutorial hears nothing of it.
    Play("Build_Node", {40, 40});
    EXPECT_EQ(world.net.ground_grid.at({40, 40})->Kind(), Item_Kind::STEAM_MAKER);
    EXPECT_EQ(tutorial.nodes, 1);
    // Refused by the network (a pipe runs through the square): its message, no failure.
    Play("Build_Node", {10, 15});
    EXPECT_TRUE(rec.Posted("Can't build there - pipe in the way!"));
    EXPECT_FALSE(world.net.ground_grid.count({10, 15}));

    Play("Add_Pipe", {30, 10, 10, 10});
    ASSERT_EQ(world.net.pipe_list.size(), 2u);
    EXPECT_EQ(tutorial.pipes, 1);
    auto joined = world.net.pipe_list.back();
    // Selected by its end squares in either order: the popup of that pipe.
    Play("Select", {10, 10, 30, 10});
    EXPECT_EQ(joined->popup_countdown, Network::POPUP_PULSES);
    Play("Select", {30, 10, 10, 10});
    EXPECT_EQ(tutorial.selected.back(), joined);
    Play("Unselect", {});
    EXPECT_EQ(tutorial.selected.back(), nullptr);

    Play("Upgrade", {10, 10});
    EXPECT_EQ(a->tech_level, 2);
    Play("Destroy", {10, 20, 10, 10});
    EXPECT_TRUE(a_b->Is_Destroyed());
    Play("Destroy", {30, 10});
    EXPECT_FALSE(world.net.ground_grid.count({30, 10}));
    EXPECT_TRUE(reporter.reports.empty());
}

TEST_F(Actions, MapClicksActAndReportAsTheyGo) {
    // Build a node on an empty square: reported, then selected.
    actions.Map_Click(MenuCommand::BUILD_NODE, {30, 10});
    EXPECT_EQ(reporter.reports, (std::vector<std::string>{"Build_Node 30,10", "Select 30,10"}));
    EXPECT_EQ(tutorial.nodes, 1);
    ASSERT_TRUE(actions.selection);

    // Join it to a: the first click keeps the selection, the second builds the pipe.
    reporter.reports.clear();
    actions.Map_Click(MenuCommand::BUILD_PIPE, {10, 10});
    EXPECT_EQ(reporter.reports, (std::vector<std::string>{"Add_Pipe 30,10 10,10", "Unselect"}));
    EXPECT_EQ(tutorial.pipes, 1);
    EXPECT_FALSE(actions.selection);

    // A steam maker on the well.
    reporter.reports.clear();
    actions.Map_Click(MenuCommand::BUILD_NODE, {40, 40});
    EXPECT_EQ(reporter.reports, (std::vector<std::string>{"Build_Node 40,40", "Select 40,40"}));

    // Destroy mode on an empty square crossed by a pipe destroys the pipe.
    reporter.reports.clear();
    const auto outcome = actions.Map_Click(MenuCommand::DESTROY, {10, 15});
    EXPECT_TRUE(outcome.clear_command);
    EXPECT_TRUE(a_b->Is_Destroyed());
    EXPECT_EQ(reporter.reports, (std::vector<std::string>{"Destroy 10,10 10,20", "Unselect"}));

    // Upgrade by clicking a node keeps it selected.
    reporter.reports.clear();
    actions.Map_Click(MenuCommand::UPGRADE, {10, 10});
    EXPECT_EQ(reporter.reports, (std::vector<std::string>{"Upgrade 10,10", "Select 10,10"}));
    EXPECT_EQ(actions.selection, a);
}

TEST_F(Actions, ThePanelActsOnTheSelectionUnlessASeasonDestroyedIt) {
    actions.Map_Click(std::nullopt, {10, 20});
    ASSERT_EQ(actions.selection, b);
    reporter.reports.clear();
    actions.Panel_Press(MenuCommand::DESTROY);
    EXPECT_TRUE(b->Is_Destroyed());
    EXPECT_EQ(reporter.reports, (std::vector<std::string>{"Destroy 10,20"}));
    EXPECT_FALSE(actions.selection);

    // A selection destroyed meanwhile (by a storm) is dropped without a report, which no
    // replay could follow.
    actions.Map_Click(std::nullopt, {10, 10});
    world.net.Destroy(a, "storms");
    reporter.reports.clear();
    actions.Panel_Press(MenuCommand::UPGRADE);
    EXPECT_TRUE(reporter.reports.empty());
    EXPECT_FALSE(actions.selection);
}

// What the player sees of a click (the building's popup, the Upgrade button's new tech
// level) happens live and again when the reported actions are played back on the same map.
TEST_F(Actions, SelectionPopupAndPanelUpgradeActLiveAndInPlayback) {
    actions.Map_Click(std::nullopt, {10, 20});
    EXPECT_EQ(b->popup_countdown, Network::POPUP_PULSES) << "no popup on the clicked building";
    actions.Panel_Press(MenuCommand::UPGRADE);
    EXPECT_EQ(b->tech_level, 2) << "the Upgrade button did not upgrade";

    Small_World replay;
    auto replay_a = replay.Node_At(10, 10);
    auto replay_b = replay.Node_At(10, 20);
    replay.Pipe_Between(replay_a, replay_b);
    Player_Actions player(replay.net, reporter);
    for (const auto& [name, values] : reporter.recorded) player.Playback_Action(name, values);
    EXPECT_EQ(replay_b->popup_countdown, Network::POPUP_PULSES);
    EXPECT_EQ(replay_b->tech_level, 2);
    EXPECT_EQ(replay_a->tech_level, 1);
}

TEST_F(Actions, ClicksDoNotActOnWhatTheyNoLongerSelect) {
    // A node refused on a pipe's square selects nothing, not the pipe under the click.
    actions.Map_Click(MenuCommand::BUILD_NODE, {10, 15});
    EXPECT_FALSE(world.net.ground_grid.count({10, 15}));
    EXPECT_EQ(reporter.reports, (std::vector<std::string>{"Build_Node 10,15", "Unselect"}));
    EXPECT_FALSE(actions.selection);

    // A selection that a storm destroyed is dropped before the next click: the Build Pipe
    // click on b starts a new pipe there instead of joining the wreck to b.
    actions.Map_Click(std::nullopt, {10, 10});
    world.net.Destroy(a, "storms");
    reporter.reports.clear();
    actions.Map_Click(MenuCommand::BUILD_PIPE, {10, 20});
    EXPECT_EQ(reporter.reports, (std::vector<std::string>{"Select 10,20"}));
    EXPECT_EQ(actions.selection, b);

    // A refused pipe leaves nothing selected: the next click starts a pipe of its own rather
    // than pairing with the first node of the refused one.
    auto c = world.Node_At(30, 30);
    auto e = world.Node_At(30, 35);
    world.Node_At(30, 40);
    actions.selection.reset();
    reporter.reports.clear();
    actions.Map_Click(MenuCommand::BUILD_PIPE, {30, 30});
    actions.Map_Click(MenuCommand::BUILD_PIPE, {30, 40});  // through e
    EXPECT_EQ(reporter.reports,
              (std::vector<std::string>{"Select 30,30", "Add_Pipe 30,30 30,40", "Unselect"}));
    EXPECT_FALSE(actions.selection);
    reporter.reports.clear();
    actions.Map_Click(MenuCommand::BUILD_PIPE, {30, 35});
    EXPECT_EQ(reporter.reports, (std::vector<std::string>{"Select 30,35"}));
    EXPECT_EQ(actions.selection, e);
    EXPECT_TRUE(c->pipes.empty());
}

TEST(Render_Payload, WritesTheNumbersInParentheses) {
    EXPECT_EQ(Render_Payload({}), "()");
    EXPECT_EQ(Render_Payload({12, 30}), "(12, 30)");
    EXPECT_EQ(Render_Payload({0, 255, 7, 1}), "(0, 255, 7, 1)");
}

}  // namespace
}  // namespace tolvane
