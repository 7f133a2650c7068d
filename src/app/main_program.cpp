// One run of the program, step by step from the banner to saving the settings.
#include "app/main_program.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <stdexcept>

#include "app/main_menu.h"
#include "app/options.h"
#include "base/config.h"
#include "base/primitives.h"
#include "base/version.h"
#include "canvas/compatibility.h"
#include "canvas/font.h"
#include "canvas/frame_clock.h"
#include "canvas/mail.h"
#include "canvas/menu.h"
#include "canvas/resource.h"
#include "canvas/screen_height.h"
#include "canvas/sound.h"
#include "game/save_game.h"
#include "play/game.h"
#include "play/season_draw.h"
#include "play/watch_strip.h"
#include "seasons/alien_invasion.h"
#include "seasons/quakes.h"
#include "tutorial/tutor.h"

namespace tolvane {

namespace {

std::string_view current_step = "starting";
std::optional<std::string> shown_failure;

void Step(std::string_view what) { current_step = what; }

// Raised when the media library or its text rendering cannot start.
class MediaLibraryError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Opens the audio device; on failure prints why and gives false.
bool Open_Audio() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 || Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 2048) != 0) {
        std::fputs(tr_f("Sound initialization failed. %s\n", SDL_GetError()).c_str(), stdout);
        std::fflush(stdout);
        return false;
    }
    return true;
}

bool Audio_Is_Open() {
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    return Mix_QuerySpec(&frequency, &format, &channels) != 0;
}

std::string Version_Text(const SDL_version& v) {
    return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
}

void Initialise_Media_Library() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        throw MediaLibraryError(std::string("Unable to start the display: ") + SDL_GetError());
    }
    // With no display to talk to, the media library falls back to a driver that draws
    // nowhere, and the game would run unseen for ever.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (Invisible_Driver_Chosen(driver, SDL_getenv("SDL_VIDEODRIVER"))) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw MediaLibraryError(
            std::string("Unable to start the display: no display was found (the only video "
                        "driver left was ") +
            driver + "); set DISPLAY, or name a driver in SDL_VIDEODRIVER");
    }
    if (TTF_WasInit() == 0 && TTF_Init() != 0) {
        throw MediaLibraryError(std::string("Unable to start text rendering: ") + TTF_GetError());
    }
    SDL_version linked;
    SDL_GetVersion(&linked);
    config::Set_Media_Library_Version("SDL " + Version_Text(linked));
}

