// The program's only door to the window system: the window, its input events, letterboxing
// to 4:3, the web browser and the update check.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/game_types.h"
#include "base/primitives.h"
#include "canvas/surface.h"

namespace tolvane {

// The kinds of input event the program handles; everything else arrives as OTHER.
enum class Event_Kind : int {
    EMPTY,              // the queue is empty (only from poll)
    QUIT,               // the user closes the window
    WINDOW_RESIZED,     // the window's size changed: call resurface again
    ACTIVITY,           // a window state changed: see gain and state
    MOUSE_MOTION,       // pos
    MOUSE_BUTTON_DOWN,  // pos, button (wheel steps are buttons 4 up and 5 down)
    MOUSE_BUTTON_UP,    // pos, button
    KEY_DOWN,           // key (held keys repeating do not arrive again)
    KEY_UP,             // key released
    OTHER,              // anything else; sdl_type tells which, the loops ignore it
};

// One input event. Fields that do not belong to the kind are zero.
struct Event {
    Event_Kind type = Event_Kind::EMPTY;
    SurfacePosition pos;         // pointer position in the drawable area (window minus margins)
    int key = 0;                 // SDL key code of a key press
    bool shift = false;          // a key press: Shift was held with it
    int button = 0;              // 1 is the left button; 0 for motion
    int gain = 0;                // activity: non-zero when the state is gained, 0 when lost
    int state = 0;               // activity: which state changed (APPINPUTFOCUS for keyboard focus)
    std::uint32_t sdl_type = 0;  // the media library's own event type
};

// The drawable area's placement in a window of a given size, as resurface works it out.
struct Letterbox_State {
    SurfacePosition old_size;  // last size seen, after raising to the minimum
    int left_margin = 0;
    int top_margin = 0;
};

struct Letterbox_Result {
    RectType drawable;     // in window coordinates
    bool repaint = false;  // the size changed: the whole window must be filled black
};

// The minimum window size applied to a size (each side raised to at least its minimum).
SurfacePosition Raise_To_Minimum(SurfacePosition size);

// The arithmetic of resurface for a window of `size` (already raised to the minimum):
// updates the state and gives the drawable area. Pure, so it can be checked without a window.
Letterbox_Result Letterbox(SurfacePosition size, Letterbox_State& state);

// A window size that fits the display: a stored size larger than the display's usable area
// shrinks to it, keeping 4:3 where it can, but never below the minimum window size. A
// display of no size (none found) leaves the size as it is.
SurfacePosition Fit_To_Display(SurfacePosition size, SurfacePosition display);

// Whether a key press switches between the window and fullscreen: F11, or Enter with Alt.
bool Is_Fullscreen_Key(int key, int modifiers);

// Asks every event source to report the window closing, as a desktop's logout does with a
// signal. Safe to call from a signal handler: it only sets a flag, which poll and wait turn
// into a QUIT event.
void Request_Quit() noexcept;

// Raised by check_update for every failure: no connection, an error reply, a reply that is
// not ASCII, a time-out.
class UpdateCheckError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Raised when the window cannot be opened.
class WindowError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct Window_Deleter {
    void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
};
using WindowPtr = std::unique_ptr<SDL_Window, Window_Deleter>;

class Events {
  public:
    Events() = default;

    // Opens the (hidden) window; Show_Window makes it visible. The media library's video
    // part must be initialised. Throws WindowError.
    void Open_Window(int width, int height, bool resizable);
    // Fills the window black, shows it and sets its caption.
    void Show_Window(const std::string& caption);
    void Set_Icon(const SurfaceType& icon);
    SDL_Window* window() const { return window_.get(); }
    // Switches between the window and fullscreen at the desktop's own resolution (no change of
    // video mode). When the window system refuses, the window stays as it was, the reason
    // is printed and kept for Take_Notices, and false is returned. In test mode the variable
    // TOLVANE_TEST_REFUSE_FULLSCREEN makes every switch into fullscreen refused.
    bool Set_Fullscreen(bool on);
    bool Is_Fullscreen() const { return fullscreen_; }
    // What the window system refused since the last call (the reasons of a refused
    // fullscreen), for the screen now shown to show; taking them empties the list.
    std::vector<std::string> Take_Notices();
    bool Has_Notices() const { return !notices_.empty(); }
    // Whether a close asked for by a signal (a logout) was taken from the queue: every screen
    // then leaves as the window's close leaves a game, whatever it was waiting for.
    bool Close_Signalled() const { return close_signalled_; }
    // Once the window is shown: a window that with its frame (the window manager's title bar
    // and borders) does not fit the display's usable area shrinks, keeping 4:3, and moves to
    // lie inside it.
    void Fit_Frame_To_Display();
    // Closes the window (also done when the Events object goes).
    void Close_Window() {
        window_.reset();
        fullscreen_ = false;
    }

    // The next queued event without waiting; EMPTY when there is none. Both poll and wait
    // also start the sounds queued behind finished ones, and both handle the fullscreen keys
    // themselves (switching, and remembering the choice in the settings), on every screen.
    Event poll();
    // Waits until an event is there and takes it.
    Event wait();

    // Checks the window's size (enforcing the minimum), letterboxes it to 4:3, tells the
    // screen-height listeners and the settings the drawable size, and returns the drawable
    // area. Valid until the window's size changes.
    SurfaceType resurface();
    // Copies the window surface to the screen; call after drawing a frame.
    void Update_Window();
    // Copies only these areas of the drawable area (as resurface gave it) to the screen.
    void Update_Window(const std::vector<RectType>& areas);

    // Opens `url` in the desktop's browser and minimises the window. When the opener cannot
    // be started, the window stays as it is and the reason is returned; none on success.
    std::optional<std::string> webbrowser_open(const std::string& url);
    // The first line of the reply to a GET of `url` (with its line end, if any), at most
    // 4 KiB, within 10 seconds. Throws UpdateCheckError.
    std::string check_update(const std::string& url);

    bool is_testing = false;
    SurfacePosition old_size() const { return letterbox_.old_size; }
    int left_margin() const { return letterbox_.left_margin; }
    int top_margin() const { return letterbox_.top_margin; }

    // Turns a media-library event into an Event, with pointer positions made relative to
    // the drawable area.
    Event Translate(const SDL_Event& e) const;

  private:
    // The event for an event taken from the queue: the fullscreen keys are handled here.
    Event Take(const SDL_Event& e);
    // Puts the window back where and as large as it was before fullscreen, with its border.
    void Restore_Windowed();
    // Waits (briefly, taking the window system's events in) until the window's frame measures
    // `expected`; the frame's size, as known then, or none where the system tells none.
    std::optional<SDL_Rect> Await_Frame(std::optional<SDL_Rect> expected, int limit_ms);
    // Prints and posts why the switch failed; false.
    bool Fullscreen_Refused(bool on);

    WindowPtr window_;
    Letterbox_State letterbox_;
    bool fullscreen_ = false;
    bool close_signalled_ = false;
    std::vector<std::string> notices_;
    // The window's place and size before fullscreen, and its frame then (left, top, right and
    // bottom in x, y, w and h).
    SDL_Rect windowed_{SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, MINIMUM_WIDTH, MINIMUM_HEIGHT};
    std::optional<SDL_Rect> windowed_frame_;
};

}  // namespace tolvane
