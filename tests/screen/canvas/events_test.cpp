// The event source: letterbox geometry, event translation, a real window under X, and the
// update check against a local web server.
#include "canvas/events.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "app/app_test_support.h"
#include "base/config.h"
#include "canvas/compatibility.h"

namespace tolvane {
namespace {

// ---- Letterbox geometry -------------------------------------------------------------

struct LetterboxCase {
    // The window's size in pixels goes in. The drawable is the 4:3 area placed inside it, written
    // as x, y, width, height in window coordinates.
    SurfacePosition size;
    RectType drawable;
    // What Letterbox must leave in the state. In these cases at most one of the two is non-zero,
    // since a window is either too wide or too tall.
    int left_margin, top_margin;
};

TEST(LetterboxTest, GeometryOfSingleSizes) {
    // 1600x900 is too wide: the height stays, the width becomes 900 * 4 / 3 = 1200, and the left
    // band is (1600 - 1200) / 2 = 200. The near-square-on rows bracket the tolerance: a ratio off
    // by 0.009 is used whole, one off by 0.012 gets bands. Halves round down, so 775 - 768 = 7
    // gives a top band of 3.
    const LetterboxCase cases[] = {
        {{1024, 768}, {0, 0, 1024, 768}, 0, 0},
        {{1600, 900}, {200, 0, 1200, 900}, 200, 0},
        {{1024, 1000}, {0, 116, 1024, 768}, 0, 116},
        {{1030, 768}, {0, 0, 1030, 768}, 0, 0},        // error 0.008: close enough to 4:3
        {{1034, 768}, {5, 0, 1024, 768}, 5, 0},        // error 0.013: too wide
        {{1024, 773}, {0, 0, 1024, 773}, 0, 0},        // error -0.009: close enough
        {{1024, 775}, {0, 3, 1024, 768}, 0, 3},        // error -0.012: too tall
        {{1024, 790}, {0, 11, 1024, 768}, 0, 11},      // too tall
        {{1921, 1080}, {240, 0, 1440, 1080}, 240, 0},  // odd band: the left one is the smaller
        {{1280, 1024}, {0, 32, 1280, 960}, 0, 32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.size.x) + "x" + std::to_string(c.size.y));
        // A fresh state makes each call a first call, so repaint is expected even at 1024x768,
        // where there is no band.
        Letterbox_State state;
        Letterbox_Result result = Letterbox(c.size, state);
        EXPECT_TRUE(result.repaint);
        EXPECT_EQ(result.drawable, c.drawable);
        EXPECT_EQ(state.left_margin, c.left_margin);
        EXPECT_EQ(state.top_margin, c.top_margin);
        // The size is remembered in the state; the next test relies on this when it passes the
        // same size twice.
        EXPECT_EQ(state.old_size, c.size);
    }
}

TEST(LetterboxTest, MarginsStartAgainWhenTheSizeChanges) {
    // One state is carried through all the calls below, so a margin left over from an earlier size
    // would show up in a later one.
    Letterbox_State state;
    Letterbox({1024, 1000}, state);
    // (1000 - 768) / 2 = 116.
    EXPECT_EQ(state.top_margin, 116);

    // Too tall, then too wide: the old top band no longer counts.
    Letterbox_Result wide = Letterbox({1600, 900}, state);
    EXPECT_TRUE(wide.repaint);
    EXPECT_EQ(state.top_margin, 0);
    EXPECT_EQ(state.left_margin, 200);
    EXPECT_EQ(wide.drawable, (RectType{200, 0, 1200, 900}));

    // Same size again: no repaint, same placement.
    Letterbox_Result again = Letterbox({1600, 900}, state);
    // Only the repaint flag depends on whether the size changed. The drawable has to be returned
    // in full either way, because callers place their drawing by it.
    EXPECT_FALSE(again.repaint);
    EXPECT_EQ(again.drawable, wide.drawable);
    EXPECT_EQ(state.left_margin, 200);

    // Back to 4:3: both bands go.
    Letterbox_Result square = Letterbox({1280, 960}, state);
    // A window with no bands still reports a repaint, because the trigger is the new size and not
    // the presence of bands.
    EXPECT_TRUE(square.repaint);
    EXPECT_EQ(square.drawable, (RectType{0, 0, 1280, 960}));
    EXPECT_EQ(state.left_margin, 0);
    EXPECT_EQ(state.top_margin, 0);
}

TEST(LetterboxTest, MinimumSize) {
    // Width and height are raised separately, without keeping the ratio: 2000x500 becomes
    // 2000x768, not something wider. A size of zero is accepted and gives the minimum.
    const std::pair<SurfacePosition, SurfacePosition> cases[] = {
        {{800, 600}, {1024, 768}},   {{1024, 768}, {1024, 768}}, {{2000, 500}, {2000, 768}},
        {{500, 2000}, {1024, 2000}}, {{0, 0}, {1024, 768}},      {{1025, 769}, {1025, 769}},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(Raise_To_Minimum(in), out) << in.x << "x" << in.y;
}

// ---- Event translation (no window needed) -------------------------------------------

SDL_Event Window_Event(Uint8 what) {
    // Zeroed first, so that a field the translation reads but the test does not set has a known
    // value.
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
}

TEST(DisplayFitTest, AStoredSizeLargerThanTheDisplayShrinksToFit) {
    struct Case {
        // The stored window size, the display's size, and the size the window should be opened
        // with.
        SurfacePosition size, display, fitted;
    };
    // When either side is too large the result is the largest 4:3 size that fits. For 2000x900 on
    // 1600x1200 the height fits and is kept, and the width becomes 900 * 4 / 3 = 1200, not the
    // display's 1600.
    const Case cases[] = {
        {{1024, 768}, {1920, 1080}, {1024, 768}},    // fits: unchanged
        {{2880, 2160}, {1920, 1080}, {1440, 1080}},  // a 2160-line window on a 1080-line display
        {{2000, 900}, {1600, 1200}, {1200, 900}},    // too wide: narrowed to 4:3
        {{1400, 1050}, {1366, 768}, {1024, 768}},    // never below the minimum
        {{1400, 1050}, {0, 0}, {1400, 1050}},        // no display found: as stored
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Fit_To_Display(c.size, c.display), c.fitted)
            << c.size.x << "x" << c.size.y << " on " << c.display.x << "x" << c.display.y;
    }
}

// Either Alt key works with either Enter key, and F11 needs no modifier. The refusals show that
// Enter alone, Enter with another modifier, and Alt with another key must stay ordinary key
// presses.
TEST(EventTranslationTest, FullscreenKeysAreF11AndAltEnter) {
    EXPECT_TRUE(Is_Fullscreen_Key(SDLK_F11, KMOD_NONE));
    EXPECT_TRUE(Is_Fullscreen_Key(SDLK_RETURN, KMOD_LALT));
    EXPECT_TRUE(Is_Fullscreen_Key(SDLK_KP_ENTER, KMOD_RALT));
    EXPECT_FALSE(Is_Fullscreen_Key(SDLK_RETURN, KMOD_NONE));
    EXPECT_FALSE(Is_Fullscreen_Key(SDLK_RETURN, KMOD_LCTRL));
    EXPECT_FALSE(Is_Fullscreen_Key(SDLK_F10, KMOD_LALT));
}

TEST(EventTranslationTest, KindsAndFields) {
    Events events;
    struct Case {
        const char* what;
        SDL_Event in;
        Event_Kind kind;
        // For ACTIVITY, state tells which kind of focus changed and gain is 1 when it came and 0
        // when it went. For the other kinds both are 0, so gain means nothing unless the kind has
        // been checked first.
        int gain, state;
    };
    const Case cases[] = {
        {"quit",
         [] {
             SDL_Event e{};
             e.type = SDL_QUIT;
             return e;
         }(),
         Event_Kind::QUIT, 0, 0},
        {"size changed", Window_Event(SDL_WINDOWEVENT_SIZE_CHANGED), Event_Kind::WINDOW_RESIZED, 0, 0},
        {"resized is reported once, by size changed", Window_Event(SDL_WINDOWEVENT_RESIZED),
         Event_Kind::OTHER, 0, 0},
        {"focus lost", Window_Event(SDL_WINDOWEVENT_FOCUS_LOST), Event_Kind::ACTIVITY, 0, APPINPUTFOCUS},
        {"focus gained", Window_Event(SDL_WINDOWEVENT_FOCUS_GAINED), Event_Kind::ACTIVITY, 1, APPINPUTFOCUS},
        {"pointer left", Window_Event(SDL_WINDOWEVENT_LEAVE), Event_Kind::ACTIVITY, 0, APPMOUSEFOCUS},
        {"minimised", Window_Event(SDL_WINDOWEVENT_MINIMIZED), Event_Kind::ACTIVITY, 0, APPACTIVE},
        {"restored", Window_Event(SDL_WINDOWEVENT_RESTORED), Event_Kind::ACTIVITY, 1, APPACTIVE},
        {"user event",
         [] {
             SDL_Event e{};
             // An event type the translation has no kind for. It must come out as OTHER and not be
             // mistaken for a neighbouring type.
             e.type = SDL_USEREVENT + 3;
             return e;
         }(),
         Event_Kind::OTHER, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Event e = events.Translate(c.in);
        EXPECT_EQ(e.type, c.kind);
        EXPECT_EQ(e.gain, c.gain);
        EXPECT_EQ(e.state, c.state);
        // The raw SDL type is kept even when the kind is OTHER, so a caller can still tell such
        // events apart.
        EXPECT_EQ(e.sdl_type, c.in.type);
        // Fields that do not belong to the event's kind must be zero, not left over from the event
        // translated before it by the same object.
        EXPECT_EQ(e.pos, (SurfacePosition{0, 0}));
        EXPECT_EQ(e.key, 0);
        EXPECT_EQ(e.button, 0);
    }
}

TEST(EventTranslationTest, PointerAndKeys) {
    // No window has been opened, so there are no margins to subtract and positions come through
    // unchanged. The window tests below cover the shifted case.
    Events events;
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 30;
    motion.motion.y = 40;
    // SDL reports the held buttons in a motion event as a mask. Setting it here proves that the
    // mask does not leak into the button field.
    motion.motion.state = SDL_BUTTON_LMASK;
    Event m = events.Translate(motion);
    EXPECT_EQ(m.type, Event_Kind::MOUSE_MOTION);
    EXPECT_EQ(m.pos, (SurfacePosition{30, 40}));
    EXPECT_EQ(m.button, 0) << "motion carries no button";

    for (auto [type, kind] : {std::pair{SDL_MOUSEBUTTONDOWN, Event_Kind::MOUSE_BUTTON_DOWN},
                              std::pair{SDL_MOUSEBUTTONUP, Event_Kind::MOUSE_BUTTON_UP}}) {
        SDL_Event b{};
        b.type = type;
        b.button.x = 7;
        b.button.y = 9;
        b.button.button = SDL_BUTTON_RIGHT;
        Event e = events.Translate(b);
        EXPECT_EQ(e.type, kind);
        EXPECT_EQ(e.pos, (SurfacePosition{7, 9}));
        // SDL numbers the buttons left 1, middle 2, right 3, and the number is passed on as it is.
        EXPECT_EQ(e.button, 3);
    }

    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_ESCAPE;
    Event k = events.Translate(key);
    EXPECT_EQ(k.type, Event_Kind::KEY_DOWN);
    EXPECT_EQ(k.key, SDLK_ESCAPE);
    // SDL marks the key-down events generated while a key is held with a non-zero repeat.
    // Translating them to OTHER keeps one press from acting many times.
    key.key.repeat = 1;
    EXPECT_EQ(events.Translate(key).type, Event_Kind::OTHER) << "a held key arrives once";

    SDL_Event up{};
    up.type = SDL_KEYUP;
    up.key.keysym.sym = SDLK_TAB;
    const Event u = events.Translate(up);
    EXPECT_EQ(u.type, Event_Kind::KEY_UP) << "a held key's release ends it (Tab's fast forward)";
    EXPECT_EQ(u.key, SDLK_TAB);
}

// ---- A real window (needs an X display) ---------------------------------------------

class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Skipping here skips the test body, but googletest still runs TearDown, which therefore
        // repeats this check.
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (DISPLAY is unset)";
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        // resurface writes the drawable size into the global settings, so they are copied here and
        // put back in TearDown; otherwise one test's window size would reach the next.
        saved = cfg;
    }
    void TearDown() override {
        // After a skip nothing was saved, so going on would overwrite the settings with a
        // default-built Config.
        if (!std::getenv("DISPLAY")) return;
        // The window has to go before the video subsystem that owns it is shut down.
        events.Close_Window();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        cfg = saved;
    }

