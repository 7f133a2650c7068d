// The game screen in a real window (needs an X display): a restore lays the map's backdrop
// out for the restored game, and every pixel that a played game changes is presented.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "app/app_test_support.h"
#include "base/config.h"
#include "canvas/draw.h"
#include "canvas/events.h"
#include "canvas/font.h"
#include "canvas/frame_clock.h"
#include "canvas/mail.h"
#include "canvas/resource.h"
#include "canvas/screen_height.h"
#include "game/game_data.h"
#include "game/pause.h"
#include "game/save_game.h"
#include "play/game.h"
#include "play/particle_draw.h"
#include "screen/canvas/media_support.h"

namespace tolvane {
namespace {

class Game_Window_Test : public testing_media::Window_Fixture {
  protected:
    Game_Window_Test() : Window_Fixture("Tolvane game test") {}

    testing::TempDir home_dir;
    testing::EnvGuard home{"HOME", home_dir.path().string()};
    testing::EnvGuard appdata{"APPDATA", std::nullopt};
    Frame_Clock clock;
};

TEST_F(Game_Window_Test, ARestoreLaysTheBackdropOutForTheRestoredGame) {
    Game game(events, clock, std::nullopt, MenuCommand::BEGINNER, PlayMode::OFF, "", "");
    const int now = game.Data().backdrop_rotation;
    const int restored = (now + 3) % 8;
    // A save of this game turned another way.
    game.Data().backdrop_rotation = restored;
    ASSERT_EQ(Save(game.Data(), MenuCommand::SAVE2, "turned"), std::nullopt);
    game.Data().backdrop_rotation = now;

    const SurfaceType back = Load_Image(Images::back);
    const int side = game.Layout().backdrop_side;
    const auto bytes = [](const SurfaceType& s) { return testing_media::Pixel_Bytes(s); };
    ASSERT_EQ(bytes(game.Backdrop()), bytes(Map_Backdrop(back, now, side)));
    ASSERT_NE(bytes(Map_Backdrop(back, now, side)), bytes(Map_Backdrop(back, restored, side)))
        << "the two orientations look alike: the test proves nothing";

    game.Restore(MenuCommand::SAVE2);
    ASSERT_EQ(game.Data().backdrop_rotation, restored);
    EXPECT_EQ(bytes(game.Backdrop()), bytes(Map_Backdrop(back, restored, side)));
}

// Watches what a game presents: each present must take every pixel of the window that
// changed since the last one, or the player sees a stale picture there.
class Present_Check {
  public:
    void operator()(const SurfaceType& window, const std::vector<RectType>& areas, bool all) {
        ++presents;
        if (!shown || shown.width() != window.width() || shown.height() != window.height()) {
            shown = SurfaceType::Create_Like(window, window.width(), window.height());
            all = true;
        }
        if (!all) Compare(window, areas);
        partial += !all;
        shown.Copy_Pixels(window, window.Rect());
    }

    int presents = 0, partial = 0;
    long unshown = 0;
    std::string first_unshown;

  private:
    void Compare(const SurfaceType& window, const std::vector<RectType>& areas) {
        const SDL_Surface* now = window.sdl();
        const SDL_Surface* before = shown.sdl();
        const int bytes = now->format->BytesPerPixel;
        std::vector<char> covered(static_cast<std::size_t>(now->w));
        for (int y = 0; y < now->h; ++y) {
            const auto* a = static_cast<const Uint8*>(now->pixels) + y * now->pitch;
            const auto* b = static_cast<const Uint8*>(before->pixels) + y * before->pitch;
            if (std::memcmp(a, b, static_cast<std::size_t>(now->w) * bytes) == 0) continue;
            std::fill(covered.begin(), covered.end(), 0);
            for (const RectType& r : areas) {
                if (y < r.top || y >= r.bottom()) continue;
                for (int x = std::max(r.left, 0); x < std::min(r.right(), now->w); ++x) covered[x] = 1;
            }
            for (int x = 0; x < now->w; ++x) {
                if (covered[x] || std::memcmp(a + x * bytes, b + x * bytes, bytes) == 0) continue;
                if (unshown++ == 0) {
                    first_unshown = "(" + std::to_string(x) + ", " + std::to_string(y) + ") at present " +
                                    std::to_string(presents);
                }
            }
        }
    }

    SurfaceType shown;
};

void Push_Key(SDL_Keycode key) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    SDL_PushEvent(&e);
    e.type = SDL_KEYUP;
    SDL_PushEvent(&e);
}

void Push_Key_Down(SDL_Keycode key, Uint16 mod = KMOD_NONE) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
}

