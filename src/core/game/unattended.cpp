// Unattended play: the frame loop's steps without the screen or the player.
#include "game/unattended.h"

#include <cstdint>
#include <string_view>
#include <vector>

#include "random/game_random.h"

namespace tolvane {

namespace {

// Advances a game without display or controls: each frame runs the game's steps in a fixed order
// and hands replayed actions to a receiver that discards them. The longer runs repeat such frames
// until a day limit passes or the game stops running, and the season run forces a new season
// before each stretch of days.
struct No_Input : Action_Player, Special_Action_Target {
    void Playback_Action(std::string_view, const std::vector<std::uint8_t>&) override {}
    void Special_Action(std::string_view) override {}
};

}  // namespace

void Unattended_Frame(Game_Data& g, Frame_State& frame) {
    // Read once before the steps, so a game that stops running during this frame still gets the
    // remaining steps unpaused.
    const bool paused = !g.game_running;
    No_Input none;
    Game_Random& demo = *g.net->demo;
    g.Advance_Clock(frame, paused, demo);
    g.Check_Pressure(frame, paused);
    g.Season_Frame(paused);
    g.Run_Timers(frame, paused);
    g.Check_End(frame, paused, demo);
    g.Sample_History(frame, paused);
    g.Replay_Actions(paused, demo, none, none);
}

void Play_Unattended(Game_Data& g, Frame_State& frame, double days) {
    const double until = g.game_time.time() + days;
    while (g.game_running && g.game_time.time() < until) Unattended_Frame(g, frame);
}

void Play_Through_Seasons(Game_Data& g, Frame_State& frame, int seasons, double days_each) {
    for (int i = 0; i < seasons && g.game_running; ++i) {
        g.Advance_Season_Cheat();
        Play_Unattended(g, frame, days_each);
    }
}

}  // namespace tolvane