    // Sets the window's size and waits until the window has it (X is asynchronous).
    bool Resize(int width, int height) {
        SDL_SetWindowSize(events.window(), width, height);
        bool done = false;
        // At most 3000 rounds of 10 ms, about 30 seconds, before giving up and returning false.
        for (int i = 0; i < 3000 && !done; ++i) {
            SDL_PumpEvents();
            // Asked for again in each round, since SDL invalidates a window's surface when the
            // window is resized. Its width and height therefore show the size SDL has really taken
            // over.
            SDL_Surface* surface = SDL_GetWindowSurface(events.window());
            done = surface && surface->w == width && surface->h == height;
            if (!done) SDL_Delay(10);
        }
        // Drops the size events that the resize produced, so that a later poll does not return
        // them. The tests call resurface themselves after a resize.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        return done;
    }

    // Pushes a click at window position (x, y) and reads it back through poll.
    Event Click(int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONDOWN;
        // Ties the click to the window under test, as a real click would be.
        e.button.windowID = SDL_GetWindowID(events.window());
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = SDL_PRESSED;
        e.button.x = x;
        e.button.y = y;
        // SDL copies the event into its queue, so the local variable need not outlive the call.
        SDL_PushEvent(&e);
        // Other events, such as focus or exposure, may come out first and are thrown away. The
        // number of polls is limited so that a lost click fails the test and does not hang it.
        for (int i = 0; i < 1000; ++i) {
            Event got = events.poll();
            if (got.type == Event_Kind::MOUSE_BUTTON_DOWN) return got;
        }
        ADD_FAILURE() << "the click did not arrive";
        return {};
    }

