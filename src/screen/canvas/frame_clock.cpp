// The frame clock on the system's monotonic clock.
#include "canvas/frame_clock.h"

#include <thread>

namespace tolvane {

Frame_Clock::Frame_Clock() : last_(std::chrono::steady_clock::now()) {}

void Frame_Clock::Tick(int max_fps) {
    ++frames_;
    if (max_fps > 0) {
        // One sleep to the end of the frame: the system wakes a sleeper within a fraction of a
        // millisecond, so nothing is gained by spinning out the last of it, and an idle game
        // would pay for the spin on every frame.
        std::this_thread::sleep_until(last_ + std::chrono::nanoseconds(1'000'000'000 / max_fps));
    }
    last_ = std::chrono::steady_clock::now();
}

}  // namespace tolvane
