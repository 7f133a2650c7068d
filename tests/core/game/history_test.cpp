// One statistics sample taken from a game's data.
#include "game/history.h"

#include <gtest/gtest.h>

#include "game/driver.h"

namespace tolvane {
namespace {

TEST(Analyse_Network, SamplesTheCityAndTheNetworkAsTheyAreNow) {
    Driver_Options options;
    options.level = MenuCommand::EXPERT;
    options.seed = 11;
    Driver driver(options);
    driver.Run_Until_Day(9.5);
    Game_Data& g = driver.Game();
    Network& net = *g.net;
    // An unbuilt node counts; the City is upgrading and has spent a unit.
    driver.Click(MenuCommand::BUILD_NODE, {25, 31});
    driver.Click(MenuCommand::UPGRADE, net.hub->pos);
    driver.Run_Until_Day(10.5);
    ASSERT_TRUE(driver.Running());

    const Historical_Record r = Analyse_Network(g);
    EXPECT_EQ(r.day, 10);
    EXPECT_EQ(r.supply, net.hub->Get_Steam_Supply());
    EXPECT_EQ(r.demand, 2 * WORK_STEAM_DEMAND + STATIC_STEAM_DEMAND);
    EXPECT_EQ(r.num_nodes, 3);
    EXPECT_EQ(r.num_pipes, 1);
    EXPECT_EQ(r.tech_level, 1);
    EXPECT_EQ(r.work_units_used, g.work_units_used);
    EXPECT_GE(r.work_units_used, 1);
    EXPECT_EQ(r.work_units_avail, 2);
    EXPECT_EQ(r.city_pressure, net.hub->Get_Pressure());

    // A destroyed pipe no longer counts.
    net.Destroy(net.pipe_list.front());
    EXPECT_EQ(Analyse_Network(g).num_pipes, 0);
}

}  // namespace
}  // namespace tolvane