    // googletest builds a new fixture for each test, so margins and remembered sizes start afresh
    // every time.
    Events events;
    Config saved;
};

TEST_F(WindowTest, WideWindowIsLetterboxedAndClicksAreRelative) {
    events.Open_Window(1600, 900, true);
    events.Show_Window("Tolvane");
    // resurface works out the letterbox for the current window and returns a surface for the
    // drawable part only, which is why its width is 1200 and its offset 200.
    SurfaceType screen = events.resurface();
    EXPECT_EQ(screen.width(), 1200);
    EXPECT_EQ(screen.height(), 900);
    EXPECT_EQ(screen.Offset(), (SurfacePosition{200, 0}));
    EXPECT_EQ(events.left_margin(), 200);
    EXPECT_EQ(cfg.width, 1200) << "the settings hold the drawable size, not the window's";
    EXPECT_EQ(cfg.height, 900);

    Event click = Click(250, 100);
    // 250 - 200 = 50 across; there is no top band, so 100 stays 100.
    EXPECT_EQ(click.pos, (SurfacePosition{50, 100}));
    EXPECT_EQ(click.button, 1);
}

TEST_F(WindowTest, TallThenWideWindowDropsTheTopBand) {
    events.Open_Window(1024, 1000, true);
    events.Show_Window("Tolvane");
    SurfaceType tall = events.resurface();
    EXPECT_EQ(tall.height(), 768);
    EXPECT_EQ(events.top_margin(), 116);
    // With a top band of 116, window row 216 is drawable row 100.
    EXPECT_EQ(Click(50, 216).pos, (SurfacePosition{50, 100}));

    // The checks that follow mean nothing if the window kept its old size, so the test stops here
    // on failure.
    ASSERT_TRUE(Resize(1600, 900));
    SurfaceType wide = events.resurface();
    EXPECT_EQ(events.top_margin(), 0);
    EXPECT_EQ(events.left_margin(), 200);
    EXPECT_EQ(wide.width(), 1200);
    // A stale top margin would give 100 - 116 = -16 for the row.
    EXPECT_EQ(Click(250, 100).pos, (SurfacePosition{50, 100}));
}

