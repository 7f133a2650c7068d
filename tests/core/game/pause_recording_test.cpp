// Games recorded with a pause in each kind of frame and an action given while paused: the
// recording holds no paused frames, so its playback (which never pauses) must reach the same
// end on the same day, with the same deadline and every history sample alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/difficulty.h"
#include "core/game/recording_tools.h"
#include "core/world/network_fixture_support.h"
#include "game/driver.h"
#include "game/scripted_player.h"

namespace tolvane {
namespace {

using namespace testing_support;
using fixture::Feedback_Recorder;

// The base games, on fixed seeds so that their scenarios happen. In the doomed Expert game
// the player cuts off the first steam maker on day 1: the pressure falls through the warning
// and the danger levels and the game is lost on about day 9. In the seasonal Beginner game the
// scripted builder keeps the City going, the season key brings the Alien season on day 3 and
// the Quake season (with its warning) on day 8, and the win key wins it on day 25.
enum class Base { DOOMED, SEASONAL };
constexpr std::uint32_t SEED_DOOMED = 2;
constexpr std::uint32_t SEED_SEASONAL = 3;
constexpr double DOOMED_DAYS = 30.0;
constexpr double SEASONAL_DAYS = 40.0;
// Frames the pause holds; the action comes after the first of them.
constexpr int PAUSED_FRAMES = 12;

struct Doomed_Player {
    void operator()(Driver& d) const {
        Network& net = *d.Game().net;
        if (net.node_list.front() != net.hub && d.Game().game_time.time() > 1.0)
            d.Click(MenuCommand::DESTROY, net.node_list.front()->pos);
    }
};

struct Seasonal_Player {
    Builder_Script builder;
    int keys = 0;
    void operator()(Driver& d) {
        builder(d);
        const double t = d.Game().game_time.time();
        if (keys < 2 && t >= (keys == 0 ? 3.0 : 8.0)) {
            d.Special_Key("ADVANCE");
            ++keys;
        } else if (keys == 2 && t >= 25.0) {
            d.Special_Key("WIN");
            ++keys;
        }
    }
};

// What a frame's trigger compares: the game before and after the frame.
struct Look {
    double pressure = 0;
    Alarm_State alarms;
    std::size_t samples = 0;