void Push_Text(const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    SDL_strlcpy(e.text.text, text, sizeof(e.text.text));
    SDL_PushEvent(&e);
}

void Push_Focus(bool gained) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&e);
}

void Push_Motion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    SDL_PushEvent(&e);
}

void Push_Quit() {
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
}

// Every changed pixel is presented, while most presents take only part of the window: played
// back through the seasons (the quake shakes the map, aliens and storms move over it, messages
// come and go, the layout is made anew now and then), in the tutorial with its box over the
// map, and watched with the viewer's strip shown, a jump, the key help, a pause and the strip
// hidden again.
TEST_F(Game_Window_Test, EveryPixelThatChangesIsPresented) {
    Initialise_Mail();
    Install_Mail();
    const std::filesystem::path recordings = std::filesystem::path(TOLVANE_SOURCE_DIR) / "tests/data/recordings";
    struct Run {
        const char* name;
        std::optional<MenuCommand> challenge;
        const char* recording;
        bool watch;
        // Input given when the present of that number is made; the run ends at a close. A
        // paused game waits for input, so the input that resumes it comes at the next present.
        std::function<void(int present)> input;
    };
    const Run runs[] = {
        {"seasons played back", std::nullopt, "seasons_beginner.rec", false, [](int) {}},
        {"a window game played back", std::nullopt, "window_beginner.rec", false, [](int) {}},
        {"the tutorial", MenuCommand::TUTORIAL, "", false,
         [](int present) {
             if (present == 60) Push_Key(SDLK_SPACE);  // paused: the notice shows
             if (present == 61) Push_Key(SDLK_SPACE);
             if (present == 150) Push_Quit();
         }},
        {"watching", std::nullopt, "seasons_beginner.rec", true,
         [](int present) {
             if (present == 5) Push_Motion(300, 300);  // the strip shows
             if (present == 20) Push_Key(SDLK_RIGHT);
             if (present == 40) Push_Key(SDLK_F1);  // the key help, then any key closes it
             if (present == 41) Push_Key(SDLK_a);
             if (present == 60) Push_Key(SDLK_SPACE);
             if (present == 61) Push_Key(SDLK_SPACE);
             if (present == 250) Push_Quit();  // the strip has hidden again by now
         }},
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(run.name);
        const PlayMode mode = *run.recording ? PlayMode::PLAYBACK : PlayMode::OFF;
        const std::string recording = *run.recording ? (recordings / run.recording).string() : "";
        Present_Check check;
        {
            Game game(events, clock, std::nullopt, run.challenge, mode, recording, "", run.watch);
            game.presents_per_second = 0;  // every frame
            game.on_present = [&](const SurfaceType& window, const std::vector<RectType>& areas, bool all) {
                check(window, areas, all);
                run.input(check.presents);
            };
            if (mode == PlayMode::PLAYBACK && !run.watch) {
                EXPECT_THROW(game.Main_Loop(), PlaybackEOF);
            } else {
                game.Main_Loop();
            }
        }
        EXPECT_EQ(check.unshown, 0) << "first at " << check.first_unshown;
        EXPECT_GT(check.partial, check.presents / 2) << check.presents << " presents";
    }
    Uninstall_Mail();
    Initialise_Mail();
}

