// The window, its input events and letterboxing on SDL2; the web browser and the update
// check on libcurl.
#include "canvas/events.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <thread>
#include <utility>

#include "base/language.h"
#include "base/config.h"
#include "base/feedback.h"
#include "base/primitives.h"
#include "canvas/compatibility.h"
#include "canvas/screen_height.h"
#include "canvas/sound.h"

namespace tolvane {

namespace {

// The reply of the update check is one short line; never read more than this.
constexpr std::size_t MAX_UPDATE_REPLY = 4096;
constexpr long UPDATE_TIME_LIMIT_SECONDS = 10;

struct Curl_Deleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
using CurlPtr = std::unique_ptr<CURL, Curl_Deleter>;

// Collects the reply up to and including its first line end, or MAX_UPDATE_REPLY bytes.
struct First_Line {
    std::string text;
    bool complete = false;
};

std::size_t Collect_First_Line(char* data, std::size_t size, std::size_t count, void* user) {
    auto* line = static_cast<First_Line*>(user);
    std::size_t n = size * count;
    for (std::size_t i = 0; i < n && !line->complete; ++i) {
        line->text.push_back(data[i]);
        if (data[i] == '\n' || line->text.size() >= MAX_UPDATE_REPLY) line->complete = true;
    }
    // Returning less than was given stops the transfer: the rest is not wanted.
    return line->complete ? 0 : n;
}

void Initialise_Curl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Set by Request_Quit, perhaps from a signal handler.
volatile std::sig_atomic_t quit_requested = 0;

// How long wait sleeps at most before it looks at the quit flag again.
constexpr int WAIT_SLICE_MS = 100;

// Puts the close that a signal asked for into `event`, once; false when none was asked for.
bool Take_Quit_Request(Event& event) {
    if (!quit_requested) return false;
    quit_requested = 0;
    event = Event{};
    event.type = Event_Kind::QUIT;
    return true;
}

}  // namespace

void Request_Quit() noexcept { quit_requested = 1; }

bool Is_Fullscreen_Key(int key, int modifiers) {
    return key == SDLK_F11 || ((key == SDLK_RETURN || key == SDLK_KP_ENTER) && (modifiers & KMOD_ALT) != 0);
}

SurfacePosition Fit_To_Display(SurfacePosition size, SurfacePosition display) {
    if (display.x <= 0 || display.y <= 0) return size;
    SurfacePosition fitted = size;
    if (fitted.x > display.x || fitted.y > display.y) {
        fitted.y = std::min(fitted.y, display.y);
        fitted.x = std::min(fitted.x, display.x);
        // The drawable area is 4:3: a window wider than that only adds black margins.
        fitted.x = std::min(fitted.x, static_cast<int>(fitted.y * EXPECTED_ASPECT_RATIO));
        fitted.y = std::min(fitted.y, static_cast<int>(fitted.x / EXPECTED_ASPECT_RATIO));
    }
    return Raise_To_Minimum(fitted);
}

SurfacePosition Raise_To_Minimum(SurfacePosition size) {
    return {std::max(size.x, MINIMUM_WIDTH), std::max(size.y, MINIMUM_HEIGHT)};
}

Letterbox_Result Letterbox(SurfacePosition size, Letterbox_State& state) {
    Letterbox_Result result;
    if (size != state.old_size) {
        result.repaint = true;
        state.old_size = size;
        state.left_margin = 0;
        state.top_margin = 0;
    }
    double aspect = static_cast<double>(size.x) / static_cast<double>(size.y);
    double error = aspect - EXPECTED_ASPECT_RATIO;
    if (error > 0.01) {
        int true_width = static_cast<int>(std::floor(size.y * EXPECTED_ASPECT_RATIO));
        state.left_margin = (size.x - true_width) / 2;
        result.drawable = {state.left_margin, 0, true_width, size.y};
    } else if (error < -0.01) {
        int true_height = static_cast<int>(std::floor(size.x / EXPECTED_ASPECT_RATIO));
        state.top_margin = (size.y - true_height) / 2;
        result.drawable = {0, state.top_margin, size.x, true_height};
    } else {
        result.drawable = {0, 0, size.x, size.y};
    }
    return result;
}

void Events::Open_Window(int width, int height, bool resizable) {
    // All drawing is done in software on the window's surface, which the window system's own
    // shared-memory framebuffer shows directly; a GPU texture in between would only load the
    // graphics drivers (and make the media library replace the window once to allow it). The
    // environment variable SDL_FRAMEBUFFER_ACCELERATION still overrides this.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    Uint32 flags = SDL_WINDOW_HIDDEN | (resizable ? SDL_WINDOW_RESIZABLE : 0);
    window_.reset(SDL_CreateWindow(std::string(TITLE).c_str(), SDL_WINDOWPOS_UNDEFINED,
                                   SDL_WINDOWPOS_UNDEFINED, width, height, flags));
    if (!window_) throw WindowError(std::string("Unable to open the window: ") + SDL_GetError());
    // Making the window's surface may replace the window with one the media library can
    // draw into faster; do it while the window is still hidden, so that the desktop only
    // ever sees the final one.
    if (!SDL_GetWindowSurface(window_.get())) {
        throw WindowError(std::string("Unable to draw into the window: ") + SDL_GetError());
    }
    letterbox_ = {};
    fullscreen_ = false;
}

void Events::Show_Window(const std::string& caption) {
    if (!window_) return;
    SDL_SetWindowTitle(window_.get(), caption.c_str());
    SDL_ShowWindow(window_.get());
    SurfaceType::From_Window(window_.get()).Fill(Colour{0, 0, 0});
    SDL_UpdateWindowSurface(window_.get());
}

void Events::Set_Icon(const SurfaceType& icon) {
    if (window_ && icon) SDL_SetWindowIcon(window_.get(), icon.sdl());
}

Event Events::Translate(const SDL_Event& e) const {
    Event event;
    event.sdl_type = e.type;
    event.type = Event_Kind::OTHER;
    const SurfacePosition margin{letterbox_.left_margin, letterbox_.top_margin};
    switch (e.type) {
        case SDL_QUIT:
            event.type = Event_Kind::QUIT;
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                // SDL reports a resize twice (RESIZED for the user's, SIZE_CHANGED for every
                // one); one event per change is enough.
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    event.type = Event_Kind::WINDOW_RESIZED;
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    event.type = Event_Kind::ACTIVITY;
                    event.state = APPINPUTFOCUS;
                    event.gain = e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ? 1 : 0;
                    break;
                case SDL_WINDOWEVENT_ENTER:
                case SDL_WINDOWEVENT_LEAVE:
                    event.type = Event_Kind::ACTIVITY;
                    event.state = APPMOUSEFOCUS;
                    event.gain = e.window.event == SDL_WINDOWEVENT_ENTER ? 1 : 0;
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_RESTORED:
                    event.type = Event_Kind::ACTIVITY;
                    event.state = APPACTIVE;
                    event.gain = e.window.event == SDL_WINDOWEVENT_RESTORED ? 1 : 0;
                    break;
                default:
                    break;
            }
            break;
        case SDL_MOUSEMOTION:
            event.type = Event_Kind::MOUSE_MOTION;
            event.pos = {e.motion.x - margin.x, e.motion.y - margin.y};
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            event.type =
                e.type == SDL_MOUSEBUTTONDOWN ? Event_Kind::MOUSE_BUTTON_DOWN : Event_Kind::MOUSE_BUTTON_UP;
            event.pos = {e.button.x - margin.x, e.button.y - margin.y};
            event.button = e.button.button;
            break;
        case SDL_MOUSEWHEEL:
            // A wheel step is a press of button 4 (up) or 5 (down) at the pointer.
            if (e.wheel.y != 0) {
                int x = 0, y = 0;
                SDL_GetMouseState(&x, &y);
                int direction = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
                event.type = Event_Kind::MOUSE_BUTTON_DOWN;
                event.pos = {x - margin.x, y - margin.y};
                event.button = direction > 0 ? 4 : 5;
            }
            break;
        case SDL_KEYDOWN:
            if (!e.key.repeat) {
                event.type = Event_Kind::KEY_DOWN;
                event.key = e.key.keysym.sym;
                event.shift = (e.key.keysym.mod & KMOD_SHIFT) != 0;
            }
            break;
        case SDL_KEYUP:
            event.type = Event_Kind::KEY_UP;
            event.key = e.key.keysym.sym;
            break;
        default:
            break;
    }
    return event;
}

