// The headless frame loop: the same steps in the same order as the play screen's loop.
#include "game/driver.h"

#include <cstdint>
#include <ctime>
#include <stdexcept>
#include <utility>

#include "base/difficulty.h"
#include "base/feedback.h"
#include "game/snapshot.h"
#include "game/tutorial_hooks.h"
#include "tutorial/tutor.h"

namespace tolvane {

// Runs a game frame by frame without a window. The game comes from New_Game, from a snapshot by
// way of Game_From_State, or from another driver's Handover. In each case the driver's demo_, the
// net and Player_Actions share one random source, which is a Play_and_Record in the recorded
// modes. Frame then advances the game, and Release passes game, source and frame state on. The
// difficulty and the tutor are set outside the driver, so drivers in one process share them.
std::unique_ptr<Game_Data> Game_From_State(std::span<const std::uint8_t> state, std::shared_ptr<Game_Random> demo,
                                           Frame_Hooks* hooks) {
    std::unique_ptr<Game_Data> g = Decode_Snapshot(state);
    g->net->demo = std::move(demo);
    DIFFICULTY.Set(g->challenge);
    if (hooks) {
        hooks->Initialise_Messages();
        hooks->Set_Day(g->game_time.Get_Day());
    }
    Tutorial().Off();
    return g;
}

// The level is settled in rising order of precedence: options.level, then the challenge inside a
// start state, then what begin_read returns. A recording's state likewise replaces
// options.start_state, even with an empty one, which leads to New_Game.
Driver::Driver(const Driver_Options& options, Frame_Hooks* hooks)
    : mode_(options.mode), level_(options.level) {
    frame_.hooks = hooks;
    std::vector<std::uint8_t> state = options.start_state;
    if (!state.empty()) level_ = Decode_Snapshot(state)->challenge;
    if (mode_ == PlayMode::OFF) {
        demo_ = std::make_shared<Game_Random>(options.seed);
    } else {
        auto recorder = std::make_shared<Play_and_Record>();
        Recording_Header read;
        if (mode_ == PlayMode::PLAYBACK || mode_ == PlayMode::PLAYTHRU) {
            level_ = recorder->begin_read(options.playback_file);
            read = recorder->Header();
            state = read.state;
        }
        if (mode_ == PlayMode::RECORD || mode_ == PlayMode::PLAYTHRU) {
            std::optional<std::uint32_t> seed;
            // 4294967295 still passes and 4294967296 throws; with PlayMode::OFF the seed goes to
            // Game_Random without this limit.
            if (options.seed) {
                // A recording's SEED packet holds 32 bits.
                if (*options.seed > UINT32_MAX) {
                    throw std::invalid_argument("a recorded game's seed must fit in 32 bits");
                }
                seed = static_cast<std::uint32_t>(*options.seed);
            }
            if (options.kept || read.kept) {
                // A play-through copies what the recording says of itself.
                Recording_Header header = read;
                // Level and seed are set for this run in either case; the start time, origin,
                // state and map seed are filled in only when the header read is not a kept one.
                header.challenge = level_;
                header.seed = seed.value_or(0);
                if (!read.kept) {
                    header.started = std::time(nullptr);
                    header.origin = options.origin;
                    header.state = state;
                    if (!state.empty()) header.map_seed = Decode_Snapshot(state)->map_seed;
                }
                recorder->begin_write_kept(options.record_file, header);
            } else {
                if (!state.empty()) throw std::invalid_argument("only a kept recording can start from a state");
                recorder->begin_write(options.record_file, level_, seed);
            }
        }
        // Taken before the move: demo_ becomes the owner, and recorder_ is a plain pointer to the
        // same object, kept for closing its streams.
        recorder_ = recorder.get();
        demo_ = std::move(recorder);
    }
    const bool fixed_backdrop = mode_ != PlayMode::OFF || options.test_mode;
    if (state.empty()) {
        g_ = New_Game(demo_, level_, fixed_backdrop, hooks);
    } else {
        g_ = Game_From_State(state, demo_, hooks);
    }
    actions_ = std::make_unique<Player_Actions>(*g_->net, *demo_);
    // As the play screen's loop does when it starts and when it ends.
    if (level_ == MenuCommand::TUTORIAL) tutor::On();
}

// Continues a game already under way, so nothing is decoded, seeded or switched on here. The cast
// leaves recorder_ null when the source is not a Play_and_Record, and Finish_Recording then does
// nothing.
Driver::Driver(Handover game, PlayMode mode, long frames_run, Frame_Hooks* hooks)
    : mode_(mode),
      level_(game.game->challenge),
      demo_(std::move(game.demo)),
      recorder_(dynamic_cast<Play_and_Record*>(demo_.get())),
      g_(std::move(game.game)),
      frame_(game.frame),
      frames_run_(frames_run) {
    frame_.hooks = hooks;
    g_->net->demo = demo_;
    // Player_Actions is built on references to the net and the source, so it is made anew here and
    // not carried in the Handover.
    actions_ = std::make_unique<Player_Actions>(*g_->net, *demo_);
}

Driver::~Driver() {
    // After Release the game lives on elsewhere, so the tutor must stay as it is.
    if (!released_) tutor::Off();
}

void Driver::Frame() {
    // A finished game counts as an open menu, so it is paused, its alarm is silenced and the
    // script no longer runs.
    const bool menu_is_open = menu_open || !g_->game_running;
    const bool paused = menu_is_open || !has_input_focus || pauses.Any();

    g_->Advance_Clock(frame_, paused, *demo_);
    g_->Check_Pressure(frame_, paused);
    if (menu_is_open) frame_.alarm.Set(0.0);
    g_->Season_Frame(paused);
    g_->Run_Timers(frame_);
    actions_->Follow_Tutorial();
    g_->Check_End(frame_, paused, *demo_, *actions_, *this);
    const bool takes_input = mode_ != PlayMode::PLAYBACK && mode_ != PlayMode::PLAYTHRU;
    // The script is not held back by pauses: with the menu closed and the focus present it runs
    // even while pauses.Any() is true.
    if (!menu_is_open && has_input_focus && takes_input && script_) script_(*this);
    g_->Sample_History(frame_, paused);
    ++frames_run_;
}

// Returns the frames of this call alone, fewer than max_frames if the game ends first; frames_run_
// keeps the running total.
long Driver::Run(long max_frames) {
    long run = 0;
    while (run < max_frames && g_->game_running) {
        Frame();
        ++run;
    }
    return run;
}

void Driver::Run_Until_Day(double day) {
    while (g_->game_running && g_->game_time.time() < day) Frame();
}

Click_Outcome Driver::Click(std::optional<MenuCommand> mode, GridPosition square) {
    return actions_->Map_Click(mode, square);
}

Click_Outcome Driver::Press(std::optional<MenuCommand> mode) { return actions_->Panel_Press(mode); }

// The name goes to the source together with this driver, not straight to Special_Action.
void Driver::Special_Key(std::string_view name) { demo_->Special_Action(name, *this); }

void Driver::Special_Action(std::string_view name) {
    if (name == "ADVANCE") {
        g_->Advance_Season_Cheat();
    } else if (name == "WIN") {
        g_->Win_Cheat();
    } else if (name == "LOSE") {
        g_->Lose_Cheat();
    } else if (name == "SCREENSHOT") {
        // Headless: there is no window to capture.
        New_Mail("SCREENSHOT CHEAT");
    } else {
        throw PlaybackError("Unknown special action: " + std::string(name));
    }
}

Driver::Handover Driver::Release() {
    released_ = true;
    // Dropped first, since it refers to the net and the source that are about to be moved out.
    // Afterwards g_ and demo_ are null, so Frame, Run and Click must not be called again.
    actions_.reset();
    return {std::move(demo_), std::move(g_), frame_};
}

void Driver::Finish_Recording() {
    if (recorder_) recorder_->Close_Streams();
}

}  // namespace tolvane