// F1 and ? open the key help, ? however the keyboard's layout gives it: a key of its own,
// Shift (either) and /, or any key whose press types "?". Nothing else does. Each key is pressed in a running game; the help,
// which holds the game, is closed again before the next.
TEST_F(Game_Window_Test, OnlyF1AndTheQuestionMarkOpenTheKeyHelp) {
    // `text` is what the window system typed with the press, where it typed anything.
    const struct {
        const char* what;
        SDL_Keycode key;
        Uint16 mod;
        const char* text;
        bool opens;
    } keys[] = {
        {"F1", SDLK_F1, KMOD_NONE, nullptr, true},
        {"Shift and F1", SDLK_F1, KMOD_LSHIFT, nullptr, true},
        {"? on a key of its own", SDLK_QUESTION, KMOD_NONE, "?", true},
        {"left Shift and /", SDLK_SLASH, KMOD_LSHIFT, nullptr, true},
        {"right Shift and /", SDLK_SLASH, KMOD_RSHIFT, "?", true},
        {"Shift and ß, a German keyboard's ?", 0xDF, KMOD_LSHIFT, "?", true},
        {"Shift and comma, a French keyboard's ?", SDLK_COMMA, KMOD_RSHIFT, "?", true},
        {"/", SDLK_SLASH, KMOD_NONE, "/", false},
        {"Shift and 7, a German keyboard's /", SDLK_7, KMOD_LSHIFT, "/", false},
        {"Shift and ß without a text", 0xDF, KMOD_LSHIFT, nullptr, false},
        {"Ctrl and /", SDLK_SLASH, KMOD_LCTRL, nullptr, false},
        {"F2", SDLK_F2, KMOD_NONE, nullptr, false},
        {"H", SDLK_h, KMOD_NONE, "h", false},
        {"Shift and H", SDLK_h, KMOD_LSHIFT, "H", false},
    };
    constexpr int COUNT = static_cast<int>(std::size(keys));
    // Key i is pressed at present 10 + 3i and read at the next; the help is closed then.
    std::vector<std::optional<bool>> opened(COUNT);
    std::vector<bool> closed(COUNT, false);
    Game game(events, clock, std::nullopt, MenuCommand::BEGINNER, PlayMode::OFF, "", "");
    game.presents_per_second = 0;
    int presents = 0;
    game.on_present = [&](const SurfaceType&, const std::vector<RectType>&, bool) {
        const int step = ++presents - 10;
        if (step < 0) return;
        const int i = step / 3;
        if (i >= COUNT) {
            Push_Quit();
            return;
        }
        const bool open = game.Pauses().Has(Pause_Reason::HELP);
        switch (step % 3) {
            case 0:
                Push_Key_Down(keys[i].key, keys[i].mod);
                if (keys[i].text) Push_Text(keys[i].text);
                break;
            case 1:
                opened[i] = open;
                if (open) Push_Key(SDLK_a);  // any key closes it
                break;
            case 2:
                closed[i] = !open;
                break;
        }
    };
    game.Main_Loop();
    for (int i = 0; i < COUNT; ++i) {
        SCOPED_TRACE(keys[i].what);
        ASSERT_TRUE(opened[i].has_value()) << "the game ended before the key was read";
        EXPECT_EQ(*opened[i], keys[i].opens);
        EXPECT_TRUE(closed[i]) << "the help stayed open";
    }
}

// Tab held as the window loses the focus: the window system may never send its release, and
// the game must not come back at ten times its speed.
TEST_F(Game_Window_Test, TabHeldAsTheFocusGoesEndsFastForward) {
    Game game(events, clock, std::nullopt, MenuCommand::BEGINNER, PlayMode::OFF, "", "");
    game.presents_per_second = 0;
    int presents = 0;
    bool fast_while_held = false, paused_without_focus = false, fast_after = true, paused_after = true;
    game.on_present = [&](const SurfaceType&, const std::vector<RectType>&, bool) {
        switch (++presents) {
            case 5:
                Push_Key_Down(SDLK_TAB);
                break;
            case 6:
                fast_while_held = game.Fast_Forward();
                Push_Focus(false);
                break;
            case 7:
                // A paused game waits for input: the focus comes back at this present.
                paused_without_focus = game.Pauses().Has(Pause_Reason::FOCUS);
                Push_Focus(true);
                break;
            case 8:
                fast_after = game.Fast_Forward();
                paused_after = game.Pauses().Any();
                Push_Quit();
                break;
            default:
                break;
        }
    };
    game.Main_Loop();
    ASSERT_TRUE(fast_while_held) << "Tab did not run the game fast";
    ASSERT_TRUE(paused_without_focus) << "the game did not see the focus go";
    EXPECT_FALSE(paused_after) << "the game did not see the focus come back";
    EXPECT_FALSE(fast_after) << "the game came back at fast forward";
}

// Keys typed faster than a frame: Escape, R and 1 read in one frame must open the game's
// menu, then the slots, then restore slot 1, each key reaching what the one before opened.
TEST_F(Game_Window_Test, KeysTypedWithinOneFrameReachTheMenusTheyOpen) {
    Game game(events, clock, std::nullopt, MenuCommand::BEGINNER, PlayMode::OFF, "", "");
    const int now = game.Data().backdrop_rotation;
    const int restored = (now + 3) % 8;
    game.Data().backdrop_rotation = restored;
    ASSERT_EQ(Save(game.Data(), SLOTS[0], "turned"), std::nullopt);
    game.Data().backdrop_rotation = now;
    game.presents_per_second = 0;
    int presents = 0;
    std::optional<int> rotation;
    bool menu_after = true;
    game.on_present = [&](const SurfaceType&, const std::vector<RectType>&, bool) {
        switch (++presents) {
            case 5:
                Push_Key(SDLK_ESCAPE);
                Push_Key(SDLK_r);
                Push_Key(SDLK_1);
                break;
            case 6:
                rotation = game.Data().backdrop_rotation;
                menu_after = game.Pauses().Has(Pause_Reason::MENU);
                Push_Quit();
                break;
            default:
                break;
        }
    };
    game.Main_Loop();
    EXPECT_EQ(rotation, restored) << "slot 1 was not restored";
    EXPECT_FALSE(menu_after) << "a menu still waits for a key";
}

