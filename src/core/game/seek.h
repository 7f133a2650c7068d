// Seeking in a recording: a headless replay from its start to any frame, which lands on
// exactly the state a straight playback reaches there, the recording's read position included.
#pragma once

#include <memory>
#include <string>

#include "base/feedback.h"
#include "game/driver.h"

namespace tolvane {

// Silences the sound effects, messages and looping sounds for the life of the object and puts
// the old sinks back: frames replayed to reach another belong to nobody watching.
class Muted_Feedback {
  public:
    Muted_Feedback();
    ~Muted_Feedback();
    Muted_Feedback(const Muted_Feedback&) = delete;
    Muted_Feedback& operator=(const Muted_Feedback&) = delete;

  private:
    Sound_Sink sound_;
    Mail_Sink mail_;
    Persisting_Sound_Backend* persisting_;
};

// Where a seek landed.
struct Recording_Seek {
    // The game at `frame`, its random source reading on from there.
    std::unique_ptr<Driver> driver;
    // Frames begun since the game was set up: the target, or less when the recording ended
    // (the frame that met its end counts, cut short where the end was met) or the game was
    // won or lost first.
    long frame = 0;
    // The recording has no more to play: it ended, or its game was won or lost.
    bool at_end = false;
};

// Replays `file` headless from its start until `target_frame` frames have begun, the game
// has been won or lost, or the recording ends, whichever comes first. Sound effects,
// messages and looping sounds are muted meanwhile: they belong to frames nobody watches.
// A damaged recording raises PlaybackError; one that ends during the set-up PlaybackEOF.
Recording_Seek Seek_Recording(const std::string& file, long target_frame);

// How far a recording plays: the frame a seek to its very end lands on. A damaged recording
// plays up to the frame in which its damage shows; `damaged` (when given) tells whether it is.
long Recording_Frames(const std::string& file, bool* damaged = nullptr);

// A recording watched as a film: how many frames a jump of `days` moves, clamped to the
// recording's frames 0 to `last_frame`.
long Frame_After_Days(long frame, double days, long last_frame);

}  // namespace tolvane