TEST_F(WindowTest, TooSmallWindowComesBackAtTheMinimum) {
    // A fixed-size window opened too small (as --test-height 600 does), and a resizable one
    // that the user makes too small.
    for (bool resizable : {false, true}) {
        SCOPED_TRACE(resizable ? "resized by the user" : "opened too small");
        if (resizable) {
            events.Open_Window(1024, 768, true);
            events.Show_Window("Tolvane");
            // Settles the margins and remembered size at 1024x768 first, so the later shrink is
            // seen as a change made to a running window.
            events.resurface();
            ASSERT_TRUE(Resize(800, 600)) << "the window system did not resize the window";
        } else {
            events.Open_Window(800, 600, false);
            events.Show_Window("Tolvane");
        }
        // The returned surface must already have the minimum size, although the window itself may
        // still be smaller at this moment.
        SurfaceType screen = events.resurface();
        EXPECT_EQ(screen.width(), 1024);
        EXPECT_EQ(screen.height(), 768);
        // The window system applies the new size when it gets to it: wait for it, boundedly.
        int w = 0, h = 0;
        // At most 1500 waits of 20 ms, about 30 seconds. The size is compared again inside the
        // loop to avoid a last needless delay.
        for (int i = 0; i < 1500 && (w != 1024 || h != 768); ++i) {
            SDL_PumpEvents();
            SDL_GetWindowSize(events.window(), &w, &h);
            if (w != 1024 || h != 768) SDL_Delay(20);
        }
        EXPECT_EQ(w, 1024);
        EXPECT_EQ(h, 768);
        // Holds for both rounds: the window opened as fixed-size must also be resizable once it
        // has been raised to the minimum.
        EXPECT_TRUE(SDL_GetWindowFlags(events.window()) & SDL_WINDOW_RESIZABLE);
        EXPECT_EQ(events.old_size(), (SurfacePosition{1024, 768}));
        EXPECT_EQ(cfg.width, 1024);
        EXPECT_EQ(cfg.height, 768);
        // Lets the next round open a new window. TearDown closes again after the last round, so
        // Close_Window must accept having no window open.
        events.Close_Window();
    }
}

