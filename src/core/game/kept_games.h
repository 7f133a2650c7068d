// Every game kept: the folder of kept recordings, starting and finishing one, the list of
// past games with its index, and the limits on how many are kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/game_types.h"
#include "game/game_data.h"
#include "random/game_random.h"

namespace tolvane {

// The history keeps the newest games up to both limits, deleting the oldest first.
inline constexpr std::size_t KEPT_MAX_GAMES = 200;
inline constexpr std::uint64_t KEPT_MAX_BYTES = 500ull * 1000 * 1000;

// Kept recordings end in this; other files in the folder are not listed.
inline constexpr std::string_view KEPT_EXTENSION = ".rec";
// The list's index inside the folder, rebuilt from the recordings when missing or damaged.
inline constexpr std::string_view KEPT_INDEX_NAME = "index.txt";

// The folder: $XDG_DATA_HOME/tolvane/games, or ~/.local/share/tolvane/games when the
// variable is unset or empty (relative values are ignored, as the XDG rules say); without a
// home directory "tolvane-games" in the working directory. Not created here.
std::string Kept_Games_Folder();

enum class Kept_Outcome : std::uint8_t { UNFINISHED, WON, LOST, DAMAGED };

// One past game, as the list shows it.
struct Kept_Game {
    // The recording's path.
    std::string file;
    // When the game began, in seconds since 1970 (UTC); 0 when unknown (a damaged file).
    std::int64_t started = 0;
    MenuCommand level = MenuCommand::INTERMEDIATE;
    // The game's day when the recording ended: from its END packet, else (a game cut short
    // by a crash) from its last time stamp.
    double days = 0.0;
    Kept_Outcome outcome = Kept_Outcome::UNFINISHED;
    // Where the game came from: empty for a new game, else for example "Restored game" or
    // "Taken over from <date> at day 42".
    std::string origin;
    // The map's seed, when the game can be started again on the same map.
    std::optional<std::uint32_t> map_seed;
    // The file's size in bytes.
    std::uint64_t bytes = 0;
    // For a damaged file: what is wrong with it.
    std::string error;
};

// The kept games, newest first (by start, then by file name). The index makes this quick;
// it is rebuilt from the recordings when missing, damaged or out of date for a file. A
// damaged or foreign ".rec" file is listed as DAMAGED; nothing here throws (a missing or
// unreadable folder gives an empty list).
std::vector<Kept_Game> List_Kept_Games(const std::string& folder = Kept_Games_Folder());

// Reads one recording's header and end as the list does (the slow way, without the index).
Kept_Game Read_Kept_Game(const std::string& file);

// Deletes one kept game and its index entry; none on success, else the error text.
std::optional<std::string> Delete_Kept_Game(const std::string& file);

// Deletes the oldest games until at most `max_games` and `max_bytes` are kept, never
// `playing` (the game being recorded, which counts towards the limits at its size on disk
// now, and is not read: it is still being written). Returns the files deleted. Failures are
// skipped silently.
std::vector<std::string> Prune_Kept_Games(const std::string& folder, const std::string& playing = "",
                                          std::size_t max_games = KEPT_MAX_GAMES,
                                          std::uint64_t max_bytes = KEPT_MAX_BYTES);

// Keeps the history within its limits while a game is being written and its file grows:
// every so many calls it looks at the file's size, and when it has grown by `step` bytes
// since the last prune, prunes `folder` again, counting the game being written (which is
// never deleted) at its size on disk. A file outside `folder` (a test's recording) is
// watched not at all.
class Kept_Growth_Watch {
  public:
    explicit Kept_Growth_Watch(std::string playing, const std::string& folder = Kept_Games_Folder(),
                               std::uint64_t step = 1u << 20, std::size_t max_games = KEPT_MAX_GAMES,
                               std::uint64_t max_bytes = KEPT_MAX_BYTES);
    // Called once a frame; returns the files deleted, if it pruned.
    std::vector<std::string> Check();
    const std::string& File() const { return playing_; }

  private:
    std::string playing_;
    std::string folder_;
    std::uint64_t step_;
    std::size_t max_games_;
    std::uint64_t max_bytes_;
    std::uint64_t pruned_at_ = 0;
    unsigned calls_ = 0;
};

// A kept recording being written. The source goes on recording through saves; a write that
// fails (a full disk) ends the recording and leaves a failure text to post once.
struct Kept_Recording {
    // The recording source, writing; none when the recording could not be started.
    std::shared_ptr<Play_and_Record> demo;
    std::string file;
    // Why the game is not being kept; the caller posts it once and plays on unrecorded.
    std::optional<std::string> error;
};

// The text posted when a game cannot be kept, followed by the reason.
inline constexpr std::string_view KEPT_FAILURE = "This game is not being kept: ";

// Starts a kept recording of a new game at `level` in `folder` (created with its parents):
// GAME and SEED as any recording, then its KEPT header. The map's seed is `seed`, or an
// unpredictable one. Prunes the folder first. The caller then builds the game on `demo`
// (New_Game), exactly as for `--record`.
Kept_Recording Begin_Kept_Game(MenuCommand level, std::optional<std::uint32_t> seed = std::nullopt,
                               const std::string& folder = Kept_Games_Folder());

// Starts a kept recording of a game that begins from the state of `g` (a restored,
// continued or taken-over game): the recording holds g's snapshot and the origin note, and
// g's network draws from the new source from here on (the caller makes it its `demo` too).
// On failure `g` is unchanged.
Kept_Recording Begin_Kept_From_State(Game_Data& g, std::string_view origin,
                                     const std::string& folder = Kept_Games_Folder());

// Ends a kept recording: finishes it with its END record (a game won or lost has finished it
// already, with its outcome) and enters the game in the index. Safe to call
// twice and on a source whose recording failed.
void Finish_Kept_Game(Play_and_Record& demo, const Game_Data& g);

// Whether `demo` is writing a kept recording (one that goes on through saves).
bool Is_Kept(const Game_Random& demo);

// The origin note of a game taken over from `from` at `day`.
std::string Taken_Over_Origin(const Kept_Game& from, double day);

}  // namespace tolvane
