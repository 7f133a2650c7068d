// One run of the program: banner, options, settings, sound, data files, window, then the
// main menu or one recorded or played-back game.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/config.h"
#include "canvas/events.h"

namespace tolvane {

// Runs the program with the data files in `data_dir`, the command-line arguments `args`
// (without the program's name) and the event source `event`; returns the return code:
// 0 for a normal end of the main menu, a playback that reached the end of its recording, a
// watched recording that was not damaged, or --help and --version (which print their text
// after the banner and open nothing); 1 for any other end of a one-game run.
// Watching writes no settings. Errors escape to the caller.
int Main(const std::filesystem::path& data_dir, const std::vector<std::string>& args, Events& event);

// The failure of the last Main that the window already showed the player (a damaged
// recording being watched): such a run ends with its return code but leaves no crash log
// entry. None otherwise.
const std::optional<std::string>& Shown_Failure();

// What Main was doing when it was last asked: names the operation in the crash log when an
// error escapes.
std::string_view Current_Step();

// Opens the window with `open` at the size in `settings`; when the window system refuses
// that size, prints why and tries the default 1024 x 768 once, which then becomes the size
// in `settings`. A refusal at the default size (or of the second try) escapes as WindowError.
void Open_Window_With_Fallback(const std::function<void(int width, int height)>& open, Config& settings);

// Whether the media library chose a video driver that shows nothing ("offscreen" or "dummy")
// without the user naming it in SDL_VIDEODRIVER (`named`, none when unset).
bool Invisible_Driver_Chosen(const char* driver, const char* named);

// The banner printed at the start of every run.
std::string Banner();

}  // namespace tolvane
