// The headless driver: builds a game at any level in any play mode and advances it frame by
// frame exactly as the play screen's loop does, with a scripted player instead of the mouse.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/primitives.h"
#include "game/game_data.h"
#include "game/pause.h"
#include "game/playback_actions.h"
#include "random/game_random.h"

namespace tolvane {

struct Driver_Options {
    // The level; ignored when a recording is read, which brings its own.
    MenuCommand level = MenuCommand::INTERMEDIATE;
    PlayMode mode = PlayMode::OFF;
    std::string playback_file;
    std::string record_file;
    // Seeds the plain source of an unrecorded game, or the recording's SEED packet (then it
    // must fit in 32 bits; std::invalid_argument otherwise); none for an unpredictable seed.
    // A play-through's copy takes it too; playback uses the recording's own seed.
    std::optional<std::uint64_t> seed;
    // The game's test mode: a fixed backdrop (the test keys are the script's business).
    bool test_mode = false;
    // RECORD: write a kept recording (one that goes on through saves), with this origin note.
    bool kept = false;
    std::string origin;
    // OFF and RECORD: the game starts from this snapshot instead of a new map (a recording
    // then holds it); empty for a new game.
    std::vector<std::uint8_t> start_state;
};

// A game from a snapshot, ready to play on: its network draws from `demo` and the level's
// difficulty is set. Throws Snapshot_Error for a damaged snapshot.
std::unique_ptr<Game_Data> Game_From_State(std::span<const std::uint8_t> state, std::shared_ptr<Game_Random> demo,
                                           Frame_Hooks* hooks = nullptr);

class Driver : public Special_Action_Target {
  public:
    // Plays the scripted player's part once per frame in which the player reaches the map
    // (no menu open, focus held), where the loop handles input.
    using Script = std::function<void(Driver&)>;

    // What a frame loop needs to go on with the game where the driver left it: the random
    // source (with its recording read up to here), the data and the frame state.
    struct Handover {
        std::shared_ptr<Game_Random> demo;
        std::unique_ptr<Game_Data> game;
        Frame_State frame;
    };

    // Sets the game up as a new game does: the random source for the mode (reading the
    // recording's level in playback and play-through), the data, the warm-up. A recording
    // that is empty or ends during the set-up raises PlaybackEOF; a damaged one PlaybackError.
    // A tutorial game switches the tutorial on; the driver switches it off when it goes.
    explicit Driver(const Driver_Options& options, Frame_Hooks* hooks = nullptr);
    // Goes on with a game handed over (by Release, or a film's snapshot) in `mode`, the
    // frames already run counted from `frames_run`.
    Driver(Handover game, PlayMode mode, long frames_run, Frame_Hooks* hooks = nullptr);
    ~Driver() override;
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    // One frame: steps A to G in the loop's order, paused or not.
    void Frame();
    // Frames until the game has ended or `max_frames` have run; returns the frames run.
    long Run(long max_frames);
    // Frames until the game time reaches `day` (or the game ends).
    void Run_Until_Day(double day);

    // The scripted player. Ignored in playback and play-through, where input has no effect.
    void Set_Script(Script script) { script_ = std::move(script); }
    // A click on a map square in a mode, as the map view handles it.
    Click_Outcome Click(std::optional<MenuCommand> mode, GridPosition square);
    // A press on the control panel leaving `mode` chosen (acts on the selection).
    Click_Outcome Press(std::optional<MenuCommand> mode);
    // A test key's special action ("ADVANCE", "SCREENSHOT"), recorded when recording.
    void Special_Key(std::string_view name);

    // Performs a special action (from a test key or a recording).
    void Special_Action(std::string_view name) override;
    // Finishes a recording being written (it is finished anyway when the driver goes).
    void Finish_Recording();

    // Hands the game over; the driver is spent and may only be destroyed afterwards. The
    // tutorial stays as it is (a tutorial game's lessons go on with the handed-over game).
    Handover Release();

    Game_Data& Game() { return *g_; }
    const Game_Data& Game() const { return *g_; }
    Game_Random& Demo() { return *demo_; }
    // The recording source, or none in an unrecorded game.
    Play_and_Record* Recorder() { return recorder_; }
    Player_Actions& Actions() { return *actions_; }
    Frame_State& Frame_Data() { return frame_; }
    MenuCommand Level() const { return level_; }
    long Frames_Run() const { return frames_run_; }
    // Whether the game is running (not yet won, lost or stopped by the tutorial).
    bool Running() const { return g_->game_running; }

    // The loop's pause conditions: an open menu, no keyboard focus, or any other reason (the
    // pause key). The scripted player still acts while only the pause key holds the game,
    // as a player may build while paused.
    bool menu_open = false;
    bool has_input_focus = true;
    Pause_Reasons pauses;

  private:
    PlayMode mode_;
    MenuCommand level_;
    std::shared_ptr<Game_Random> demo_;
    Play_and_Record* recorder_ = nullptr;
    std::unique_ptr<Game_Data> g_;
    std::unique_ptr<Player_Actions> actions_;
    Frame_State frame_;
    Script script_;
    long frames_run_ = 0;
    bool released_ = false;
};

}  // namespace tolvane
