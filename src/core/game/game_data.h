// One game's data (the network, clock, season, timers and history) and the timed steps that
// advance it by one frame, without the screen.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/feedback.h"
#include "base/game_types.h"
#include "base/gametime.h"
#include "base/primitives.h"
#include "game/history.h"
#include "random/game_random.h"
#include "seasons/quiet_season.h"
#include "world/network.h"

namespace tolvane {

inline constexpr int FRAME_RATE = 35;
// Game time in days that one unpaused frame adds.
inline constexpr double RT_FRAME_LENGTH = 1.0 / FRAME_RATE;
// Longest warm-up of a new network, in steam steps.
inline constexpr int WARM_UP_STEPS = 300;

// The screen's side of a frame that the steps reach: the message list's day and expiry, and
// the sprite animation counter. The default does nothing (headless runs, tests).
class Frame_Hooks {
  public:
    virtual ~Frame_Hooks() = default;
    // The message list learns the current day.
    virtual void Set_Day(int /*day*/) {}
    virtual void Expire_Messages() {}
    // Clears the message list (a new game).
    virtual void Initialise_Messages() {}
    // Advances the sprite animation counter.
    virtual void Next_Frame() {}
};

// What the frame loop keeps from one frame to the next and what the steps hand to drawing.
struct Frame_State {
    Frame_State() : alarm(Sounds::emergency) {}

    // Toggles every unpaused frame; the alarm sounds in its rhythm.
    bool flash = true;
    // The City panel's flash in warning and danger: true in its readable phase. The screen
    // sets it from the real clock (Panel_Flash_Bright), so the panel flashes no faster than
    // is safe to look at, whatever the frame rate.
    bool bright = true;
    double cur_time = 0.0;
    // Colour of the supply-and-demand line and background of the City panel.
    Colour demand_colour{0, 128, 0};
    Colour stats_back{0, 0, 0};
    // The day the running game is lost on unless the City's pressure reaches
    // PRESSURE_WARNING; none without a countdown, or once the game no longer runs.
    std::optional<double> countdown;
    // The City panel's work units (step C).
    int avw = 0;
    int wu_unused = 0;
    // The low-pressure alarm, made when the loop starts.
    Persisting_Sound alarm;
    // True in the frame in which the game was won or lost.
    bool ended_now = false;
    // Not owned; none for the defaults.
    Frame_Hooks* hooks = nullptr;
};

class Game_Data : public Timestamp_Source {
  public:
    // A new game's data at `challenge`, on the random source `demo`. Building the network
    // draws from `demo`. The warm-up and the first sample are New_Game's.
    Game_Data(std::shared_ptr<Game_Random> demo, MenuCommand challenge);
    // Empty data for a saved-game loader to fill: no network and no season object yet.
    struct Restore_Tag {};
    explicit Game_Data(Restore_Tag);
    ~Game_Data() override;
    Game_Data(const Game_Data&) = delete;
    Game_Data& operator=(const Game_Data&) = delete;

    // A paused frame changes nothing that the game or its history holds: a recording holds
    // no paused frames, so its playback would meet any such change one frame later. What
    // the player does while paused takes effect after the last unpaused frame's steps, which
    // is where a playback replays it (Replay_Actions).

    // Step A: the clock and the trace.
    void Advance_Clock(Frame_State& frame, bool paused, Game_Random& demo);
    // Steps B and C: the pressure bands with the alarm and the countdown, and the City
    // panel's work units. Paused, only what the panels show.
    void Check_Pressure(Frame_State& frame, bool paused);
    // Step D: the season's frame and the pipes' dots.
    void Season_Frame(bool paused);
    // Step E: the work pulse, the season's period and the change of season; none paused.
    void Run_Timers(Frame_State& frame, bool paused);
    // Step F: the end of the game, unpaused only; a recording source hears of it. Returns
    // true in the frame in which the game ends.
    bool Check_End(Frame_State& frame, bool paused, Game_Random& demo);
    // The tutorial has just stopped the game for good: no countdown, warning or alarm stays.
    void Tutorial_Stopped(Frame_State& frame);
    // Step G: a history sample every 4 days of unpaused play.
    void Sample_History(const Frame_State& frame, bool paused);
    // Last in an unpaused frame of a running game, where the player's own input comes: the
    // recorded actions that follow this frame in a playback.
    void Replay_Actions(bool paused, Game_Random& demo, Action_Player& ui, Special_Action_Target& game);

