// Seeking by headless replay. A snapshot of the game alone cannot stand in for it: the
// recording's read position and the source's peeked packet are not part of a saved game,
// and a replay of a whole 600-day game takes well under a second.
#include "game/seek.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "base/feedback.h"

namespace tolvane {


Muted_Feedback::Muted_Feedback()
    : sound_(Set_Sound_Sink(nullptr)), mail_(Set_Mail_Sink(nullptr)), persisting_(Set_Persisting_Sound_Backend(nullptr)) {}

Muted_Feedback::~Muted_Feedback() {
    Set_Sound_Sink(std::move(sound_));
    Set_Mail_Sink(std::move(mail_));
    Set_Persisting_Sound_Backend(persisting_);
}

Recording_Seek Seek_Recording(const std::string& file, long target_frame) {
    Muted_Feedback muted;
    Recording_Seek seek;
    Driver_Options options;
    options.mode = PlayMode::PLAYBACK;
    options.playback_file = file;
    seek.driver = std::make_unique<Driver>(options);
    Driver& driver = *seek.driver;
    while (seek.frame < target_frame && driver.Running()) {
        ++seek.frame;
        try {
            driver.Frame();
        } catch (const PlaybackEOF&) {
            // The window's loop meets the end at the same point of the same frame.
            seek.at_end = true;
            return seek;
        }
    }
    seek.at_end = !driver.Running();
    return seek;
}

long Recording_Frames(const std::string& file, bool* damaged) {
    if (damaged) *damaged = false;
    Muted_Feedback muted;
    Driver_Options options;
    options.mode = PlayMode::PLAYBACK;
    options.playback_file = file;
    Driver driver(options);
    long frame = 0;
    try {
        while (driver.Running()) {
            ++frame;
            driver.Frame();
        }
    } catch (const PlaybackEOF&) {
    } catch (const PlaybackError&) {
        if (!damaged) throw;
        *damaged = true;
    }
    return frame;
}

long Frame_After_Days(long frame, double days, long last_frame) {
    const long moved = frame + std::lround(days * FRAME_RATE);
    return std::clamp(moved, 0L, std::max(last_frame, 0L));
}

}  // namespace tolvane
