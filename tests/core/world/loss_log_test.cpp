// The loss messages: where a square lies seen from the City, one grouped message a wave (a
// few when a season keeps striking), the player's own Destroy told at once, and the flashes.
#include "world/loss_log.h"

#include <gtest/gtest.h>

#include "core/world/network_fixture_support.h"
#include "world/map_items.h"

namespace tolvane {
namespace {

using fixture::Feedback_Recorder;

constexpr GridPosition CITY{25, 25};
constexpr Colour RED{255, 0, 0};
constexpr Colour YELLOW{255, 255, 0};

TEST(LossLogTest, DirectionsFromTheCity) {
    const struct {
        GridPosition square;
        const char* where;
    } cases[] = {
        {{25, 25}, "by the City"},
        {{27, 23}, "by the City"},
        {{25, 10}, "north of the City"},
        {{25, 40}, "south of the City"},
        {{10, 25}, "west of the City"},
        {{40, 26}, "east of the City"},
        {{35, 15}, "north-east of the City"},
        {{15, 35}, "south-west of the City"},
        // Just past 22.5 degrees off the axis counts as the diagonal; just short of it not.
        {{35, 20}, "north-east of the City"},
        {{35, 21}, "east of the City"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Direction_From(CITY, c.square), c.where) << c.square.x << "," << c.square.y;
    }
}

// A pipe whose midpoint is `square`.
std::unique_ptr<Pipe> Pipe_At(GridPosition square) {
    return std::make_unique<Pipe>(std::make_shared<Node>(square), std::make_shared<Node>(square), 1.0);
}

class LossLogWave : public ::testing::Test {
  protected:
    // Pulses until the log tells what it holds, returning how many pulses that took.
    int Pulse_Until_Told(int most = 100) {
        for (int n = 1; n <= most; ++n) {
            log.Pulse(CITY);
            if (!rec.mails.empty()) return n;
        }
        return -1;
    }

    Feedback_Recorder rec;
    Loss_Log log;
    Node north{{25, 10}};
    Node north2{{26, 9}};
    Well_Node maker{{40, 25}};
    std::unique_ptr<Pipe> pipe_a = Pipe_At({24, 12}), pipe_b = Pipe_At({27, 14});
};

TEST_F(LossLogWave, AWaveIsToldOnceItHasBeenQuietForHalfADay) {
    log.Destroyed(north, "storms");
    log.Destroyed(*pipe_a, "storms");
    log.Damaged(maker, "storms");
    log.Damaged(north2, "storms");
    log.Destroyed(north2, "storms");  // damaged first, then destroyed: told as destroyed only
    log.Damaged(maker, "storms");     // the same item hit again counts once
    EXPECT_TRUE(rec.mails.empty()) << "a wave is told after it, not blow by blow";
    EXPECT_EQ(Pulse_Until_Told(), Loss_Log::QUIET_PULSES);
    EXPECT_EQ(rec.mails, (std::vector<std::string>{
                             "Storms destroyed 2 nodes north of the City and a pipe north of the City.",
                             "Storms damaged a steam maker east of the City.",
                         }));
    EXPECT_EQ(rec.mail_colours, (std::vector<Colour>{RED, YELLOW}));
    rec.Clear();
    for (int n = 0; n < 50; ++n) log.Pulse(CITY);
    EXPECT_TRUE(rec.mails.empty()) << "a told group is not told again";
}

TEST_F(LossLogWave, ASeasonThatKeepsStrikingIsToldEveryFewDays) {
    // A loss every pulse never leaves half a day quiet: the group is told when it is three days old.
    int pulses = 0;
    while (rec.mails.empty() && pulses < 100) {
        log.Damaged(pulses % 2 ? *pipe_a : *pipe_b, "aliens");
        log.Pulse(CITY);
        ++pulses;
    }
    EXPECT_EQ(pulses, Loss_Log::LONGEST_GROUP);
    EXPECT_EQ(rec.mails, (std::vector<std::string>{"Aliens damaged 2 pipes north of the City."}));
}

TEST_F(LossLogWave, AMessageNamesAFewPlacesAndCountsTheRest) {
    const std::vector<GridPosition> squares = {{25, 5}, {45, 25}, {25, 45}, {5, 25}, {5, 5}, {6, 6}};
    std::vector<std::unique_ptr<Pipe>> pipes;
    for (GridPosition s : squares) {
        pipes.push_back(Pipe_At(s));
        log.Destroyed(*pipes.back(), "quakes");
    }
    log.Post_All(CITY);
    EXPECT_EQ(rec.mails,
              (std::vector<std::string>{"Quakes destroyed a pipe north of the City, a pipe east of "
                                        "the City, a pipe south of the City and 3 more."}));
}

TEST_F(LossLogWave, TheCityAndWellsAreNeverLosses) {
    City_Node city{CITY};
    Well well{{30, 30}};
    log.Damaged(city, "aliens");
    log.Destroyed(well, "storms");
    log.Post_All(CITY);
    EXPECT_TRUE(rec.mails.empty());
    EXPECT_TRUE(log.flashes.empty());
}

TEST_F(LossLogWave, ThePlayersDestroyIsToldAtOnce) {
    log.Player_Destroyed(north, 2, CITY);
    log.Player_Destroyed(*pipe_b, 0, CITY);
    log.Player_Destroyed(maker, 1, CITY);
    EXPECT_EQ(rec.mails, (std::vector<std::string>{
                             "Node north of the City destroyed, with 2 pipes.",
                             "Pipe north of the City destroyed.",
                             "Steam Maker east of the City destroyed, with its pipe.",
                         }));
}

TEST_F(LossLogWave, ADestroyedSquareFlashesForADay) {
    log.Destroyed(north, "storms");
    log.Damaged(maker, "storms");  // damage does not flash
    ASSERT_EQ(log.flashes, (std::vector<Loss_Flash>{{north.pos, Loss_Log::FLASH_PULSES}}));
    for (int n = 1; n < Loss_Log::FLASH_PULSES; ++n) log.Pulse(CITY);
    ASSERT_EQ(log.flashes, (std::vector<Loss_Flash>{{north.pos, 1}}));
    log.Pulse(CITY);
    EXPECT_TRUE(log.flashes.empty());
}

}  // namespace
}  // namespace tolvane