TEST_F(WindowTest, BandsArePaintedBlackWhenTheSizeChanges) {
    events.Open_Window(1600, 900, true);
    SurfaceType window = SurfaceType::From_Window(events.window());
    // Red over the whole window, so that black found later can only have been painted by resurface
    // and is not just the content of a new window.
    window.Fill(Colour{255, 0, 0});
    events.resurface();
    window = SurfaceType::From_Window(events.window());
    // The pixel reader below copies four bytes for each pixel and would read the wrong place with
    // any other depth.
    ASSERT_EQ(window.sdl()->format->BytesPerPixel, 4);
    auto pixel = [&](int x, int y) {
        Uint32 value = 0;
        SDL_LockSurface(window.sdl());
        // Rows are pitch bytes apart, which can be more than width * 4. Copying the bytes avoids
        // assumptions about alignment, and SDL_GetRGB then sorts out the channel order from the
        // surface's format.
        std::memcpy(&value, static_cast<Uint8*>(window.sdl()->pixels) + y * window.sdl()->pitch + x * 4, 4);
        SDL_UnlockSurface(window.sdl());
        Uint8 r, g, b;
        SDL_GetRGB(value, window.sdl()->format, &r, &g, &b);
        return Colour{r, g, b};
    };
    // At 1600x900 the drawable covers columns 200 to 1399, so column 10 lies in the left band and
    // column 1590 in the right one.
    EXPECT_EQ(pixel(10, 10), (Colour{0, 0, 0}));
    EXPECT_EQ(pixel(1590, 890), (Colour{0, 0, 0}));
}