    static Look At(const Driver& d) {
        const Game_Data& g = d.Game();
        return {g.net->hub->Get_Pressure(), Alarms_Of(g), g.historian.size()};
    }
};

struct Frame_Kind {
    const char* name;
    Base base;
    // Whether the frame just run (from `before` to the driver's game now) is of this kind.
    std::function<bool(const Look& before, const Driver& d)> is;
};

const Frame_Kind FRAME_KINDS[] = {
    {"danger onset", Base::DOOMED,
     [](const Look& before, const Driver& d) {
         return before.pressure >= PRESSURE_DANGER && Look::At(d).pressure < PRESSURE_DANGER;
     }},
    {"warning onset", Base::DOOMED,
     [](const Look& before, const Driver& d) {
         return before.pressure >= PRESSURE_WARNING && Look::At(d).pressure < PRESSURE_WARNING;
     }},
    {"countdown start", Base::DOOMED,
     [](const Look& before, const Driver& d) { return !before.alarms.danger && Look::At(d).alarms.danger; }},
    {"frame before a loss", Base::DOOMED,
     [](const Look&, const Driver& d) {
         const Game_Data& g = d.Game();
         return g.game_ends_at && *g.game_ends_at <= g.game_time.time() + RT_FRAME_LENGTH;
     }},
    {"history sample", Base::SEASONAL,
     [](const Look& before, const Driver& d) {
         return d.Game().game_time.time() > 5.0 && Look::At(d).samples > before.samples;
     }},
    {"season start", Base::SEASONAL,
     [](const Look& before, const Driver& d) {
         return before.alarms.season == Season::QUIET && Look::At(d).alarms.season == Season::ALIEN;
     }},
    {"season warning", Base::SEASONAL,
     [](const Look& before, const Driver& d) {
         return !before.alarms.season_warning && Look::At(d).alarms.season_warning;
     }},
    {"frame before a win", Base::SEASONAL,
     [](const Look&, const Driver& d) {
         return d.Game().net->hub->tech_level >= DIFFICULTY.CITY_MAX_TECH_LEVEL;
     }},
};

// A free square near the City where a node can stand, joined to it by a pipe when `pipe`.
std::optional<GridPosition> Build_Near_City(Driver& d, bool pipe) {
    Network& net = *d.Game().net;
    const GridPosition hub = net.hub->pos;
    for (int r = 3; r < 12; ++r) {
        for (const GridPosition p :
             {GridPosition{hub.x + r, hub.y + 1}, GridPosition{hub.x - r, hub.y - 1},
              GridPosition{hub.x + 1, hub.y - r}, GridPosition{hub.x - 1, hub.y + r}}) {
            if (net.ground_grid.count(p)) continue;
            const std::size_t nodes = net.node_list.size(), pipes = net.pipe_list.size();
            d.Click(MenuCommand::BUILD_NODE, p);
            if (net.node_list.size() == nodes) continue;
            if (!pipe) return p;
            d.Click(MenuCommand::BUILD_PIPE, hub);
            d.Click(MenuCommand::BUILD_PIPE, p);
            if (net.pipe_list.size() > pipes) return p;
        }
    }
    return std::nullopt;
}

struct Paused_Action {
    const char* name;
    // The packet the action leaves in the recording.
    const char* packet;
    // Acts; false when it could not.
    std::function<bool(Driver&)> act;
};

const Paused_Action PAUSED_ACTIONS[] = {
    {"build", "ACTION_Build_Node", [](Driver& d) { return Build_Near_City(d, false).has_value(); }},
    {"pipe", "ACTION_Add_Pipe", [](Driver& d) { return Build_Near_City(d, true).has_value(); }},
    {"destroy", "ACTION_Destroy",
     [](Driver& d) {
         Network& net = *d.Game().net;
         // Where the player has already cut everything off, a node built for the purpose.
         const bool something = std::any_of(net.node_list.begin(), net.node_list.end(), [&](const auto& n) {
             return n != net.hub && !n->Is_Destroyed();
         });
         if (!something && !Build_Near_City(d, false)) return false;
         const auto nodes = net.node_list;
         for (const auto& node : nodes) {
             if (node == net.hub || node->Is_Destroyed()) continue;
             d.Click(MenuCommand::DESTROY, node->pos);
             if (node->Is_Destroyed()) return true;
         }
         return false;
     }},
    {"upgrade", "ACTION_Upgrade",
     [](Driver& d) {
         d.Click(MenuCommand::UPGRADE, d.Game().net->hub->pos);
         return true;
     }},
    {"season key", "ACTION_SPECIAL_ADVANCE",
     [](Driver& d) {
         d.Special_Key("ADVANCE");
         return true;
     }},
    {"screenshot key", "ACTION_SPECIAL_SCREENSHOT",
     [](Driver& d) {
         d.Special_Key("SCREENSHOT");
         return true;
     }},
    {"win key", "ACTION_SPECIAL_WIN",
     [](Driver& d) {
         d.Special_Key("WIN");
         return true;
     }},
    {"lose key", "ACTION_SPECIAL_LOSE",
     [](Driver& d) {
         d.Special_Key("LOSE");
         return true;
     }},
};

// Holds or releases the game for one reason, as the loop sees it.
void Hold(Driver& d, Pause_Reason reason, bool on) {
    switch (reason) {
        case Pause_Reason::MENU:
            d.menu_open = on;
            break;
        case Pause_Reason::FOCUS:
            d.has_input_focus = !on;
            break;
        default:
            d.pauses.Set(reason, on);
            break;
    }
}

// How a game stood at the end of its recording or playback.
struct Ending {
    bool running = true;
    bool won = false;
    double time = 0;
    std::optional<double> deadline;
    std::vector<Historical_Record> history;
    // Each season and the day it began.
    std::vector<std::pair<Season, double>> seasons;
    // The schedule's state, where a step taken one frame late shows at once.
    double season_ends = 0, season_effect = 0, work_timer = 0;
    int wu_integral = 0;
    bool warning_given = false;
};

Ending Ending_Of(const Driver& d, std::vector<std::pair<Season, double>> seasons) {
    const Game_Data& g = d.Game();
    return {g.game_running,     g.win,         g.game_time.time(), g.game_ends_at, g.historian,
            std::move(seasons), g.season_ends, g.season_effect,    g.work_timer,   g.wu_integral,
            g.warning_given};
}

struct Recorded {
    Ending ending;
    bool paused = false;
    // The time-stamped frame after which the pause began.
    std::uint32_t paused_after = 0;
    bool acted = false;
};

Recorded Record(const std::string& file, const Frame_Kind& kind, const Paused_Action& action,
                Pause_Reason reason) {
    Driver_Options options;
    options.mode = PlayMode::RECORD;
    options.record_file = file;
    const bool doomed = kind.base == Base::DOOMED;
    options.level = doomed ? MenuCommand::EXPERT : MenuCommand::BEGINNER;
    options.seed = doomed ? SEED_DOOMED : SEED_SEASONAL;
    const double days = doomed ? DOOMED_DAYS : SEASONAL_DAYS;
    Driver d(options);
    Seasonal_Player seasonal;
    if (doomed) {
        d.Set_Script(Doomed_Player{});
    } else {
        d.Set_Script(std::ref(seasonal));
    }
    Recorded r;
    std::vector<std::pair<Season, double>> seasons{{d.Game().season, 0.0}};
    int paused_left = 0;
    while (d.Running() && d.Game().game_time.time() < days) {
        const Look before = Look::At(d);
        d.Frame();
        if (d.Game().season != seasons.back().first)
            seasons.push_back({d.Game().season, d.Game().game_time.time()});
        if (paused_left > 0) {
            if (paused_left == PAUSED_FRAMES) r.acted = action.act(d);
            if (--paused_left == 0) Hold(d, reason, false);
        } else if (!r.paused && d.Running() && kind.is(before, d)) {
            // The pause key (or a menu, the key help, lost focus) in this frame's input.
            r.paused = true;
            r.paused_after = d.Recorder()->Frames_Stamped();
            paused_left = PAUSED_FRAMES;
            Hold(d, reason, true);
        }
    }
    r.ending = Ending_Of(d, std::move(seasons));
    d.Finish_Recording();
    return r;
}

Ending Play(const std::string& file) {
    Driver_Options options;
    options.mode = PlayMode::PLAYBACK;
    options.playback_file = file;
    Driver d(options);
    std::vector<std::pair<Season, double>> seasons{{d.Game().season, 0.0}};
    try {
        while (d.Running()) {
            d.Frame();
            if (d.Game().season != seasons.back().first)
                seasons.push_back({d.Game().season, d.Game().game_time.time()});
        }
        d.Recorder()->Check_Recorded_End(Outcome_Of(d.Game()));
        // Nothing may follow the end of a finished game.
        d.Recorder()->peek_any();
        ADD_FAILURE() << "packets follow the end of the game";
    } catch (const PlaybackEOF&) {
    } catch (const PlaybackError& e) {
        ADD_FAILURE() << e.what();
    }
    return Ending_Of(d, std::move(seasons));
}

// The packets written between the time stamp of frame `frame` (1 for the first) and the next.
std::vector<std::string> Packets_After_Frame(const std::string& file, std::uint32_t frame) {
    std::vector<std::string> names;
    std::uint32_t stamps = 0;
    for (const Packet& p : Read_Packets(file)) {
        if (p.name == "TS") ++stamps;
        if (stamps == frame && p.name != "TS") names.push_back(p.name);
        if (stamps > frame) break;
    }
    return names;
}

TEST(Pause_Recording, APauseInAnyFrameWithAnyActionPlaysBackTheSameGame) {
    Feedback_Recorder quiet;
    const Pause_Reason reasons[] = {Pause_Reason::KEY, Pause_Reason::MENU, Pause_Reason::FOCUS,
                                    Pause_Reason::HELP};
    int row = 0;
    for (const Frame_Kind& kind : FRAME_KINDS) {
        for (const Paused_Action& action : PAUSED_ACTIONS) {
            // Each action under each reason, spread over the kinds of frame.
            const Pause_Reason reason = reasons[(row + row / 8) % 4];
            SCOPED_TRACE(std::string("pause in the ") + kind.name + ", " + action.name +
                         " while paused (reason " + std::to_string(static_cast<int>(reason)) + ")");
            const std::string file = Scratch_File("pause-" + std::to_string(row++) + ".rec");
            const Recorded recorded = Record(file, kind, action, reason);
            EXPECT_TRUE(recorded.paused) << "no such frame in the base game";
            EXPECT_TRUE(recorded.acted) << "the action could not be given";
            if (!recorded.paused || !recorded.acted) continue;
            const std::vector<std::string> between = Packets_After_Frame(file, recorded.paused_after);
            EXPECT_NE(std::find(between.begin(), between.end(), action.packet), between.end())
                << "the action was not given while paused";

            const Ending played = Play(file);
            const Ending& want = recorded.ending;
            EXPECT_EQ(played.running, want.running);
            EXPECT_EQ(played.won, want.won);
            EXPECT_EQ(played.time, want.time);
            EXPECT_EQ(played.deadline, want.deadline);
            EXPECT_EQ(played.seasons, want.seasons);
            EXPECT_EQ(played.season_ends, want.season_ends);
            EXPECT_EQ(played.season_effect, want.season_effect);
            EXPECT_EQ(played.work_timer, want.work_timer);
            EXPECT_EQ(played.wu_integral, want.wu_integral);
            EXPECT_EQ(played.warning_given, want.warning_given);
            EXPECT_EQ(played.history.size(), want.history.size());
            for (std::size_t i = 0; i < std::min(want.history.size(), played.history.size()); ++i)
                EXPECT_EQ(played.history[i], want.history[i]) << "sample " << i;
        }
    }
}

// The scenarios the table stands on happen in its base games: without them it would prove
// little.
TEST(Pause_Recording, TheBaseGamesReachTheirScenarios) {
    Feedback_Recorder quiet;
    const Paused_Action nothing{"nothing", "", [](Driver&) { return true; }};
    const Recorded doomed =
        Record(Scratch_File("pause-doomed.rec"), FRAME_KINDS[3], nothing, Pause_Reason::KEY);
    EXPECT_FALSE(doomed.ending.running);
    EXPECT_FALSE(doomed.ending.won);
    const Recorded seasonal =
        Record(Scratch_File("pause-seasonal.rec"), FRAME_KINDS[7], nothing, Pause_Reason::KEY);
    EXPECT_FALSE(seasonal.ending.running);
    EXPECT_TRUE(seasonal.ending.won);
    std::vector<Season> seasons;
    for (const auto& [season, day] : seasonal.ending.seasons) seasons.push_back(season);
    EXPECT_EQ(seasons, (std::vector<Season>{Season::START, Season::QUIET, Season::ALIEN, Season::QUAKE}));
}

}  // namespace
}  // namespace tolvane
