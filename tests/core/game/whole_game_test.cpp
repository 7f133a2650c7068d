// Whole games recorded through the driver and played back bit for bit: every level, scripted
// building and destruction, every season, a lost and a won game, and a play-through copy.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

#include "core/game/recording_tools.h"
#include "core/seasons/season_fixtures.h"
#include "game/driver.h"
#include "game/scripted_player.h"

namespace tolvane {
namespace {

using namespace testing_support;

// Each recorded game draws from a fixed seed, chosen so that its scenario happens: the busy
// player gets to all its actions, the scripted builder keeps a Beginner game alive through
// three seasons, cutting off the first steam maker loses an Expert game, and upgrading wins
// a Peaceful one. A change to the game's draws may need new seeds here.
constexpr std::uint32_t SEED_BUSY = 2;
constexpr std::uint32_t SEED_SEASONS = 3;
constexpr std::uint32_t SEED_LOST = 2;
constexpr std::uint32_t SEED_WON = 1;

TEST(Whole_Game, EveryLevelRecordsAndPlaysBackBitForBit) {
    for (MenuCommand level : {MenuCommand::TUTORIAL, MenuCommand::BEGINNER, MenuCommand::INTERMEDIATE,
                              MenuCommand::EXPERT, MenuCommand::PEACEFUL}) {
        SCOPED_TRACE(std::string(Name_Of(level)));
        Builder_Script builder;
        const auto recorded =
            Record_Game("level-" + std::string(Name_Of(level)) + ".rec", level, std::ref(builder), 25.0, 1);
        EXPECT_GT(builder.makers_built, 0);
        EXPECT_GT(builder.pipes_built, 0);
        const auto played = Play_Back(recorded.file);
        Expect_Same_Game(recorded, played);
    }
}

// A player who builds, joins, upgrades, destroys and clicks about, on fixed days.
struct Busy_Player {
    Builder_Script builder;
    int acted = 0;