// ---- The web browser ------------------------------------------------------------------

// The desktop's opener is replaced by a stand-in that notes its arguments and what its
// descriptors lead to: the address must arrive as one argument, exactly as given, with
// nothing run by a shell; its output must go nowhere, and none of the program's other
// descriptors (here a file the test holds open) may reach it.
TEST(BrowserTest, TheOpenerGetsTheAddressAndNothingElseOfTheProgram) {
    testing::TempDir dir;
    const auto note = dir / "arguments";
    const auto marker = dir / "shell-ran";
    const auto spare = dir / "spare-file";
    // The script writes here and then renames the file to its final name. A rename within one
    // directory happens in one step, so the waiting loop below never finds a half-written note.
    const std::string partial = (dir / "partial").string();
    testing::Write_File(dir / "xdg-open",
                        "#!/bin/sh\n"
                        "out=$(readlink /proc/$$/fd/1)\n"
                        "err=$(readlink /proc/$$/fd/2)\n"
                        "all=$(for f in /proc/$$/fd/*; do readlink \"$f\"; done)\n"
                        "echo chatter; echo more chatter >&2\n"
                        "printf '%s\\n' \"$#\" \"$@\" \"$out\" \"$err\" \"$all\" > '" +
                            partial + "'\nmv '" + partial + "' '" + note.string() + "'\n");
    std::filesystem::permissions(dir / "xdg-open", std::filesystem::perms::owner_all);
    const char* old_path = std::getenv("PATH");
    testing::EnvGuard path("PATH", dir.path().string() + ":" + (old_path ? old_path : "/usr/bin:/bin"));
    testing::Write_File(spare, "held open");
    const int held = ::open(spare.c_str(), O_RDONLY);  // inheritable, as a careless open leaves it
    ASSERT_GE(held, 0);

    // Space, semicolon, ampersand and $( ) all mean something to a shell. If one took part, the
    // address would be split or the marker file created.
    const std::string url =
        "http://127.0.0.1/tolvane?v=1.5.0;touch " + marker.string() + "&x=$(touch " + marker.string() + ")";
    Events events;  // no window: nothing to minimise
    EXPECT_EQ(events.webbrowser_open(url), std::nullopt);
    // webbrowser_open does not wait for the opener to finish, so the note may appear later. The
    // held file is closed only after this wait, which keeps it open while the opener starts.
    for (int i = 0; i < 3000 && !std::filesystem::exists(note); ++i) SDL_Delay(10);
    ::close(held);
    auto text = testing::Read_File(note);
    ASSERT_TRUE(text) << "the opener was not started";
    // The note begins with the argument count, the argument itself, and the targets of standard
    // output and standard error. A count above 1 would mean that the address had been split.
    EXPECT_TRUE(text->starts_with("1\n" + url + "\n/dev/null\n/dev/null\n")) << *text;
    // The rest of the note lists where every descriptor of the script leads; the held file's path
    // must not be among them.
    EXPECT_EQ(text->find(spare.string()), std::string::npos) << *text;
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(BrowserTest, AnOpenerThatCannotStartGivesTheReason) {
    testing::TempDir dir;  // a search path without any opener
    // The whole search path is replaced, so even an installed opener cannot be found.
    testing::EnvGuard path("PATH", dir.path().string());
    Events events;
    // Starting the program fails with the system's "no such file" error, and that reason has to
    // come back through the return value. An empty optional means success.
    EXPECT_EQ(events.webbrowser_open("file:///nowhere/manual.pdf"),
              std::optional<std::string>("Unable to start xdg-open: No such file or directory"));
}

// ---- The update check against a local web server ------------------------------------

// Serves fixed replies by path on 127.0.0.1 until destroyed. A reply is sent as given and
// the connection stays open until the client closes it, so a client that waited for more
// than it needs would run into its time limit and fail.
class LocalWebServer {
  public:
    explicit LocalWebServer(std::map<std::string, std::string> replies) : replies_(std::move(replies)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system choose a free port, so parallel runs do not collide. getsockname
        // then reads back which one it was.
        address.sin_port = 0;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 8) != 0) {
            throw std::runtime_error("cannot listen on 127.0.0.1");
        }
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        // Started last, when the listener and the replies are ready for the thread to use.
        thread_ = std::thread([this] { Serve(); });
    }
    ~LocalWebServer() {
        // Set before the listener is shut down, so the serving loop also ends if it is between two
        // connections. The shutdown wakes a thread blocked in accept, which then fails and
        // returns.
        stopping_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        // Waits for a connection still being served, which ends when the client hangs up or stays
        // silent for 5 seconds.
        thread_.join();
    }

    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    // The request lines received, in order.
    std::vector<std::string> Requests() {
        // The serving thread may be appending at the same moment, so the caller gets a copy made
        // under the lock.
        std::lock_guard lock(mutex_);
        return requests_;
    }

  private:
    // Runs on the server's thread and handles one connection at a time; a second client waits in
    // the listen queue until the first has hung up.
    void Serve() {
        while (!stopping_) {
            int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0) return;
            // Guards against a client that neither asks nor hangs up.
            timeval guard{5, 0};
            ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof guard);
            // Serves every request that arrives on the connection (clients keep it alive),
            // then waits for the client to hang up.
            std::string pending;
            char buffer[1024];
            for (;;) {
                // A blank line ends the headers, and the GET requests expected here have no body,
                // so it also ends the request.
                auto end = pending.find("\r\n\r\n");
                if (end == std::string::npos) {
                    ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
                    // Zero means that the client hung up, a negative value an error or the
                    // 5-second limit.
                    if (n <= 0) break;
                    pending.append(buffer, static_cast<std::size_t>(n));
                    continue;
                }
                std::string request = pending.substr(0, end + 4);
                pending.erase(0, end + 4);
                {
                    // Recorded before the reply goes out, so a client that has its answer will
                    // find its request in Requests.
                    std::lock_guard lock(mutex_);
                    requests_.push_back(request.substr(0, request.find("\r\n")));
                }
                // Skips the four characters of "GET " and reads to the next space. In "GET /bare
                // HTTP/1.1" that space is at 9, so 9 - 4 = 5 characters give "/bare". A query
                // string is part of the key.
                std::string path = request.substr(4, request.find(' ', 4) - 4);
                auto reply = replies_.find(path);
                std::string text = reply != replies_.end()
                                       ? reply->second
                                       : "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
                ::send(client, text.data(), text.size(), MSG_NOSIGNAL);
            }
            ::close(client);
        }
    }

    std::map<std::string, std::string> replies_;
    int listener_ = -1;
    int port_ = 0;
    // Atomic because the destructor writes it on one thread while Serve reads it on another.
    std::atomic<bool> stopping_{false};
    std::thread thread_;
    // Guards requests_ only. The replies do not change once the thread runs and are read without
    // it.
    std::mutex mutex_;
    std::vector<std::string> requests_;
};

