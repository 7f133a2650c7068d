// Replays arbitrary recorded player actions on a real game between runs of frames: an action
// that does not fit the map may only end in a playback error, never in a crash.
//
// The input is read as a sequence of steps. Each step: one byte of frames to run first (its
// low 5 bits), one byte choosing the action's name, one byte for the payload's length (its low
// 3 bits), then the payload. Every 32nd name is the season-advance test key instead.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "game/driver.h"
#include "random/game_random.h"

namespace {

using namespace tolvane;

const char* const NAMES[] = {"Destroy", "Upgrade", "Build_Node", "Add_Pipe", "Select", "Unselect", "Nonsense"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Driver_Options options;
    options.level = (size > 0 && data[0] % 2) ? MenuCommand::EXPERT : MenuCommand::BEGINNER;
    options.seed = 3;
    Driver driver(options);
    std::size_t at = 0;
    int steps = 0;
    while (at + 3 <= size && steps++ < 200 && driver.Running()) {
        const int frames = data[at] & 31;
        const std::uint8_t choice = data[at + 1];
        const std::size_t length = data[at + 2] & 7;
        at += 3;
        std::vector<std::uint8_t> payload(data + at, data + std::min(size, at + length));
        at += payload.size();
        for (int i = 0; i < frames && driver.Running(); ++i) driver.Frame();
        if (choice % 32 == 31) {
            driver.Special_Action("ADVANCE");
            continue;
        }
        try {
            driver.Actions().Playback_Action(NAMES[choice % 7], payload);
        } catch (const PlaybackError&) {
            // The clean refusal of an action that does not fit.
        }
    }
    return 0;
}
