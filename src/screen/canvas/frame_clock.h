// The frame clock: paces the game loop to a number of frames per second.
#pragma once

#include <chrono>
#include <cstdint>

namespace tolvane {

class Frame_Clock {
  public:
    Frame_Clock();
    // Waits until 1 / max_fps seconds have passed since the previous tick; 0 waits not at all.
    // A frame that ran late does not make the next ones run fast to catch up.
    void Tick(int max_fps);
    // Frames ticked so far.
    std::uint64_t Frames() const { return frames_; }

  private:
    std::chrono::steady_clock::time_point last_;  // the previous tick
    std::uint64_t frames_ = 0;
};

}  // namespace tolvane