bool Events::Set_Fullscreen(bool on) {
    if (!window_) return false;
    if (on == fullscreen_) return true;
    SDL_Window* w = window_.get();
    if (on) {
        // In test mode the refusal of a desktop that has no fullscreen can be asked for.
        if (is_testing && std::getenv("TOLVANE_TEST_REFUSE_FULLSCREEN")) {
            SDL_SetError("the desktop refused it (TOLVANE_TEST_REFUSE_FULLSCREEN)");
            return Fullscreen_Refused(true);
        }
        SDL_Rect bounds{};
        const int display = SDL_GetWindowDisplayIndex(w);
        if (display < 0 || SDL_GetDisplayBounds(display, &bounds) != 0) return Fullscreen_Refused(true);
        SDL_GetWindowPosition(w, &windowed_.x, &windowed_.y);
        SDL_GetWindowSize(w, &windowed_.w, &windowed_.h);
        windowed_frame_ = Await_Frame(std::nullopt, 0);
        // A desktop without a window manager (an X server alone) does not act on the request
        // for fullscreen, so the window first covers the display by itself, borderless.
        SDL_SetWindowBordered(w, SDL_FALSE);
        SDL_SetWindowPosition(w, bounds.x, bounds.y);
        SDL_SetWindowSize(w, bounds.w, bounds.h);
        if (SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
            Restore_Windowed();
            return Fullscreen_Refused(true);
        }
    } else {
        if (SDL_SetWindowFullscreen(w, 0) != 0) return Fullscreen_Refused(false);
        Restore_Windowed();
    }
    fullscreen_ = on;
    return true;
}

