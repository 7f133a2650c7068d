// The viewer of a watched recording: keys, the strip's click, jumps, the end and damage.
#include "play/viewer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <climits>
#include <iostream>

#include "base/language.h"
#include "canvas/menu.h"
#include "game/film.h"
#include "game/game_data.h"
#include "game/seek.h"
#include "game/snapshot.h"

namespace tolvane {

namespace {

// How long each frame prepares the film, and how long a jump works between looks at the input.
constexpr std::chrono::milliseconds PREPARE_BUDGET{1};
constexpr std::chrono::milliseconds COUNT_BUDGET{6};
constexpr std::chrono::milliseconds IDLE_PREPARE_BUDGET{20};
constexpr std::chrono::milliseconds JUMP_SLICE{30};

}  // namespace

Viewer::Viewer(Viewer_Host& viewer_host, std::string recording)
    : host(viewer_host), file(std::move(recording)) {
    frames_before = std::lround(host.Viewed_Game().game_time.time() * FRAME_RATE);
    // The tutor's lessons are one for the whole program and live outside a game's snapshot:
    // a tutorial jumps by replaying from its start.
    if (host.Viewed_Game().challenge != MenuCommand::TUTORIAL) {
        // The film's games are for jumping: their messages and sounds belong to nobody.
        Muted_Feedback muted;
        film = std::make_unique<Film>(file);
    }
    if (film) {
        if (const std::optional<long> last = film->Last_Frame()) {
            last_frame = *last;
        } else {
            // A recording without its end (an older one, or one cut short) shows its first
            // frame at once; the film counts it through as it prepares.
            counting = true;
            std::cout << tr("The recording has no end record: its length is counted as it plays") << std::endl;
        }
    } else {
        // A tutorial ends with its lessons: short enough to count through now. A damaged
        // recording plays up to its damage, where the watched game stops too.
        bool damaged = false;
        std::string text;
        last_frame = Recording_Frames(file, &damaged, &text);
        if (damaged) {
            damage = text;
            std::cout << tr_f("The recording is damaged: it plays up to frame %ld", last_frame) << std::endl;
        }
    }
    Keep_Strip_Up();
}

Viewer::~Viewer() = default;

bool Viewer::Preparing() const { return film && !film->Prepared(); }

void Viewer::Prepare(bool idle) {
    if (!Preparing()) return;
    // While the length is unknown, the film takes a share of each frame's time, so that the
    // count ends soon without slowing the pace watched; idle frames leave it most of theirs.
    std::chrono::milliseconds budget = PREPARE_BUDGET;
    if (idle) {
        budget = IDLE_PREPARE_BUDGET;
    } else if (counting && pace.Frame_Rate() > 0) {
        budget = std::clamp(std::chrono::milliseconds(1000 / pace.Frame_Rate() / 4), PREPARE_BUDGET,
                            COUNT_BUDGET);
    }
    film->Work(budget);
    Learn_Length();
}

void Viewer::Learn_Length() {
    if (!film) return;
    // Damage the film met ahead of the shown frame is known from now on.
    if (film->Damage() && !damage) damage = *film->Damage();
    if (!counting) return;
    const std::optional<long> last = film->Last_Frame();
    last_frame = std::max({last_frame, frame, last.value_or(film->Known_Frames())});
    if (!last) return;
    counting = false;
    last_frame = *last;
    if (film->Damage())
        std::cout << tr_f("The recording is damaged: it plays up to frame %ld", last_frame) << std::endl;
    std::cout << tr_f("Counted: the recording plays to frame %ld", last_frame) << std::endl;
}

void Viewer::End_Count() {
    if (!counting) return;
    counting = false;
    last_frame = frame;
    std::cout << tr_f("Counted: the recording plays to frame %ld", last_frame) << std::endl;
}

void Viewer::Keep_Strip_Up() { strip_until = SDL_GetTicks() + WATCH_STRIP_SHOW_MS; }

void Viewer::Handle_Event(const Event& e) {
    Menu* menu = host.Shown_Menu();
    switch (e.type) {
        case Event_Kind::MOUSE_MOTION:
            Keep_Strip_Up();
            if (menu) menu->Mouse_Move(e.pos);
            break;
        case Event_Kind::MOUSE_BUTTON_DOWN: {
            Keep_Strip_Up();
            // A click where the strip is, or would be while hidden, shows it and jumps.
            const RectType area = strip.Shown_Area().value_or(Strip_Area(host.Map_Side(), 0));
            if (e.button == 1 && area.Contains(e.pos)) {
                Seek(Bar_Frame_At(Strip_Bar(area), e.pos.x, last_frame));
                Report();
            } else if (e.button == 1 && menu) {
                menu->Mouse_Down(e.pos);
            }
            break;
        }
        case Event_Kind::KEY_DOWN: {
            const Watch_Command command = Watch_Key(e.key);
            if (command == Watch_Command::NONE) {
                if (menu) {
                    menu->Key_Press(e.key);
                } else if (e.key == SDLK_ESCAPE) {
                    host.Open_Watch_Menu();
                }
                break;
            }
            Keep_Strip_Up();
            Do(command);
            break;
        }
        default:
            break;
    }
}

void Viewer::Do(Watch_Command command) {
    switch (command) {
        case Watch_Command::PAUSE:
            pace.paused = !pace.paused;
            break;
        case Watch_Command::FASTER:
            pace.Faster();
            break;
        case Watch_Command::SLOWER:
            pace.Slower();
            break;
        case Watch_Command::FORWARD:
            // While counting, the film finds where the recording ends if the jump passes it.
            Seek(Frame_After_Days(frame, WATCH_JUMP_DAYS, counting ? LONG_MAX : last_frame));
            break;
        case Watch_Command::BACK:
            Seek(Frame_After_Days(frame, -WATCH_JUMP_DAYS, last_frame));
            break;
        case Watch_Command::START:
            Seek(0);
            break;
        case Watch_Command::END:
            Seek(counting ? LONG_MAX : last_frame);
            break;
        case Watch_Command::TAKE_OVER:
            // A finished or damaged game has nothing to play on.
            if (at_end || error) break;
            host.Take_Over();
            break;
        case Watch_Command::NONE:
            break;
    }
    Report();
}

void Viewer::Report() {
    // Every message the game shows goes to its output; so does where the viewer stands.
    const std::string pace_label(pace.Label());
    if (counting) {
        // TRANSLATORS: where a watched recording stands while its length is still being
        // counted: its frame, of the furthest frame known so far, the game day and the speed.
        std::cout << tr_f("Watching: frame %ld of at least %ld, day %d, %s", frame, last_frame,
                          host.Viewed_Game().game_time.Get_Day(), pace_label.c_str())
                  << std::endl;
        return;
    }
    // TRANSLATORS: where a watched recording stands: its frame, of the last, the game day and
    // the speed ("Speed 2", or "Paused").
    std::cout << tr_f("Watching: frame %ld of %ld, day %d, %s", frame, last_frame,
                      host.Viewed_Game().game_time.Get_Day(), pace_label.c_str())
              << std::endl;
}

void Viewer::Seek(long target_frame) {
    target_frame = std::clamp(target_frame, 0L, counting ? LONG_MAX : last_frame);
    if (target_frame == frame && !error) return;
    host.Silence_Alarm();
    if (!film) {
        try {
            Recording_Seek seek = Seek_Recording(file, target_frame);
            frame = seek.frame;
            at_end = seek.at_end;
            error.reset();
            host.Adopt_Jump(seek.driver->Release(), at_end);
        } catch (const PlaybackError& e) {
            Stop_On_Error(e.what());
        }
        return;
    }
    film->Seek(target_frame);
    // A jump past the frames counted so far counts on, answering the window meanwhile.
    while (film->Work(JUMP_SLICE)) {
        if (host.Close_Asked()) {
            film->Cancel_Seek();
            Learn_Length();
            std::cout << tr("Jump given up") << std::endl;
            return;
        }
        Learn_Length();
    }
    Learn_Length();
    if (film->Error()) {
        Stop_On_Error(*film->Error());
        return;
    }
    // The shown game goes on from a copy of the film's game at the target, with a source
    // that reads the recording on from there.
    Driver& shown = film->Shown();
    Driver::Handover copy;
    auto source = std::make_shared<Play_and_Record>();
    source->Resume_Read(file, shown.Recorder()->Mark(), film->Header());
    copy.game = Decode_Snapshot(Encode_Snapshot(shown.Game()));
    copy.game->net->demo = source;
    copy.demo = std::move(source);
    copy.frame = shown.Frame_Data();
    copy.frame.hooks = nullptr;
    frame = film->Frame();
    at_end = film->At_End();
    error.reset();
    host.Adopt_Jump(std::move(copy), at_end);
}

void Viewer::Reach_End() {
    at_end = true;
    End_Count();
    last_frame = std::max(last_frame, frame);
    host.Open_End_Menu();
    std::cout << tr("End of recording") << std::endl;
}

void Viewer::Game_Ended() {
    at_end = true;
    End_Count();
    std::cout << tr("End of recording") << std::endl;
}

void Viewer::Stop_On_Error(const std::string& text) {
    error = text;
    // The recording plays no further than its damage.
    End_Count();
    if (!damage) damage = text;
    // TRANSLATORS: a damaged recording stopped here; %s says what is wrong with it.
    std::cout << tr_f("Playback error: %s", text.c_str()) << std::endl;
    host.Silence_Alarm();
}

std::optional<Watch_View> Viewer::Strip_View() {
    const bool always = pace.paused || at_end || error;
    if (!always && SDL_GetTicks() > strip_until) {
        strip.Hide();
        return std::nullopt;
    }
    const Game_Data& g = host.Viewed_Game();
    Watch_View view;
    view.day = static_cast<int>(g.game_time.Get_Day());
    view.last_day = static_cast<int>((frames_before + last_frame) / FRAME_RATE);
    view.season = g.season_fx->name;
    view.pace = pace.Label();
    view.frame = frame;
    view.last_frame = last_frame;
    view.counting = counting;
    if (error) {
        view.error = true;
        // TRANSLATORS: on the viewer's strip, above the lines that say what is wrong.
        view.status.push_back(tr("Playback error:"));
        const std::string& text = *error;
        for (std::size_t at = 0; at <= text.size();) {
            const std::size_t end = std::min(text.find('\n', at), text.size());
            if (end > at) view.status.push_back(text.substr(at, end - at));
            at = end + 1;
        }
    } else if (at_end) {
        view.status.push_back(tr("End of recording"));
    }
    view.status = Strip_Status_Lines(view.status, host.Map_Side());
    return view;
}

}  // namespace tolvane
