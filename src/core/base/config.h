// The settings that outlive a run (sound mute, drawable size), their file, and the home directory.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/game_types.h"
#include "base/primitives.h"

namespace tolvane {

// The largest window side the media library can open; a stored size above it is refused.
inline constexpr int MAXIMUM_WINDOW_SIZE = 16384;

// The settings record. A fresh record is muted and 1024 x 768.
struct Config {
    VersionType version = VERSION;  // the version that made the record; kept when saved again
    bool mute = true;               // sound effects and loops are silent
    int test = 0;                   // stored in the file; nothing reads it
    int width = MINIMUM_WIDTH;      // drawable width in pixels
    int height = MINIMUM_HEIGHT;    // drawable height in pixels
    bool fullscreen = false;        // the window fills the desktop (F11, Alt+Enter)

    void Reset() { *this = Config{}; }
    bool operator==(const Config&) const = default;
};

// The program's one settings record: a fresh Config until config::Initialise reads the file.
extern Config cfg;

namespace config {

// The settings file's path, set by Initialise: ".tolvane.cfg" in the home directory, or
// "config.dat" in the working directory when there is no home directory.
extern std::string FILENAME;

// HOME if it is set (even when empty), else APPDATA if it is set, else none.
std::optional<std::string> Get_Home();

// Sets FILENAME; with `delete_file` writes the current cfg over the file, otherwise loads
// the file into cfg when it is accepted. A missing or unreadable file keeps the defaults
// silently; one in the place of the file that is not a regular file (a FIFO, a directory)
// or is too large is never waited on and keeps them with a note on standard error.
void Initialise(bool delete_file);

// Writes cfg to FILENAME, replacing the file only once the new one is complete on disk
// (Replace_File: through a link, keeping the file's permissions; a new file takes the mode
// the umask allows). Failures are silent.
void Save();

// The longest diagnostic text Get_System_Info gives; a saved game holding a longer one is
// refused.
inline constexpr std::size_t MAX_SYSTEM_INFO_BYTES = 16384;

// A one-line diagnostic text: local time, platform, runtime, media library, search path,
// installation directory and executable path, cut to MAX_SYSTEM_INFO_BYTES (a huge search
// path is the only thing that can make it longer).
std::string Get_System_Info();

// The media library's version as shown by Get_System_Info; handed in by the screen layer at
// start-up, since the core does not link it.
void Set_Media_Library_Version(std::string version);

// The settings file's text form. Decode gives none for anything that is not a complete
// settings record in this form; acceptance by version and size is Accept's business. The
// fullscreen line came later: a file without it is a window, and a damaged value in it
// (anything but 0 or 1) is a window too, the rest of the record still read.
std::string Encode_Settings(const Config& record);
std::optional<Config> Decode_Settings(std::string_view text);
// Whether a record read from the file may replace the defaults: same major and minor
// version as this program, and a size from the minimum up to MAXIMUM_WINDOW_SIZE.
bool Accept(const Config& record);

// The local time as "Tue Dec 15 04:29:09 2026" (24 characters).
std::string Timestamp();

}  // namespace config
}  // namespace tolvane