namespace {

// The window's frame: left, top, right and bottom in x, y, w and h; none where the system
// does not tell it.
std::optional<SDL_Rect> Frame_Of(SDL_Window* w) {
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(w, &top, &left, &bottom, &right) != 0) return std::nullopt;
    return SDL_Rect{left, top, right, bottom};
}

bool Same_Frame(const std::optional<SDL_Rect>& a, const std::optional<SDL_Rect>& b) {
    if (!a || !b) return !a && !b;
    return a->x == b->x && a->y == b->y && a->w == b->w && a->h == b->h;
}

}  // namespace

std::optional<SDL_Rect> Events::Await_Frame(std::optional<SDL_Rect> expected, int limit_ms) {
    SDL_Window* w = window_.get();
    const Uint32 until = SDL_GetTicks() + static_cast<Uint32>(std::max(limit_ms, 0));
    for (;;) {
        SDL_PumpEvents();
        const std::optional<SDL_Rect> frame = Frame_Of(w);
        const bool known = expected ? Same_Frame(frame, expected) : frame && frame->y > 0;
        if (known || SDL_TICKS_PASSED(SDL_GetTicks(), until)) return frame;
        SDL_Delay(5);
    }
}

void Events::Restore_Windowed() {
    SDL_Window* w = window_.get();
    // The frame comes back first, and the window is placed once the window manager has
    // framed it again: the media library places a window by its frame, and placed while
    // still frameless it would land a title bar's height lower at every return.
    SDL_SetWindowBordered(w, SDL_TRUE);
    Await_Frame(windowed_frame_, 500);
    SDL_SetWindowSize(w, windowed_.w, windowed_.h);
    SDL_SetWindowPosition(w, windowed_.x, windowed_.y);
}

