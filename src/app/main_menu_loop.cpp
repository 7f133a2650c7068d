// The title screen: the title picture, the attribution lines and the main, level and slot
// menus, from which every game starts.
#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <iostream>
#include <memory>

#include "app/main_menu.h"
#include "app/past_games.h"
#include "base/language.h"
#include "base/primitives.h"
#include "base/version.h"
#include "canvas/draw.h"
#include "canvas/draw_effects.h"
#include "canvas/font.h"
#include "canvas/menu.h"
#include "canvas/render.h"
#include "canvas/resource.h"
#include "game/kept_games.h"
#include "game/save_game.h"
#include "play/game.h"
#include "play/key_help.h"
#include "play/review.h"
#include "play/save_menu.h"

namespace tolvane {

namespace {

MenuItem Continue_Item() {
    // TRANSLATORS: plays on the unfinished game, the one the autosave keeps (the review's
    // "Continue" is another text).
    return {MenuCommand::CONTINUE, tr_c("unfinished game", "Continue"), {Hot_Key("Continue", "C")}};
}

}  // namespace

std::vector<MenuItem> Main_Menu_Items(bool continue_entry) {
    std::vector<MenuItem> items{{std::nullopt, std::nullopt, {}}};
    if (continue_entry) items.push_back(Continue_Item());
    const std::vector<MenuItem> rest{
        {MenuCommand::TUTORIAL, tr("Play Tutorial"), {Hot_Key("Play Tutorial", "T")}},
        {MenuCommand::NEW_GAME, tr("Play New Game"), {Hot_Key("Play New Game", "N")}},
        {MenuCommand::LOAD, tr("Restore Game"), {Hot_Key("Restore Game", "R")}},
        {MenuCommand::PAST_GAMES, tr("Past Games"), {Hot_Key("Past Games", "G")}},
        {std::nullopt, std::nullopt, {}},
        TOGGLE_SOUND,
        {MenuCommand::MANUAL, tr("View Manual"), {Hot_Key("View Manual", "V")}},
        {MenuCommand::UPDATES, tr("Check for Updates"), {Hot_Key("Check for Updates", "U")}},
        {std::nullopt, std::nullopt, {}},
        {MenuCommand::QUIT, tr("Exit"), {SDLK_ESCAPE, SDLK_F10}},
    };
    items.insert(items.end(), rest.begin(), rest.end());
    return items;
}

std::vector<MenuItem> Replace_Menu_Items(bool restoring) {
    return {
        {std::nullopt, std::nullopt, {}},
        restoring ? MenuItem{MenuCommand::LOAD, tr("Restore Game"), {Hot_Key("Restore Game", "R")}}
                  : MenuItem{MenuCommand::NEW_GAME, tr("Play New Game"), {Hot_Key("Play New Game", "N")}},
        Continue_Item(),
        {std::nullopt, std::nullopt, {}},
        {MenuCommand::CANCEL, tr("Cancel"), {SDLK_ESCAPE}},
    };
}

std::vector<MenuItem> Level_Menu_Items() {
    return {
        {std::nullopt, std::nullopt, {}},
        {MenuCommand::TUTORIAL, tr("Tutorial"), {Hot_Key("Tutorial", "T")}},
        {std::nullopt, std::nullopt, {}},
        {MenuCommand::BEGINNER, tr("Beginner"), {Hot_Key("Beginner", "B")}},
        {MenuCommand::INTERMEDIATE, tr("Intermediate"), {Hot_Key("Intermediate", "I")}},
        {MenuCommand::EXPERT, tr("Expert"), {Hot_Key("Expert", "E")}},
        {std::nullopt, std::nullopt, {}},
        {MenuCommand::PEACEFUL, tr("Peaceful"), {Hot_Key("Peaceful", "P")}},
        {std::nullopt, std::nullopt, {}},
        {MenuCommand::CANCEL, tr("Cancel"), {SDLK_ESCAPE}},
    };
}

namespace {

// The title's three lines of text (name, attribution, version) at the top of the right half.
constexpr int TITLE_LINES_TOP = 5;
constexpr int TITLE_LINE_SIZE = 11;

// The attribution as the title draws it, marked here for the translators.
// TRANSLATORS: the title screen's second line, under the game's name.
constexpr const char* ATTRIBUTION_LINE = N_("A steam network under siege, built by the Tolvane developers");
static_assert(ATTRIBUTION == std::string_view(ATTRIBUTION_LINE));

}  // namespace

SurfaceType Draw_Title(SurfaceType& screen, const std::string& name) {
    const int width = screen.width(), height = screen.height();
    SurfaceType picture = Load_Image(Images::mainmenu);
    if (picture.width() != width) picture = Scale_Smooth(picture, width, height);
    SurfaceType letters = Load_Image(Images::letters);
    if (letters.height() != height && letters.height() > 0) {
        letters = Scale_Smooth(
            letters, static_cast<int>(static_cast<long>(letters.width()) * height / letters.height()),
            height);
    }
    screen.Blit(picture, {0, 0});
    screen.Blit(letters, {0, 0});
    int y = TITLE_LINES_TOP;
    for (const std::string& line : Title_Lines(name)) {
        const SurfaceType text = Render_Text(line, TITLE_LINE_SIZE, Colour{200, 200, 128});
        int x = width * 3 / 4 - text.width() / 2;
        x = std::max(0, std::min(x, width - text.width()));
        screen.Blit(text, {x, y});
        y += text.height();
    }
    return picture;
}

namespace {

// The question's lines, white over a black shadow, centred on `centre_x` and ending just
// above `bottom`.
void Draw_Question(SurfaceType& screen, const std::vector<std::string>& lines, int centre_x, int bottom) {
    constexpr int SIZE = 20;
    int height = 0;
    std::vector<std::pair<SurfaceType, SurfaceType>> texts;
    for (const std::string& line : lines) {
        texts.emplace_back(Render_Text(line, SIZE, Colour{255, 255, 255}), Render_Text(line, SIZE, Colour{}));
        height += texts.back().first.height();
    }
    int y = std::max(bottom - height - 10, 0);
    for (const auto& [white, black] : texts) {
        int x = centre_x - white.width() / 2;
        x = std::max(0, std::min(x, screen.width() - white.width() - 2));
        screen.Blit(black, {x, y});
        screen.Blit(white, {x + 2, y - 2});
        y += white.height();
    }
}

}  // namespace

std::vector<std::string> Title_Lines(const std::string& name) {
    return {name, tr(ATTRIBUTION_LINE), tr_f("Game version %s", Encode(VERSION).c_str())};
}

RectType Title_Menu_Room(int width, int height) {
    const int margin = Get_Scaled_Size(10);
    const int top = TITLE_LINES_TOP + 3 * TTF_FontHeight(Get_Font(TITLE_LINE_SIZE)) + margin;
    return {width / 2 + margin, top, std::max(1, width / 2 - 2 * margin), std::max(1, height - margin - top)};
}

namespace {

std::vector<Past_Game_Row> Past_Game_Rows(const std::vector<Kept_Game>& games) {
    std::vector<Past_Game_Row> rows;
    for (const Kept_Game& game : games) rows.push_back(Past_Game_Row_Of(game));
    return rows;
}

}  // namespace

bool Main_Menu_Loop(const std::string& name, Frame_Clock& clock, Events& event) {
    enum class Current { MAIN, LEVEL, SLOTS, PAST, REPLACE } current = Current::MAIN;
    // An autosave found damaged is not offered again in this run; the file is left alone.
    bool autosave_damaged = false;
    const auto offers_continue = [&] { return !autosave_damaged && Autosave_Exists(); };
    bool menu_continues = offers_continue();
    std::unique_ptr<Menu> main_menu = std::make_unique<Toggle_Sound_Menu>(Main_Menu_Items(menu_continues));
    std::unique_ptr<Menu> level_menu = std::make_unique<Menu>(Level_Menu_Items());
    std::unique_ptr<Menu> slot_menu;
    // The question before a game takes the unfinished one's place: what it would replace,
    // and the game waiting for the answer (a level, or a slot to restore).
    std::unique_ptr<Menu> replace_menu;
    std::vector<std::string> question;
    std::optional<MenuCommand> pending_level, pending_slot;
    // What went wrong out of the player's sight (a refused fullscreen, an autosave that
    // failed as the game was left), shown on the title until the next command.
    std::vector<std::string> notices;

    // Every game played from here is kept in the history of past games, but in test mode.
    const bool keep = !event.is_testing;
    std::optional<std::uint32_t> pending_map_seed;
    // Plays one game (on the map of `map_seed` when given); true when the player asked to
    // leave the program.
    auto play = [&](std::optional<MenuCommand> slot, std::optional<MenuCommand> level,
                    std::optional<std::uint32_t> map_seed = std::nullopt) {
        Game game(event, clock, slot, level, PlayMode::OFF, "", "", false, keep, map_seed);
        const bool leave = game.Main_Loop();
        if (const std::optional<std::string>& failure = game.Leave_Autosave_Failure()) {
            notices = {tr("The game you left could not be autosaved:"), *failure};
            std::cout << notices.front() << ' ' << *failure << std::endl;
        }
        return leave;
    };
    // Continues the autosave's game; true when the player asked to leave the program.
    auto continue_game = [&](const SurfaceType& picture) {
        // Checked here, so that a damaged autosave leaves the player in this menu with the
        // reason rather than in a new game.
        if (const Load_Result check = Load_Autosave(VERSION); !check.data) {
            autosave_damaged = true;
            Show_Message(picture, event, {check.error.value_or(std::string(RESTORE_ERROR))});
            return false;
        }
        return play(MenuCommand::CONTINUE, std::nullopt);
    };
    // Plays the new or restored game, first asking when it would take the place of an
    // unfinished one; true when the player asked to leave the program.
    auto play_instead = [&](std::optional<MenuCommand> slot, std::optional<MenuCommand> level,
                            std::optional<std::uint32_t> map_seed = std::nullopt) {
        const std::optional<Unfinished_Game> unfinished =
            offers_continue() && level != MenuCommand::TUTORIAL ? Find_Unfinished_Game() : std::nullopt;
        if (!unfinished) return play(slot, level, map_seed);
        pending_slot = slot;
        pending_level = level;
        pending_map_seed = map_seed;
        question = Replace_Question(*unfinished, slot ? Replacing::RESTORED_GAME : Replacing::NEW_GAME);
        // Like every text the title screen shows, the question goes to the output as well.
        for (const std::string& line : question) std::cout << line << '\n';
        std::cout << std::flush;
        replace_menu = std::make_unique<Menu>(Replace_Menu_Items(slot.has_value()));
        current = Current::REPLACE;
        return false;
    };
    // The kept games as Past Games lists them, the screen's state and its menu.
    std::vector<Kept_Game> kept_games;
    std::optional<Past_Games> past;
    std::unique_ptr<Menu> past_menu;
    int past_height = 0;
    const auto list_past_games = [&] {
        kept_games = List_Kept_Games();
        if (past) {
            past->Set_Rows(Past_Game_Rows(kept_games));
        } else {
            past.emplace(Past_Game_Rows(kept_games));
        }
        past_height = 0;
    };
    // Watches a kept game; true when the player asked to leave the program.
    auto watch = [&](const SurfaceType& picture, const Kept_Game& game) {
        std::optional<Game> viewer;
        try {
            viewer.emplace(event, clock, std::nullopt, std::nullopt, PlayMode::PLAYBACK, game.file, "", true);
        } catch (const PlaybackError& e) {
            Show_Message(picture, event, {tr("Playback error:"), e.what()});
            return false;
        } catch (const PlaybackEOF&) {
            Show_Message(picture, event, {tr("This game's recording is empty.")});
            return false;
        }
        return viewer->Main_Loop();
    };

    for (;;) {
        // A logout during any wait of the title screen ends the program as it ends a game.
        if (event.Close_Signalled()) return true;
        // A game just left may have written or removed the autosave.
        if (current == Current::MAIN && offers_continue() != menu_continues) {
            menu_continues = offers_continue();
            main_menu = std::make_unique<Toggle_Sound_Menu>(Main_Menu_Items(menu_continues));
        }
        for (std::string& notice : event.Take_Notices()) notices.push_back(std::move(notice));
        SurfaceType screen = event.resurface();
        const int width = screen.width(), height = screen.height();
        SurfaceType picture = Draw_Title(screen, name);
        const RectType past_room = Title_Menu_Room(width, height);
        if (current == Current::PAST && (!past_menu || past_height != height)) {
            // As many rows a page as fit the screen.
            if (past_height != height) past->Set_Rows_Per_Page(Past_Games_Rows_That_Fit(past_room.height));
            past_height = height;
            past_menu = past->Make_Menu();
        }
        Menu& menu = current == Current::MAIN    ? *main_menu
                     : current == Current::LEVEL ? *level_menu
                     : current == Current::SLOTS ? *slot_menu
                     : current == Current::PAST  ? *past_menu
                                                 : *replace_menu;
        // Past Games, the tallest and widest menu, stands in the middle of the menus' room.
        const SurfacePosition centre =
            current == Current::PAST ? past_room.center() : SurfacePosition{width * 3 / 4, 10 + height / 2};
        menu.Force_Full_Update();
        if (current == Current::REPLACE) {
            // The question stands over the menu, which is laid out first to say where.
            menu.Draw(screen, centre);
            Draw_Question(screen, question, centre.x, menu.bbox.top);
        }
        Draw_Notices(screen, notices, centre.x);
        const auto [quit, command] = Menu_Loop_With_Help(screen, menu, centre, event);
        if (quit) return true;
        if (!command) continue;
        notices.clear();
        switch (current) {
            case Current::MAIN:
                switch (*command) {
                    case MenuCommand::CONTINUE:
                        if (continue_game(picture)) return true;
                        break;
                    case MenuCommand::NEW_GAME:
                        current = Current::LEVEL;
                        break;
                    case MenuCommand::TUTORIAL:
                        if (play(std::nullopt, MenuCommand::TUTORIAL)) return true;
                        break;
                    case MenuCommand::LOAD:
                        slot_menu = std::make_unique<Save_Menu>(false);
                        current = Current::SLOTS;
                        break;
                    case MenuCommand::PAST_GAMES:
                        list_past_games();
                        past_menu.reset();
                        current = Current::PAST;
                        break;
                    case MenuCommand::QUIT:
                        return true;
                    case MenuCommand::UPDATES:
                        Check_For_Updates(picture, event);
                        break;
                    case MenuCommand::MANUAL:
                        View_Manual(picture, event);
                        break;
                    default:
                        break;
                }
                break;
            case Current::LEVEL:
                current = Current::MAIN;
                if (*command != MenuCommand::CANCEL && play_instead(std::nullopt, *command)) return true;
                break;
            case Current::PAST: {
                const Past_Games::Outcome outcome = past->Command(*command);
                past_menu.reset();
                const std::optional<std::size_t> chosen = past->Chosen();
                switch (outcome) {
                    case Past_Games::Outcome::BACK:
                        current = Current::MAIN;
                        break;
                    case Past_Games::Outcome::WATCH:
                        if (chosen && watch(picture, kept_games[*chosen])) return true;
                        // Taking the game over kept a new one.
                        list_past_games();
                        break;
                    case Past_Games::Outcome::PLAY_AGAIN:
                        if (!chosen) break;
                        if (!kept_games[*chosen].map_seed) {
                            Show_Message(picture, event, {tr("The map of this game is not known.")});
                            break;
                        }
                        current = Current::MAIN;
                        if (play_instead(std::nullopt, kept_games[*chosen].level, kept_games[*chosen].map_seed))
                            return true;
                        break;
                    case Past_Games::Outcome::DELETE:
                        if (!chosen) break;
                        if (const std::optional<std::string> error = Delete_Kept_Game(kept_games[*chosen].file)) {
                            Show_Message(picture, event, {tr("The game could not be deleted."), *error});
                        }
                        list_past_games();
                        break;
                    case Past_Games::Outcome::STAY:
                        break;
                }
                break;
            }
            case Current::SLOTS:
                current = Current::MAIN;
                if (*command != MenuCommand::CANCEL && *command != MenuCommand::UNUSED &&
                    play_instead(*command, std::nullopt)) {
                    return true;
                }
                break;
            case Current::REPLACE:
                current = Current::MAIN;
                if (*command == MenuCommand::CONTINUE) {
                    if (continue_game(picture)) return true;
                } else if (*command != MenuCommand::CANCEL && play(pending_slot, pending_level, pending_map_seed)) {
                    return true;
                }
                break;
        }
    }
}

}  // namespace tolvane