// A watched recording that cannot even be set up: its error stays in the window, on the
// control strip, until the player closes it.
void Show_Watch_Failure(Events& event, const std::string& text) {
    std::cout << tr_f("Playback error: %s", text.c_str()) << std::endl;
    Watch_View view;
    view.error = true;
    view.status.push_back(tr("Playback error:"));
    for (std::size_t at = 0; at <= text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        if (end > at) view.status.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    view.season = "No";
    view.pace = "Stopped";
    Watch_Strip strip;
    std::vector<std::string> notices;
    for (;;) {
        SurfaceType screen = event.resurface();
        screen.Fill(Colour{0, 0, 0});
        SurfaceType map = screen.Sub_Surface({0, 0, screen.height(), screen.height()});
        strip.Draw(map, view);
        // A refused fullscreen is told here too, beside the strip.
        for (std::string& notice : event.Take_Notices()) notices.push_back(std::move(notice));
        Draw_Notices(screen, notices, screen.width() * 3 / 4);
        event.Update_Window();
        Event e = event.wait();
        while (e.type != Event_Kind::EMPTY && e.type != Event_Kind::QUIT) e = event.poll();
        if (e.type == Event_Kind::QUIT) return;
    }
}

extern "C" void On_Close_Signal(int) { Request_Quit(); }

// A desktop that logs out sends SIGTERM or SIGHUP: both close the window as its close button
// does, so that the game in progress is autosaved. The handler only sets a flag, which the
// event source turns into a close in the loop. Installed after the media library, whose own
// handler it replaces.
void Install_Close_Signals() {
    struct sigaction action {};
    action.sa_handler = On_Close_Signal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

// The window's size checked against the display present: one larger than it shrinks to fit.
void Fit_Settings_To_Display(Config& settings) {
    SurfacePosition display{0, 0};
    SDL_Rect usable{};
    if (SDL_GetNumVideoDisplays() > 0 && SDL_GetDisplayUsableBounds(0, &usable) == 0)
        display = {usable.w, usable.h};
    const SurfacePosition fitted = Fit_To_Display({settings.width, settings.height}, display);
    settings.width = fitted.x;
    settings.height = fitted.y;
}

}  // namespace

const std::optional<std::string>& Shown_Failure() { return shown_failure; }

std::string_view Current_Step() { return current_step; }

bool Invisible_Driver_Chosen(const char* driver, const char* named) {
    if (!driver || (named && *named)) return false;
    const std::string_view name = driver;
    return name == "offscreen" || name == "dummy";
}

void Open_Window_With_Fallback(const std::function<void(int width, int height)>& open, Config& settings) {
    try {
        open(settings.width, settings.height);
        return;
    } catch (const WindowError& e) {
        if (settings.width == MINIMUM_WIDTH && settings.height == MINIMUM_HEIGHT) throw;
        // TRANSLATORS: a refusal of the window system, the refused size and the size tried next.
        std::cout << tr_f("%s at %d x %d; trying %d x %d", e.what(), settings.width, settings.height, MINIMUM_WIDTH,
                          MINIMUM_HEIGHT)
                  << std::endl;
    }
    settings.width = MINIMUM_WIDTH;
    settings.height = MINIMUM_HEIGHT;
    open(settings.width, settings.height);
}

std::string Banner() {
    return "\n" + std::string(TITLE) + "\n" + std::string(ATTRIBUTION) + "\nVersion " + Encode(VERSION) +
           "\n\n";
}

int Main(const std::filesystem::path& data_dir, const std::vector<std::string>& args, Events& event) {
    Step("printing the banner");
    std::cout << Banner() << std::flush;

    Step("setting the data directory");
    Set_DATA_DIR(data_dir);

    shown_failure.reset();
    Step("reading the command line");
    Options options = Parse_Options(args);
    // The installed program answers these before Main; a driver that calls Main directly
    // gets the same answer, and nothing is loaded or opened.
    if (options.help || options.version) {
        std::cout << (options.help ? Help_Text(Running_Places(data_dir)) : Version_Text()) << std::flush;
        return 0;
    }
    const bool watch = options.watch.has_value();

    Step("loading the settings");
    // Watching writes no settings: there --safe only starts from the defaults.
    config::Initialise(options.safe && !watch);
    if (options.safe && watch) cfg.Reset();

    Step("clearing what interrupted saves left");
    Remove_Interrupted_Saves();

    Step("resetting the messages");
    Initialise_Mail();
    Install_Mail();

    event.is_testing = event.is_testing || options.is_testing;

    Step("opening the audio device");
    bool sound = !options.no_sound && Open_Audio();

    Step("reading the play mode");
    PlayMode mode = Play_Mode_Of(options);
    // The level of a recorded game, read now so that a bad --challenge ends the run before
    // the window opens.
    std::optional<MenuCommand> level;
    if (mode == PlayMode::RECORD) level = Challenge_Level(options);

    Step("starting the media library");
    Initialise_Media_Library();
    Install_Close_Signals();

    if (sound && !Audio_Is_Open()) sound = Open_Audio();
    if (sound) {
        Install_Sound();
    } else {
        No_Sound();
    }

    Step("applying the test height");
    bool resizable = true;
    if (options.test_height) {
        cfg.height = Test_Height(*options.test_height);
        cfg.width = static_cast<int>(cfg.height * EXPECTED_ASPECT_RATIO);
        if (!watch) config::Save();
        resizable = false;
    } else {
        Fit_Settings_To_Display(cfg);
    }

    Step("loading the data files");
    Initialise();

    // The modules that follow the screen height join its notification before the window opens.
    Join_Screen_Height(Screen_Height_Slot::Tutorial, [](int height) { tutor::Set_Screen_Height(height); });
    Join_Storm_Screen_Height();

    Step("creating the frame clock");
    Frame_Clock clock;

    Step("opening the window");
    Open_Window_With_Fallback([&](int width, int height) { event.Open_Window(width, height, resizable); },
                              cfg);
    int window_height = 0;
    // A test height is an exact window; otherwise the player's choice, or this run's.
    if (!options.test_height && Start_Fullscreen(options, cfg.fullscreen)) event.Set_Fullscreen(true);
    SDL_GetWindowSize(event.window(), nullptr, &window_height);
    Set_Screen_Height(window_height);
    event.Set_Icon(Load_Image(Images::i32));
    set_allow_screensaver(true);
    event.Show_Window(std::string(TITLE));
    // The stored size is the drawable area's: with the window manager's frame it may not fit.
    if (!options.test_height) event.Fit_Frame_To_Display();

    Step("making the season sounds");
    Init_Aliens();
    Init_Quakes();

    int return_code = 0;
    if (mode != PlayMode::OFF) {
        Step("running the one game");
        return_code = 1;
        try {
            if (watch) {
                Step("watching a recording");
                std::optional<Game> game;
                try {
                    game.emplace(event, clock, std::nullopt, level, mode, *options.watch, "", true);
                } catch (const PlaybackError& e) {
                    shown_failure = e.what();
                    Show_Watch_Failure(event, e.what());
                }
                if (game) {
                    game->Main_Loop();
                    // A damaged recording fails the run however far the viewer got.
                    shown_failure = game->Watch_Damage();
                    if (!shown_failure) return_code = 0;
                }
            } else {
                Game game(event, clock, std::nullopt, level, mode, options.playback.value_or(""),
                          options.record.value_or(""));
                game.Main_Loop();
            }
        } catch (const PlaybackEOF&) {
            std::cout << tr("End of playback") << std::endl;
            return_code = 0;
        }
    } else {
        Step("running the main menu");
        Main_Menu_Loop(std::string(TITLE), clock, event);
    }

    // Watching leaves the player's settings as they were, window size included.
    if (!watch) {
        Step("saving the settings");
        config::Save();
    }

    Step("shutting down");
    if (event.is_testing) return return_code;
    event.Close_Window();
    if (sound) {
        Uninstall_Sound();
        Mix_CloseAudio();
    }
    // The cached fonts must be closed while text rendering still runs.
    The_Font() = Font{};
    TTF_Quit();
    SDL_Quit();
    return return_code;
}

}  // namespace tolvane