void Events::Fit_Frame_To_Display() {
    SDL_Window* w = window_.get();
    if (!w || fullscreen_) return;
    const int display = SDL_GetWindowDisplayIndex(w);
    SDL_Rect usable{};
    if (display < 0 || SDL_GetDisplayUsableBounds(display, &usable) != 0) return;
    int width = 0, height = 0;
    SDL_GetWindowSize(w, &width, &height);
    // Only a window that comes near the display's height can be too tall with its frame.
    if (height + 100 < usable.h && width + 100 < usable.w) return;
    const std::optional<SDL_Rect> frame = Await_Frame(std::nullopt, 500);
    if (!frame) return;
    const SurfacePosition room{usable.w - frame->x - frame->w, usable.h - frame->y - frame->h};
    const SurfacePosition fitted = Fit_To_Display({width, height}, room);
    if (fitted.x >= width && fitted.y >= height) return;
    SDL_SetWindowSize(w, fitted.x, fitted.y);
    int x = 0, y = 0;
    SDL_GetWindowPosition(w, &x, &y);
    x = std::clamp(x, usable.x + frame->x,
                   std::max(usable.x + frame->x, usable.x + usable.w - frame->w - fitted.x));
    y = std::clamp(y, usable.y + frame->y,
                   std::max(usable.y + frame->y, usable.y + usable.h - frame->h - fitted.y));
    SDL_SetWindowPosition(w, x, y);
}

bool Events::Fullscreen_Refused(bool on) {
    const std::string text =
        on ? tr_f("Fullscreen is not available: %s", SDL_GetError())
           : tr_f("The window cannot be restored: %s", SDL_GetError());
    std::cout << text << std::endl;
    notices_.push_back(text);
    return false;
}

std::vector<std::string> Events::Take_Notices() { return std::exchange(notices_, {}); }

namespace {

// Whether the key press `e` types a question mark, whatever the keyboard's layout: Shift and /
// on an American keyboard, Shift and ß on a German one, Shift and comma on a French one. The
// key codes name the unshifted key, so the text that the window system made of the press
// tells. A printable key's text is queued with its press, before any later key's.
bool Types_Question_Mark(const SDL_Event& e) {
    const SDL_Keycode key = e.key.keysym.sym;
    if (key == SDLK_QUESTION) return true;
    const bool printable = key >= SDLK_SPACE && key != SDLK_DELETE && (key & SDLK_SCANCODE_MASK) == 0;
    if (!printable || (e.key.keysym.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) != 0) return false;
    SDL_Event text;
    if (SDL_PeepEvents(&text, 1, SDL_PEEKEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT) != 1) return false;
    return std::strcmp(text.text.text, "?") == 0;
}

}  // namespace

Event Events::Take(const SDL_Event& e) {
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_EXPOSED) Update_Window();
    if (e.type == SDL_KEYDOWN && !e.key.repeat && Is_Fullscreen_Key(e.key.keysym.sym, e.key.keysym.mod)) {
        // The switch is the player's choice for the next start as well. The new size
        // arrives as a resize, which every screen already follows.
        if (Set_Fullscreen(!fullscreen_)) cfg.fullscreen = fullscreen_;
        Event used;
        used.type = Event_Kind::OTHER;
        used.sdl_type = e.type;
        return used;
    }
    Event event = Translate(e);
    if (event.type == Event_Kind::KEY_DOWN && Types_Question_Mark(e)) event.key = SDLK_QUESTION;
    return event;
}

Event Events::poll() {
    Service_Sound_Queue();
    if (Event quit; Take_Quit_Request(quit)) {
        close_signalled_ = true;
        return quit;
    }
    SDL_Event e;
    if (!SDL_PollEvent(&e)) return Event{};
    return Take(e);
}

Event Events::wait() {
    Service_Sound_Queue();
    SDL_Event e;
    // The wait wakes now and then to see whether a signal asked the program to close.
    for (;;) {
        if (Event quit; Take_Quit_Request(quit)) {
            close_signalled_ = true;
            return quit;
        }
        if (SDL_WaitEventTimeout(&e, WAIT_SLICE_MS)) break;
    }
    // The sound module wakes this wait when a channel finishes, so that its queued sound
    // starts now rather than at the next input.
    Service_Sound_Queue();
    // A window uncovered while nothing redraws (a paused game) shows its last frame again.
    return Take(e);
}