// An announced length of 0 means the body's real length. A larger number makes the client believe
// that more is still to come.
std::string Ok(const std::string& body, std::size_t announced = 0) {
    return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
           std::to_string(announced ? announced : body.size()) + "\r\n\r\n" + body;
}

TEST(UpdateCheckTest, ReadsOnlyTheFirstLine) {
    // Longer than the 4096 bytes that check_update returns at most, so the result must be cut even
    // though no line end has been seen.
    const std::string long_line(5000, 'a');
    LocalWebServer server({
        {"/v?a=2", Ok("1.6.0\nrest of the page\n")},
        {"/bare", Ok("1.6.1")},
        {"/crlf", Ok("1.6.2\r\nmore")},
        {"/empty", Ok("")},
        // Announces far more than it sends and never closes: only the first line is waited for.
        {"/endless", Ok("1.7.0\n", 1000000)},
        {"/long", Ok(long_line)},
        {"/later-bytes", Ok("1.8.0\n\xc3\xa9t\xc3\xa9\n")},
        {"/moved", "HTTP/1.1 302 Found\r\nLocation: /bare\r\nContent-Length: 0\r\n\r\n"},
    });
    Events events;
    // The line end is part of the result when there is one, as in "1.6.2\r\n", and nothing is
    // added when the page ends without one. An empty page gives an empty string, not an error.
    const std::pair<const char*, std::string> cases[] = {
        {"/v?a=2", "1.6.0\n"},       {"/bare", "1.6.1"},
        {"/crlf", "1.6.2\r\n"},      {"/empty", ""},
        {"/endless", "1.7.0\n"},     {"/long", long_line.substr(0, 4096)},
        {"/later-bytes", "1.8.0\n"}, {"/moved", "1.6.1"},
    };
    for (const auto& [path, expected] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(events.check_update(server.Url(path)), expected);
    }
    auto requests = server.Requests();
    // Eight checks plus one extra request for the redirect. A retry or a second fetch of the same
    // page would raise the count.
    ASSERT_EQ(requests.size(), 9u);
    EXPECT_EQ(requests.front(), "GET /v?a=2 HTTP/1.1");
    EXPECT_EQ(requests[7], "GET /moved HTTP/1.1");
    EXPECT_EQ(requests[8], "GET /bare HTTP/1.1") << "the redirect is followed";
}