// The City panel in danger flashes while the game runs, and stands in its readable phase
// whenever the game stands still: paused, behind its menu, behind the key help. Each hold
// is sampled over more than a whole flash, so a flash behind it cannot go unseen.
TEST_F(Game_Window_Test, TheCityPanelStandsInItsReadablePhaseWhileTheGameStandsStill) {
    constexpr Colour DARK_BACK{100, 0, 0};  // the panel's background in the flash's dark phase
    const struct {
        const char* what;
        SDL_Keycode hold, release;
    } holds[] = {
        {"running", 0, 0},
        {"paused", SDLK_SPACE, SDLK_SPACE},
        {"behind the menu", SDLK_ESCAPE, SDLK_ESCAPE},
        {"behind the key help", SDLK_F1, SDLK_a},
    };
    constexpr int SAMPLES = 8;
    constexpr Uint32 SPACING_MS = 150;  // 8 samples span 1050 ms: more than two phases
    std::vector<int> dark(std::size(holds), 0), seen(std::size(holds), 0);
    Game game(events, clock, std::nullopt, MenuCommand::BEGINNER, PlayMode::OFF, "", "");
    game.presents_per_second = 0;
    const RectType panel = game.Layout().global_stats_rect;
    std::size_t hold = 0;
    int presents_in_hold = 0;
    Uint32 last_sample = 0;
    game.on_present = [&](const SurfaceType& window, const std::vector<RectType>&, bool) {
        // The City's steam is kept in danger, so that its panel flashes.
        game.Data().net->hub->steam.charge = 3.0;
        if (hold >= std::size(holds)) return;
        const int n = ++presents_in_hold;
        if (n == 1 && holds[hold].hold) Push_Key(holds[hold].hold);
        // The key is read after this frame's drawing: the frames after the next stand still.
        if (n < 4) {
            if (holds[hold].hold) Push_Motion(5, 5);  // a game standing still waits for input
            return;
        }
        while (SDL_GetTicks() - last_sample < SPACING_MS) SDL_Delay(5);
        last_sample = SDL_GetTicks();
        const SDL_Surface* s = window.sdl();
        Uint32 value = 0;
        std::memcpy(&value,
                    static_cast<const Uint8*>(s->pixels) + (panel.top + 2) * s->pitch +
                        (panel.left + 2) * s->format->BytesPerPixel,
                    s->format->BytesPerPixel);
        Uint8 r = 0, g = 0, b = 0;
        SDL_GetRGB(value, s->format, &r, &g, &b);
        dark[hold] += Colour{r, g, b} == DARK_BACK;
        if (++seen[hold] < SAMPLES) {
            if (holds[hold].hold) Push_Motion(5, 5);
            return;
        }
        if (holds[hold].release) Push_Key(holds[hold].release);
        ++hold;
        presents_in_hold = 0;
        if (hold == std::size(holds)) Push_Quit();
    };
    game.Main_Loop();
    ASSERT_EQ(hold, std::size(holds)) << "the game ended before every hold was sampled";
    for (std::size_t i = 0; i < std::size(holds); ++i) {
        SCOPED_TRACE(holds[i].what);
        if (holds[i].hold) {
            EXPECT_EQ(dark[i], 0) << "the panel flashed while the game stood still";
        } else {
            EXPECT_GT(dark[i], 0) << "the running game's panel never showed its dark phase";
        }
    }
}