SurfaceType Events::resurface() {
    if (!window_) throw WindowError("There is no window to draw on");
    SurfaceType window = SurfaceType::From_Window(window_.get());
    SurfacePosition size{window.width(), window.height()};
    if (size.x < MINIMUM_WIDTH || size.y < MINIMUM_HEIGHT) {
        size = Raise_To_Minimum(size);
        SDL_SetWindowResizable(window_.get(), SDL_TRUE);
        SDL_SetWindowSize(window_.get(), size.x, size.y);
        window = SurfaceType::From_Window(window_.get());
        // A window system may keep the window smaller; the layout still gets the minimum.
        size = Raise_To_Minimum({window.width(), window.height()});
    }
    Letterbox_Result box = Letterbox(size, letterbox_);
    if (box.repaint) window.Fill(Colour{0, 0, 0});
    SurfaceType drawable = window.Sub_Surface(box.drawable);
    Set_Screen_Height(box.drawable.height);
    // The stored size is the window's: fullscreen has the desktop's own.
    if (!fullscreen_) {
        cfg.width = box.drawable.width;
        cfg.height = box.drawable.height;
    }
    return drawable;
}

void Events::Update_Window() {
    if (window_) SDL_UpdateWindowSurface(window_.get());
}

void Events::Update_Window(const std::vector<RectType>& areas) {
    if (!window_) return;
    std::vector<SDL_Rect> rects;
    rects.reserve(areas.size());
    for (const RectType& a : areas) {
        rects.push_back({a.left + letterbox_.left_margin, a.top + letterbox_.top_margin, a.width, a.height});
    }
    SDL_UpdateWindowSurfaceRects(window_.get(), rects.data(), static_cast<int>(rects.size()));
}

std::optional<std::string> Events::webbrowser_open(const std::string& url) {
    // The desktop's opener is started directly, with the address as one argument: no shell.
    // It gets /dev/null for its input and output and none of the program's other
    // descriptors, so the browser's chatter stays out of the captured output and the browser
    // holds none of the program's files open.
    posix_spawn_file_actions_t actions;
    if (const int rc = posix_spawn_file_actions_init(&actions); rc != 0) {
        return tr_f("Unable to start xdg-open: %s", std::strerror(rc));
    }
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    std::string program = "xdg-open";
    std::string address = url;
    char* argv[] = {program.data(), address.data(), nullptr};
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        return tr_f("Unable to start xdg-open: %s", std::strerror(rc));
    }
    // Out of the browser's way, now that there is one.
    if (window_) SDL_MinimizeWindow(window_.get());
    // The opener is collected when it ends, so that it leaves no zombie behind.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return std::nullopt;
}

std::string Events::check_update(const std::string& url) {
    Initialise_Curl();
    CurlPtr curl(curl_easy_init());
    if (!curl) throw UpdateCheckError(tr("Unable to start a web request"));
    char error_text[CURL_ERROR_SIZE] = "";
    First_Line line;
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    // Only web addresses; a redirect may not lead to a local file or another protocol.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, UPDATE_TIME_LIMIT_SECONDS);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error_text);
    curl_easy_setopt(c, CURLOPT_USERAGENT,
                     ("Tolvane/" + std::to_string(VERSION.major) + "." + std::to_string(VERSION.minor) + "." +
                      std::to_string(VERSION.increment))
                         .c_str());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Collect_First_Line);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &line);

    CURLcode result = curl_easy_perform(c);
    bool stopped_after_line = result == CURLE_WRITE_ERROR && line.complete;
    if (result != CURLE_OK && !stopped_after_line) {
        std::string reason = error_text[0] ? error_text : curl_easy_strerror(result);
        throw UpdateCheckError(tr_f("The update check failed: %s", reason.c_str()));
    }
    for (unsigned char ch : line.text) {
        if (ch >= 0x80) throw UpdateCheckError(tr("The update check failed: the reply is not ASCII text"));
    }
    return line.text;
}

}  // namespace tolvane
