// The review screen in a real window (needs an X display): Escape continues, closing the
// window ends it, and a resize redraws the review at the new size before it goes on.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "base/config.h"
#include "canvas/draw.h"
#include "canvas/events.h"
#include "canvas/font.h"
#include "canvas/resource.h"
#include "canvas/screen_height.h"
#include "play/review.h"
#include "screen/canvas/media_support.h"

namespace tolvane {
namespace {

class Review_Window_Test : public testing_media::Window_Fixture {
  protected:
    Review_Window_Test() : Window_Fixture("Tolvane review test") {}
    void SetUp() override {
        Window_Fixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        for (int day = 0; day <= 40; day += 4) history.push_back({day, day * 0.5, 3.0, 4, 5, 1, 2, 3, 8.0});
    }

    void Push_Key(SDL_Keycode key) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.windowID = SDL_GetWindowID(events.window());
        e.key.state = SDL_PRESSED;
        e.key.keysym.sym = key;
        SDL_PushEvent(&e);
    }
    void Push_Window_Event(Uint8 kind) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = SDL_GetWindowID(events.window());
        e.window.event = kind;
        SDL_PushEvent(&e);
    }
    // Sets the window's size and waits until the window has it (X is asynchronous).
    bool Resize(int width, int height) {
        SDL_SetWindowSize(events.window(), width, height);
        for (int i = 0; i < 1000; ++i) {
            SDL_PumpEvents();
            SDL_Surface* surface = SDL_GetWindowSurface(events.window());
            if (surface && surface->w == width && surface->h == height) {
                SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
                return true;
            }
            SDL_Delay(10);
        }
        return false;
    }
    // The black graph window of the review drawn at the screen's size: where Draw_Review puts it.
    static RectType Graph_Window(int width, int height) {
        Set_Screen_Height(height);
        SurfaceType s = SurfaceType::Create_Opaque(width, height);
        return Draw_Review(s, summary, 0, {}).window;
    }

    std::vector<Historical_Record> history;
    static constexpr Review_Summary summary{true, MenuCommand::BEGINNER, 900.0, 40, 7};
};

TEST_F(Review_Window_Test, EscapeContinuesAndClosingTheWindowEndsIt) {
    Push_Key(SDLK_ESCAPE);
    EXPECT_FALSE(Review(summary, history, events));  // returns: the test would hang otherwise
    SurfaceType screen = events.resurface();
    const RectType g = Graph_Window(screen.width(), screen.height());
    EXPECT_EQ(*Get_Pixel(screen, {g.left + 40, g.bottom() - 5}), (Colour4{0, 0, 0, 255}));

    Push_Window_Event(SDL_WINDOWEVENT_CLOSE);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_TRUE(Review(summary, history, events)) << "a close must end the program";
}

TEST_F(Review_Window_Test, ACloseThatComesWithAResizeEndsIt) {
    for (bool close_first : {true, false}) {
        SCOPED_TRACE(close_first ? "close, then resize" : "resize, then close");
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        if (close_first) SDL_PushEvent(&quit);
        Push_Window_Event(SDL_WINDOWEVENT_SIZE_CHANGED);
        if (!close_first) SDL_PushEvent(&quit);
        Push_Key(SDLK_ESCAPE);  // ends a review that lost the close, rather than hanging
        EXPECT_TRUE(Review(summary, history, events));
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
}

TEST_F(Review_Window_Test, AResizeRedrawsAtTheNewSize) {
    ASSERT_TRUE(Resize(1440, 1080));
    Push_Window_Event(SDL_WINDOWEVENT_SIZE_CHANGED);
    Push_Key(SDLK_ESCAPE);
    EXPECT_FALSE(Review(summary, history, events));
    // The resize did not end the review: the Escape after it did.
    SDL_PumpEvents();
    EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_KEYDOWN), 0);
    SurfaceType screen = events.resurface();
    ASSERT_EQ(screen.height(), 1080);
    const RectType g = Graph_Window(screen.width(), screen.height());
    EXPECT_GT(g.width, 1440 / 2);
    // The graph window's grey frame where the large layout puts it.
    EXPECT_EQ(*Get_Pixel(screen, {g.left, g.top + g.height / 2}), (Colour4{128, 128, 128, 255}));
}

// A wider window keeps the same letterboxed area: the review drawn again after such a
// resize must bring its menu back over the redrawn screen.
TEST_F(Review_Window_Test, AResizeOfTheBandsOnlyKeepsTheMenu) {
    ASSERT_TRUE(Resize(1600, 900));
    SurfaceType before = events.resurface();
    ASSERT_TRUE(Resize(1800, 900));
    SurfaceType screen = events.resurface();
    ASSERT_EQ((SurfacePosition{screen.width(), screen.height()}),
              (SurfacePosition{before.width(), before.height()}));
    Push_Window_Event(SDL_WINDOWEVENT_SIZE_CHANGED);
    Push_Key(SDLK_ESCAPE);
    EXPECT_FALSE(Review(summary, history, events)) << "the window was not closed";
    screen = events.resurface();
    // The review without its menu, drawn alike: the menu's centre must differ from it.
    SurfaceType bare = SurfaceType::Create_Opaque(screen.width(), screen.height());
    Draw_Review(bare, summary, 0, Graph_Samples(history, 0));
    const SurfacePosition centre{screen.width() * 3 / 4, screen.height() / 2};
    int differing = 0;
    for (int y = centre.y - 20; y < centre.y + 20; ++y) {
        for (int x = centre.x - 40; x < centre.x + 40; ++x)
            differing += *Get_Pixel(screen, {x, y}) != *Get_Pixel(bare, {x, y});
    }
    EXPECT_GT(differing, 100) << "no menu on the review after the resize";
}

}  // namespace
}  // namespace tolvane