    void operator()(Driver& d) {
        builder(d);
        const double t = d.Game().game_time.time();
        Network& net = *d.Game().net;
        if (t > 12 && acted == 0) {
            // Empty squares, a refused build on a pipe's square, and selecting the City.
            d.Click(std::nullopt, {3, 3});
            d.Click(MenuCommand::NEUTRAL, net.hub->pos);
            const auto& pipe = net.pipe_list.front();
            const GridPosition mid = pipe->pos;
            if (!net.ground_grid.count(mid)) d.Click(MenuCommand::BUILD_NODE, mid);
            acted = 1;
        } else if (t > 20 && acted == 1) {
            // A junction node, a pipe to it from the City, then an upgrade of the City.
            d.Click(MenuCommand::BUILD_NODE, {25, 31});
            d.Click(MenuCommand::BUILD_PIPE, net.hub->pos);
            d.Click(MenuCommand::BUILD_PIPE, {25, 31});
            d.Click(MenuCommand::UPGRADE, net.hub->pos);
            acted = 2;
        } else if (t > 30 && acted == 2) {
            // Destroy the junction from the panel, and a pipe by clicking its square.
            d.Click(MenuCommand::NEUTRAL, {25, 31});
            d.Press(MenuCommand::DESTROY);
            for (const auto& pipe : net.pipe_list) {
                if (!net.ground_grid.count(pipe->pos) && pipe->n1 != net.hub && pipe->n2 != net.hub) {
                    d.Click(MenuCommand::DESTROY, pipe->pos);
                    break;
                }
            }
            acted = 3;
        }
    }
};

TEST(Whole_Game, ScriptedBuildingUpgradesAndDestructionPlayBack) {
    Busy_Player player;
    const auto recorded =
        Record_Game("busy.rec", MenuCommand::INTERMEDIATE, std::ref(player), 45.0, SEED_BUSY);
    EXPECT_EQ(player.acted, 3);
    const auto packets = Read_Packets(recorded.file);
    auto count = [&](const std::string& name) {
        return std::count_if(packets.begin(), packets.end(), [&](const Packet& p) { return p.name == name; });
    };
    for (const char* action : {"ACTION_Build_Node", "ACTION_Add_Pipe", "ACTION_Upgrade", "ACTION_Destroy",
                               "ACTION_Select", "ACTION_Unselect"}) {
        EXPECT_GT(count(action), 0) << action;
    }
    Expect_Same_Game(recorded, Play_Back(recorded.file));
}

TEST(Whole_Game, ThroughAlienQuakeAndStormSeasons) {
    Builder_Script builder;
    int advanced = 0;
    auto script = [&](Driver& d) {
        builder(d);
        // The test key moves on to the next season; the recording keeps it.
        const double t = d.Game().game_time.time();
        const double when[] = {15.0, 35.0, 55.0};
        if (advanced < 3 && t >= when[advanced]) {
            d.Special_Key("ADVANCE");
            ++advanced;
        }
    };
    const auto recorded = Record_Game("seasons.rec", MenuCommand::BEGINNER, script, 80.0, SEED_SEASONS);
    EXPECT_TRUE(recorded.running);
    EXPECT_EQ(recorded.seasons, (std::vector<Season>{Season::START, Season::QUIET, Season::ALIEN,
                                                     Season::QUAKE, Season::STORM}));
    const auto packets = Read_Packets(recorded.file);
    EXPECT_EQ(std::count_if(packets.begin(), packets.end(),
                            [](const Packet& p) { return p.name == "ACTION_SPECIAL_ADVANCE"; }),
              3);
    Expect_Same_Game(recorded, Play_Back(recorded.file));
}

TEST(Whole_Game, ALostGamePlaysBackToTheSameEnd) {
    auto script = [](Driver& d) {
        // Cut the first steam maker off: the City runs dry.
        Network& net = *d.Game().net;
        if (net.node_list.front() != net.hub && d.Game().game_time.time() > 1.0) {
            d.Click(MenuCommand::DESTROY, net.node_list.front()->pos);
        }
    };
    const auto recorded = Record_Game("lost.rec", MenuCommand::EXPERT, script, 100.0, SEED_LOST);
    ASSERT_FALSE(recorded.running);
    EXPECT_FALSE(recorded.won);
    const auto played = Play_Back(recorded.file);
    Expect_Same_Game(recorded, played);
}

TEST(Whole_Game, AWonGamePlaysBackToTheSameEnd) {
    Builder_Script builder(true);
    const auto recorded = Record_Game("won.rec", MenuCommand::PEACEFUL, std::ref(builder), 2000.0, SEED_WON);
    ASSERT_FALSE(recorded.running);
    ASSERT_TRUE(recorded.won);
    EXPECT_EQ(recorded.history.back().tech_level, 12);
    Expect_Same_Game(recorded, Play_Back(recorded.file));
}

TEST(Whole_Game, APlayThroughCopiesEveryPacketButTheSeed) {
    Builder_Script builder;
    const auto recorded = Record_Game("original.rec", MenuCommand::EXPERT, std::ref(builder), 15.0, 4);
    const std::string copy = Scratch_File("copy.rec");
    const auto played = Play_Back(recorded.file, PlayMode::PLAYTHRU, copy);
    Expect_Same_Game(recorded, played);

    const auto first = Read_Packets(recorded.file);
    const auto second = Read_Packets(copy);
    // The copy stops where the playback found the end: it has everything but nothing more.
    ASSERT_EQ(first.size(), second.size());
    ASSERT_GT(first.size(), 1000u);
    EXPECT_EQ(first[0], second[0]);
    ASSERT_EQ(first[1].name, "SEED");
    ASSERT_EQ(second[1].name, "SEED");
    // The seed differs (almost surely); the challenge is the same.
    EXPECT_EQ(std::vector<std::uint8_t>(first[1].payload.begin() + 4, first[1].payload.end()),
              std::vector<std::uint8_t>(second[1].payload.begin() + 4, second[1].payload.end()));
    for (std::size_t i = 2; i < first.size(); ++i) ASSERT_EQ(first[i], second[i]) << "packet " << i;
}

// The recordings kept with the sources must still play back to their clean end. They are
// copies of what the tests above record (busy.rec, seasons.rec and lost.rec under
// test-recordings/process-N/ in the build directory), and of window.rec, which the window play test
// records through real input: a change that alters the game's draws or order
// breaks them on purpose, and they are then recorded anew.
TEST(Whole_Game, TheFixtureRecordingsPlayBack) {
    const std::filesystem::path dir = std::filesystem::path(TOLVANE_SOURCE_DIR) / "tests/data/recordings";
    int played = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".rec") continue;
        SCOPED_TRACE(entry.path().string());
        Play_Back(entry.path().string());
        ++played;
    }
    EXPECT_GE(played, 4);
}

}  // namespace
}  // namespace tolvane
