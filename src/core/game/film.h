// A recording watched as a film: its first frame at once, the game played on frame by frame,
// jumps anywhere, prepared a little at a time (the caller stays free to answer its window),
// and snapshots of the game kept at intervals so that a jump into a stretch already passed
// costs a snapshot's restore and a few days' replay at most.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/driver.h"
#include "game/kept_games.h"

namespace tolvane {

// The snapshots a film keeps take at most this much memory: when they would take more,
// every other one is dropped and the interval doubles.
inline constexpr std::size_t FILM_SNAPSHOT_BUDGET = 64u << 20;
// The first interval between snapshots, in frames (5 game days).
inline constexpr long FILM_SNAPSHOT_FRAMES = 5 * FRAME_RATE;

class Film {
  public:
    // Opens `file` and sets the game up at frame 0 (the header and the set-up only, whatever
    // the recording's length); reads its END packet when it can find it cheaply. A damaged
    // recording raises PlaybackError; one that ends during the set-up PlaybackEOF. The shown
    // game reaches the screen through `hooks` (messages, animation), as a Driver's does.
    explicit Film(std::string file, Frame_Hooks* hooks = nullptr);
    ~Film();
    Film(const Film&) = delete;
    Film& operator=(const Film&) = delete;

    // The game at the frame shown.
    Driver& Shown() { return *shown_; }
    const Driver& Shown() const { return *shown_; }
    // Frames begun since the set-up, as Seek_Recording counts them.
    long Frame() const { return frame_; }
    // The recording has no more to play at the frame shown: it ended, or its game was won or lost.
    bool At_End() const { return at_end_; }
    // The playback error that stopped the film at the frame shown, or none.
    const std::optional<std::string>& Error() const { return error_; }

    // The last frame: from the END packet, or once preparing has played through; none
    // until then.
    std::optional<long> Last_Frame() const { return last_frame_; }
    // Whether preparing has played through the whole recording.
    bool Prepared() const { return prepared_; }
    // The furthest frame the recording is known to reach: the last frame once known, else
    // the frame preparing has played to.
    long Known_Frames() const;
    // The damage preparing met where the recording stops playing, or none (also while
    // preparing has not played that far).
    const std::optional<std::string>& Damage() const { return damage_; }

    // Plays the shown game on by one frame (nothing at the end); a playback error stops it
    // there (Error). Frames passed this way lay snapshots too.
    void Step();

    // Asks for a jump to `target` (clamped to 0 and to the last frame once known). Work
    // carries it out; until then the shown frame stays as it was.
    void Seek(long target);
    bool Seeking() const { return seek_target_.has_value(); }
    // Gives up a jump asked for: the shown frame stays; what was played ahead stays learnt.
    void Cancel_Seek() { seek_target_.reset(); }

    // Does pending work for about `budget` at most: first a jump that was asked for, then
    // preparing (playing ahead from the furthest snapshot to lay more and to learn the
    // length). Returns true while a jump is still pending. A jump into a stretch already
    // passed ends within one call.
    bool Work(std::chrono::steady_clock::duration budget);

    // Stops watching at the frame shown and hands the game over to be played on, as a new
    // kept recording in `folder` that starts from exactly this state and notes its origin.
    // The film is spent afterwards. On a failure to keep it, the game is handed over all the
    // same, unrecorded, with the error text to post.
    struct Take_Over_Result {
        Driver::Handover game;
        Kept_Recording kept;
    };
    Take_Over_Result Take_Over(const std::string& folder = Kept_Games_Folder());

    // The header of the recording (origin note, map seed) and its END, when found.
    const Recording_Header& Header() const;
    const std::optional<Recording_End>& End() const { return end_; }
    // Memory the snapshots take now, and how many there are.
    std::size_t Snapshot_Bytes() const;
    std::size_t Snapshot_Count() const;

    struct Snapshot;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string file_;
    std::unique_ptr<Driver> shown_;
    long frame_ = 0;
    bool at_end_ = false;
    std::optional<std::string> error_;
    std::optional<long> last_frame_;
    std::optional<std::string> damage_;
    bool prepared_ = false;
    std::optional<long> seek_target_;
    std::optional<Recording_End> end_;
};

// The END packet of a recording, found without replaying it: read from the recording's
// last bzip2 stream when its streams were cut at packet boundaries (kept recordings), else
// by decompressing the whole file unless `quick`. None when it has none (an older recording,
// or one cut short by a crash) or cannot be read.
std::optional<Recording_End> Read_Recording_End(const std::string& file, bool quick = false);

}  // namespace tolvane