    // The opening messages: the level and the tech level that wins.
    void Summary() const;
    // The stats panel's lines while nothing is selected: day, season, days left and the
    // season's own lines.
    std::vector<StatTuple> Default_Stats(double cur_time) const;
    // The same in small print, the day and season on one line: shown under a selection's
    // lines, so that they stay in sight whatever is selected.
    std::vector<StatTuple> Brief_Stats(double cur_time) const;
    // The test key's season advance: the next frame begins the next season (unless held).
    void Advance_Season_Cheat();
    // The test keys' ends of the game, recorded like the season advance so that a played-back
    // game ends the same way: the City upgraded to the top (won in the next frame), or all
    // steam lost with the countdown run out (lost in the next frame).
    void Win_Cheat();
    void Lose_Cheat();

    // Around a save: the network drops its drawing state and the random source its streams;
    // after a save or restore the random source gets a fresh generator.
    void Pre_Save();
    void Post_Load();

    // Timestamp_Source.
    double Game_Time() const override { return game_time.time(); }
    double City_Supply() const override;
    double City_Demand() const override;
    std::vector<GridPosition> Well_Positions() const override;
    std::vector<Recorded_Node> Node_States() const override;
    std::vector<Recorded_Pipe> Pipe_States() const override;

    VersionType version;
    std::string sysinfo;
    std::unique_ptr<Network> net;
    Season season = Season::START;
    double season_ends = 0.0;
    double season_effect = 0.0;
    std::unique_ptr<Quiet_Season> season_fx;
    int work_units_used = 0;
    MenuCommand challenge;
    // Strength of each new hostile season; x 1.2 whenever a storm season begins.
    double difficulty_level = 1.0;
    double work_timer = 0.1;
    // The day on which the game is lost unless the pressure recovers.
    std::optional<double> game_ends_at;
    bool game_running = true;
    ::tolvane::Game_Time game_time;
    std::vector<Historical_Record> historian;
    double historian_time = 0.0;
    bool win = false;
    bool warning_given = false;
    // Work units left unused, summed over all work pulses; it stops at the top of its range.
    int wu_integral = 0;
    // Orientation of the map backdrop, 0 to 7; never drawn from the game's random source.
    int backdrop_rotation = 0;
    // The seed that builds this map again at this level (Play This Map Again); none when
    // unknown (a game from a save made before it was kept, or a seed beyond 32 bits).
    std::optional<std::uint32_t> map_seed;
};

// How the game stands for a recording's end record: won, lost, or running (a tutorial's
// finished lessons count as running: it is neither won nor lost).
Recorded_Outcome Outcome_Of(const Game_Data& g);

// What a player must not let pass unseen: the season (whose start sounds its warning), the
// pressure danger countdown, and the season's own warning line ("Quake warning!").
struct Alarm_State {
    Season season = Season::START;
    bool danger = false;
    bool season_warning = false;
    bool operator==(const Alarm_State&) const = default;
};
Alarm_State Alarms_Of(const Game_Data& g);
// Whether an alarm was raised between two frames: a new season began, or a danger or season
// warning appeared. One that ends raises nothing.
bool Alarm_Raised(const Alarm_State& before, const Alarm_State& after);

// One phase of the City panel's flash lasts this long: two flashes a second.
inline constexpr std::int64_t PANEL_FLASH_PHASE_MS = 250;
// Whether the City panel's flash is in its readable phase at `ms` milliseconds of real time.
// While the game stands still (paused, or over) it always is, for the player to read.
bool Panel_Flash_Bright(std::int64_t ms, bool standing_still);

// The article and name of a level as the opening message says it: "an Intermediate".
std::string_view Level_With_Article(MenuCommand level);

// A season's stored name ("Storm") as the panel heads it, in the player's language: "Storm
// season". The stored name itself stays English in every snapshot.
std::string Season_Title(const std::string& name);

// A new game: the data, the fixed backdrop of recorded and test games, the warm-up (at the
// intermediate level, whatever the game's), the game's own level, the first sample, the
// cleared message list and the tutorial switched off. The warm-up must bring the City to
// PRESSURE_GOOD; a network that does not is an internal error (std::logic_error).
std::unique_ptr<Game_Data> New_Game(std::shared_ptr<Game_Random> demo, MenuCommand challenge,
                                    bool fixed_backdrop, Frame_Hooks* hooks = nullptr);

}  // namespace tolvane