TEST(UpdateCheckTest, EveryFailureIsRaised) {
    // The replies cover error statuses, a first line that is not valid UTF-8 (the byte e9 needs
    // continuation bytes, and a line end follows), a redirect that leaves HTTP, and an answer
    // without a status line.
    LocalWebServer server({
        {"/missing", "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot here\n"},
        {"/broken", "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 6\r\n\r\noops!\n"},
        {"/latin", Ok("1.6.0\xe9\n")},
        {"/to-file", "HTTP/1.1 302 Found\r\nLocation: file:///etc/hostname\r\nContent-Length: 0\r\n\r\n"},
        {"/garbage", "this is not HTTP at all\r\n\r\n"},
    });
    // A port on which nobody listens: bind one, note it, and close it again.
    int closed_port = 0;
    {
        int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
        // The socket was bound but never listened, and is closed again right after this, so a
        // connection to the port is refused at once and does not time out.
        closed_port = ntohs(address.sin_port);
        ::close(s);
    }
    Events events;
    // The last two never reach a server: a file address is refused even if the file exists, and
    // the other is no address at all.
    const std::string urls[] = {
        server.Url("/missing"), server.Url("/broken"),
        server.Url("/latin"),   server.Url("/to-file"),
        server.Url("/garbage"), "http://127.0.0.1:" + std::to_string(closed_port) + "/",
        "file:///etc/hostname", "not a web address",
    };
    for (const auto& url : urls) {
        SCOPED_TRACE(url);
        try {
            events.check_update(url);
            // Reached only if the call returned normally. It records the failure without leaving
            // the loop, so the remaining addresses are still tried.
            ADD_FAILURE() << "no error";
        } catch (const UpdateCheckError& e) {
            // Whatever went wrong, callers catch one exception type and can show its text as it
            // is. Any other type would escape this loop and fail the test.
            EXPECT_TRUE(std::string(e.what()).starts_with("The update check failed: ")) << e.what();
        }
    }
}

}  // namespace
}  // namespace tolvane
