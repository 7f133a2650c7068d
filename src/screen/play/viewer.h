// The viewer of a watched recording: its pace, its strip, its keys and jumps, and what it does
// at the recording's end or where the recording is damaged. The play screen runs the frames
// and draws them; the viewer decides how fast they go and where they jump. A film of the
// recording, prepared a little each frame, keeps snapshots of the game so that a jump into a
// stretch already passed costs a snapshot and a few days' replay at most.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "canvas/events.h"
#include "game/driver.h"
#include "play/watch_strip.h"

namespace tolvane {

class Film;
class Game_Data;
class Menu;

// What the viewer needs of the play screen that shows the recording.
class Viewer_Host {
  public:
    virtual ~Viewer_Host() = default;
    // The game shown now.
    virtual const Game_Data& Viewed_Game() const = 0;
    // Goes on with the game a jump landed on (its source reading on from there); with
    // `at_end` the end menu opens.
    virtual void Adopt_Jump(Driver::Handover game, bool at_end) = 0;
    // Takes the input waiting while a long jump is prepared: true when it asks to close the
    // window (the host then leaves) or presses Escape; the jump is given up either way.
    virtual bool Close_Asked() = 0;
    // Opens the end menu over the last frame.
    virtual void Open_End_Menu() = 0;
    // Stops the pressure alarm: a jump or a stop leaves it behind.
    virtual void Silence_Alarm() = 0;
    // The menu the player sees now (the end menu at the end), or none.
    virtual Menu* Shown_Menu() = 0;
    // Asks to stop watching at the frame shown and play on from there, once this frame's
    // input is handled (and, where it would replace the unfinished game, once the player says
    // so); the viewer is gone after.
    virtual void Take_Over() = 0;
    // Opens the menu that leaves the recording (Escape while no menu shows).
    virtual void Open_Watch_Menu() = 0;
    // The side of the square map view the strip lies over.
    virtual int Map_Side() const = 0;
};

class Viewer {
  public:
    // Watches `file` from its first frame at once: its length is read from its end record
    // when it has one, else counted while it plays (as the film prepares), a slice a frame.
    Viewer(Viewer_Host& host, std::string file);
    ~Viewer();
    Viewer(const Viewer&) = delete;
    Viewer& operator=(const Viewer&) = delete;

    // The viewer's share of the input: its keys and the strip; the rest goes to the menu shown.
    void Handle_Event(const Event& e);

    // Whether the frames stand still for the player: paused, or stopped by damage.
    bool Stopped() const { return pace.paused || error.has_value(); }
    // Whether the frame numbered `tick` of the clock advances nothing (half speed).
    bool Holds(std::uint64_t tick) const { return pace.Holds(tick); }
    // The frames per second for the frame clock; 0 for no limit.
    int Frame_Rate() const { return pace.Frame_Rate(); }
    // A frame that advances the game has begun.
    void Count_Frame() { ++frame; }
    // Prepares the film for later jumps, for a moment; `idle` when no frame is being played
    // (paused, or a menu open), which leaves it the frame's time.
    void Prepare(bool idle = false);
    // Whether the film still has work to do: the host then keeps calling Prepare, paused too.
    bool Preparing() const;
    // Whether the recording's length is still being counted (it has no end record):
    // Last_Frame is then the furthest frame known so far.
    bool Counting() const { return counting; }

    // The recording ended inside a frame's steps: the end menu opens.
    void Reach_End();
    // The recorded game was won or lost (the host opened the end menu).
    void Game_Ended();
    // The recording is damaged here: the viewer stops and shows `text`.
    void Stop_On_Error(const std::string& text);
    // Jumps to `target_frame` (clamped to the recording), landing on exactly the state the
    // straight playback reaches there.
    void Seek(long target_frame);

    // What the strip shows now, or none while it is hidden.
    std::optional<Watch_View> Strip_View();
    Watch_Strip& Strip() { return strip; }

    long Frame() const { return frame; }
    long Last_Frame() const { return last_frame; }
    bool At_End() const { return at_end; }
    const std::optional<std::string>& Error() const { return error; }
    // The damage found in the recording, wherever the viewer went after finding it.
    const std::optional<std::string>& Damage() const { return damage; }

  private:
    void Do(Watch_Command command);
    // Prints where the viewer stands after the player moved it.
    void Report();
    void Keep_Strip_Up();
    // Takes what the film learnt of the length: the last frame once it has counted through.
    void Learn_Length();
    // Ends the count at the frame shown: the watched game ended there.
    void End_Count();

    Viewer_Host& host;
    std::string file;
    std::unique_ptr<Film> film;
    Watch_Pace pace;
    Watch_Strip strip;
    // Frames begun since the set-up, and the recording's last frame.
    long frame = 0;
    long last_frame = 0;
    bool counting = false;
    bool at_end = false;
    std::optional<std::string> error;
    std::optional<std::string> damage;
    // SDL ticks until which the strip stays up.
    std::uint32_t strip_until = 0;
    // The game frames played before the recording's first frame: a restored, continued or
    // taken-over game's recording begins on its own day.
    long frames_before = 0;
};

}  // namespace tolvane
