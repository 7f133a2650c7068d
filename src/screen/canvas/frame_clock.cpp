// The frame clock on the media library's high-resolution counter.
#include "canvas/frame_clock.h"

#include <SDL.h>

namespace tolvane {

Frame_Clock::Frame_Clock() : last_(SDL_GetPerformanceCounter()) {}

void Frame_Clock::Tick(int max_fps) {
    ++frames_;
    const std::uint64_t frequency = SDL_GetPerformanceFrequency();
    if (max_fps > 0) {
        const std::uint64_t period = frequency / static_cast<std::uint64_t>(max_fps);
        for (;;) {
            const std::uint64_t now = SDL_GetPerformanceCounter();
            const std::uint64_t elapsed = now - last_;
            if (elapsed >= period) break;
            const std::uint64_t ms = (period - elapsed) * 1000 / frequency;
            SDL_Delay(ms > 1 ? static_cast<Uint32>(ms - 1) : 0);
            if (ms <= 1) {
                // Under a millisecond left: yield instead of spinning hard.
                SDL_Delay(0);
            }
        }
    }
    last_ = SDL_GetPerformanceCounter();
}

}  // namespace tolvane
