// The saved game's bounds are not too tight: saves taken every few game days of long games of
// the scripted builder, at all four levels and in the tutorial, all load, save again to the
// same bytes, and play on through every season.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/seasons/season_fixtures.h"
#include "game/driver.h"
#include "game/save_game.h"
#include "game/scripted_player.h"
#include "game/snapshot.h"
#include "game/unattended.h"

namespace tolvane {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct Soak_Level {
    const char* name;
    MenuCommand level;
    // Game days to cover, in as many games as that takes.
    double days;
};

// Takes a save every `every` days and checks it; every fourth one is also played on through
// every season, and what that play reaches must save and load too.
void Check_Saves_Of(const Soak_Level& soak, double every) {
    testing_support::Feedback_Recorder quiet;
    double covered = 0.0;
    int saves = 0;
    double strongest = 0.0;
    for (std::uint64_t seed = 1; covered < soak.days && seed < 50; ++seed) {
        Driver_Options options;
        options.level = soak.level;
        options.seed = seed;
        Driver driver(options);
        // Upgrading the City ends a game early with a win; leave it be so that games last.
        Builder_Script builder;
        driver.Set_Script(std::ref(builder));
        Game_Data& g = driver.Game();
        double next = every;
        while (driver.Running() && covered + g.game_time.time() < soak.days) {
            // The countdown to a lost game is called off, so that one game runs for years
            // and its seasons grow as strong as play makes them.
            g.game_ends_at.reset();
            driver.Frame();
            if (g.game_time.time() < next) continue;
            next += every;
            SCOPED_TRACE(std::string(soak.name) + " seed " + std::to_string(seed) + " day " +
                         std::to_string(g.game_time.Get_Day()));
            g.Pre_Save();
            Bytes file(HEADER_SIZE, ' ');
            const Bytes snapshot = Encode_Snapshot(g);
            file.insert(file.end(), snapshot.begin(), snapshot.end());
            ASSERT_LT(file.size(), MAX_SAVE_BYTES);
            g.Post_Load();
            Load_Result r = Load_Bytes(VERSION, file);
            ASSERT_TRUE(r.data) << r.error.value_or("");
            Game_Data& restored = *r.data;
            strongest = std::max(strongest, restored.difficulty_level);
            restored.Pre_Save();
            ASSERT_EQ(Encode_Snapshot(restored), snapshot);
            restored.Post_Load();
            if (saves++ % 4 != 0) continue;
            Frame_State frame;
            frame.cur_time = restored.game_time.time();
            Play_Through_Seasons(restored, frame, 3, 10.0);
            restored.Pre_Save();
            Bytes again(HEADER_SIZE, ' ');
            const Bytes later = Encode_Snapshot(restored);
            again.insert(again.end(), later.begin(), later.end());
            Load_Result r2 = Load_Bytes(VERSION, again);
            ASSERT_TRUE(r2.data) << r2.error.value_or("");
        }
        covered += std::max(g.game_time.time(), 1.0);
    }
    // A save every few days over the whole span (a game that ends loses less than a save).
    EXPECT_GE(saves, static_cast<int>(0.9 * soak.days / every));
    // The seasons of the regular levels grew stronger over the years the saves cover.
    if (soak.level != MenuCommand::PEACEFUL && soak.level != MenuCommand::TUTORIAL) {
        EXPECT_GE(strongest, std::pow(1.2, 7));
    }
}

void PrintTo(const Soak_Level& soak, std::ostream* os) { *os << soak.name; }

class Soak_Saves : public ::testing::TestWithParam<Soak_Level> {};

TEST_P(Soak_Saves, EverySaveLoadsAndPlaysOn) { Check_Saves_Of(GetParam(), 3.0); }

INSTANTIATE_TEST_SUITE_P(Levels, Soak_Saves,
                         ::testing::Values(Soak_Level{"Beginner", MenuCommand::BEGINNER, 3000.0},
                                           Soak_Level{"Intermediate", MenuCommand::INTERMEDIATE, 3000.0},
                                           Soak_Level{"Expert", MenuCommand::EXPERT, 3000.0},
                                           Soak_Level{"Peaceful", MenuCommand::PEACEFUL, 1500.0},
                                           Soak_Level{"Tutorial", MenuCommand::TUTORIAL, 1500.0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tolvane