// A pipe's dots are painted over each frame where they were last drawn. Switching into
// fullscreen and back changes the map's scale, and each switch must show the frame that a
// fresh drawing at the new size shows, with no speck where the other size drew a dot.
TEST_F(Game_Window_Test, EachFullscreenSwitchShowsTheFrameDrawnAfresh) {
    const char* const switches[] = {"into fullscreen", "back to the window"};
    enum class Step { RUN, PAUSE, SWITCH, SWITCHED, REDRAWN, DONE } step = Step::RUN;
    constexpr int BOUND = 600;  // presents to wait for a switch, however slow the machine
    Game game(events, clock, std::nullopt, MenuCommand::BEGINNER, PlayMode::OFF, "", "");
    game.presents_per_second = 0;
    std::size_t at = 0;
    int n = 0;
    bool dots_shown = false, timed_out = false;
    SurfacePosition window_size{}, size_after{}, drawn_before{};
    SurfaceType switched;
    std::vector<long> differing(std::size(switches), -1);
    std::vector<std::string> first_differing(std::size(switches));
    const auto next = [&](Step s) {
        step = s;
        n = 0;
    };
    const auto Window_Size = [&] {
        SurfacePosition size;
        SDL_GetWindowSize(events.window(), &size.x, &size.y);
        return size;
    };
    const auto Drawn_Size = [](const SurfaceType& drawn) { return SurfacePosition{drawn.width(), drawn.height()}; };
    game.on_present = [&](const SurfaceType& window, const std::vector<RectType>&, bool) {
        ++n;
        // The steam's particles are made anew with each layout: the same looks each time.
        Particle_Generator().seed(5);
        switch (step) {
            case Step::RUN:
                if (n < 30) return;
                for (const auto& pipe : game.Data().net->pipe_list)
                    dots_shown |= !pipe->dot_positions.empty();
                Push_Key(SDLK_SPACE);
                next(Step::PAUSE);
                break;
            case Step::PAUSE:
                if (n == 4) {
                    // Fullscreen covers the desktop; the window comes back at its old size.
                    if (at == 0) {
                        window_size = Window_Size();
                        SDL_Rect desktop{};
                        if (SDL_GetDisplayBounds(0, &desktop) != 0) {
                            ADD_FAILURE() << SDL_GetError();
                            next(Step::DONE);
                            break;
                        }
                        size_after = {desktop.w, desktop.h};
                    } else {
                        size_after = window_size;
                    }
                    drawn_before = Drawn_Size(window);
                    Push_Key(SDLK_F11);
                    next(Step::SWITCH);
                }
                break;
            case Step::SWITCH:
                // The drawn frame must have the new size too, not only the window.
                if (n > BOUND) {
                    timed_out = true;
                    next(Step::DONE);
                } else if (Window_Size() == size_after && Drawn_Size(window) != drawn_before) {
                    next(Step::SWITCHED);
                }
                break;
            case Step::SWITCHED:
                // A few frames after the switch, what it shows; then the same size laid out anew.
                if (n == 3) {
                    switched = window.Copy();
                    SDL_Event e{};
                    e.type = SDL_WINDOWEVENT;
                    e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
                    e.window.data1 = window.width();
                    e.window.data2 = window.height();
                    SDL_PushEvent(&e);
                    next(Step::REDRAWN);
                }
                break;
            case Step::REDRAWN:
                if (n == 3) {
                    differing[at] = 0;
                    const auto a = testing_media::Pixel_Bytes(switched),
                               b = testing_media::Pixel_Bytes(window);
                    EXPECT_EQ(a.size(), b.size()) << switches[at] << ": the size changed again";
                    for (std::size_t i = 0; i < std::min(a.size(), b.size()); i += 4) {
                        if (std::memcmp(&a[i], &b[i], 4) == 0) continue;
                        if (differing[at]++ == 0) {
                            const long p = static_cast<long>(i / 4);
                            first_differing[at] = "(" + std::to_string(p % window.width()) + ", " +
                                                  std::to_string(p / window.width()) + ")";
                        }
                    }
                    if (++at < std::size(switches)) {
                        next(Step::PAUSE);
                        n = 3;
                    } else {
                        next(Step::DONE);
                    }
                }
                break;
            case Step::DONE:
                Push_Quit();
                return;
        }
        Push_Motion(5, 5);  // a paused game waits for input
    };
    game.Main_Loop();
    ASSERT_FALSE(timed_out) << switches[at] << ": the window never took " << size_after.x << " x "
                            << size_after.y;
    ASSERT_TRUE(dots_shown) << "no pipe showed its dots: the test proves nothing";
    for (std::size_t i = 0; i < std::size(switches); ++i) {
        SCOPED_TRACE(switches[i]);
        EXPECT_EQ(differing[i], 0) << "first at " << first_differing[i];
    }
}

}  // namespace
}  // namespace tolvane
