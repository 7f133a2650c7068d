// The headless frame loop: the same steps in the same order as the play screen's loop.
#include "game/driver.h"

#include <cstdint>
#include <stdexcept>
#include <utility>

#include "base/feedback.h"
#include "tutorial/tutor.h"

namespace tolvane {

Driver::Driver(const Driver_Options& options, Frame_Hooks* hooks)
    : mode_(options.mode), level_(options.level) {
    frame_.hooks = hooks;
    if (mode_ == PlayMode::OFF) {
        demo_ = std::make_shared<Game_Random>(options.seed);
    } else {
        auto recorder = std::make_shared<Play_and_Record>();
        if (mode_ == PlayMode::PLAYBACK || mode_ == PlayMode::PLAYTHRU) {
            level_ = recorder->begin_read(options.playback_file);
        }
        if (mode_ == PlayMode::RECORD || mode_ == PlayMode::PLAYTHRU) {
            std::optional<std::uint32_t> seed;
            if (options.seed) {
                // A recording's SEED packet holds 32 bits.
                if (*options.seed > UINT32_MAX) {
                    throw std::invalid_argument("a recorded game's seed must fit in 32 bits");
                }
                seed = static_cast<std::uint32_t>(*options.seed);
            }
            recorder->begin_write(options.record_file, level_, seed);
        }
        recorder_ = recorder.get();
        demo_ = std::move(recorder);
    }
    const bool fixed_backdrop = mode_ != PlayMode::OFF || options.test_mode;
    g_ = New_Game(demo_, level_, fixed_backdrop, hooks);
    actions_ = std::make_unique<Player_Actions>(*g_->net, *demo_);
    // As the play screen's loop does when it starts and when it ends.
    if (level_ == MenuCommand::TUTORIAL) tutor::On();
}

Driver::~Driver() {
    if (!released_) tutor::Off();
}

void Driver::Frame() {
    const bool menu_is_open = menu_open || !g_->game_running;
    const bool paused = menu_is_open || !has_input_focus || pauses.Any();

    g_->Advance_Clock(frame_, paused, *demo_);
    g_->Check_Pressure(frame_, paused);
    if (menu_is_open) frame_.alarm.Set(0.0);
    g_->Season_Frame(paused);
    g_->Run_Timers(frame_, paused);
    actions_->Follow_Tutorial();
    g_->Check_End(frame_, paused, *demo_);
    g_->Sample_History(frame_, paused);
    // The player's part comes last, recorded or replayed: whatever a player does in this
    // frame or in the paused frames after it, a playback replays at this point.
    g_->Replay_Actions(paused, *demo_, *actions_, *this);
    const bool takes_input = mode_ != PlayMode::PLAYBACK && mode_ != PlayMode::PLAYTHRU;
    if (!menu_is_open && has_input_focus && takes_input && script_) script_(*this);
    ++frames_run_;
}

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
    actions_.reset();
    return {std::move(demo_), std::move(g_), frame_};
}

void Driver::Finish_Recording() {
    if (recorder_) recorder_->Close_Streams();
}

}  // namespace tolvane
