// The title screen: the title picture, the attribution lines and the main, level and slot
// menus, from which every game starts.
#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <memory>

#include "app/main_menu.h"
#include "base/primitives.h"
#include "base/version.h"
#include "canvas/draw.h"
#include "canvas/font.h"
#include "canvas/menu.h"
#include "canvas/render.h"
#include "canvas/resource.h"
#include "game/save_game.h"
#include "play/game.h"
#include "play/key_help.h"
#include "play/save_menu.h"

namespace tolvane {

std::vector<MenuItem> Main_Menu_Items(bool continue_entry) {
    std::vector<MenuItem> items{{std::nullopt, std::nullopt, {}}};
    if (continue_entry) items.push_back({MenuCommand::CONTINUE, "Continue", {SDLK_c}});
    const std::vector<MenuItem> rest{
        {MenuCommand::TUTORIAL, "Play Tutorial", {SDLK_t}},
        {MenuCommand::NEW_GAME, "Play New Game", {SDLK_n}},
        {MenuCommand::LOAD, "Restore Game", {SDLK_r}},
        {std::nullopt, std::nullopt, {}},
        TOGGLE_SOUND,
        {MenuCommand::MANUAL, "View Manual", {SDLK_v}},
        {MenuCommand::UPDATES, "Check for Updates", {SDLK_u}},
        {std::nullopt, std::nullopt, {}},
        {MenuCommand::QUIT, "Exit", {SDLK_ESCAPE, SDLK_F10}},
    };
    items.insert(items.end(), rest.begin(), rest.end());
    return items;
}

std::vector<MenuItem> Level_Menu_Items() {
    return {
        {std::nullopt, std::nullopt, {}},
        {MenuCommand::TUTORIAL, "Tutorial", {SDLK_t}},
        {std::nullopt, std::nullopt, {}},
        {MenuCommand::BEGINNER, "Beginner", {SDLK_b}},
        {MenuCommand::INTERMEDIATE, "Intermediate", {SDLK_i}},
        {MenuCommand::EXPERT, "Expert", {SDLK_e}},
        {std::nullopt, std::nullopt, {}},
        {MenuCommand::PEACEFUL, "Peaceful", {SDLK_p}},
        {std::nullopt, std::nullopt, {}},
        {MenuCommand::CANCEL, "Cancel", {SDLK_ESCAPE}},
    };
}

namespace {

// The title picture and lettering drawn for a screen of this size.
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
    int y = 5;
    for (const std::string& line : {name, std::string(ATTRIBUTION), "Game version " + Encode(VERSION)}) {
        const SurfaceType text = Render_Text(line, 11, Colour{200, 200, 128});
        int x = width * 3 / 4 - text.width() / 2;
        x = std::max(0, std::min(x, width - text.width()));
        screen.Blit(text, {x, y});
        y += text.height();
    }
    return picture;
}

}  // namespace

bool Main_Menu_Loop(const std::string& name, Frame_Clock& clock, Events& event) {
    enum class Current { MAIN, LEVEL, SLOTS } current = Current::MAIN;
    // An autosave found damaged is not offered again in this run; the file is left alone.
    bool autosave_damaged = false;
    const auto offers_continue = [&] { return !autosave_damaged && Autosave_Exists(); };
    bool menu_continues = offers_continue();
    std::unique_ptr<Menu> main_menu = std::make_unique<Toggle_Sound_Menu>(Main_Menu_Items(menu_continues));
    std::unique_ptr<Menu> level_menu = std::make_unique<Menu>(Level_Menu_Items());
    std::unique_ptr<Menu> slot_menu;

    // Plays one game; true when the player asked to leave the program.
    auto play = [&](std::optional<MenuCommand> slot, std::optional<MenuCommand> level) {
        Game game(event, clock, slot, level, PlayMode::OFF, "", "");
        return game.Main_Loop();
    };

    for (;;) {
        // A game just left may have written or removed the autosave.
        if (current == Current::MAIN && offers_continue() != menu_continues) {
            menu_continues = offers_continue();
            main_menu = std::make_unique<Toggle_Sound_Menu>(Main_Menu_Items(menu_continues));
        }
        SurfaceType screen = event.resurface();
        const int width = screen.width(), height = screen.height();
        SurfaceType picture = Draw_Title(screen, name);
        Menu& menu = current == Current::MAIN    ? *main_menu
                     : current == Current::LEVEL ? *level_menu
                                                 : *slot_menu;
        menu.Force_Full_Update();
        const auto [quit, command] =
            Menu_Loop_With_Help(screen, menu, SurfacePosition{width * 3 / 4, 10 + height / 2}, event);
        if (quit) return true;
        if (!command) continue;
        switch (current) {
            case Current::MAIN:
                switch (*command) {
                    case MenuCommand::CONTINUE:
                        // Checked here, so that a damaged autosave leaves the player in this
                        // menu with the reason rather than in a new game.
                        if (const Load_Result check = Load_Autosave(VERSION); !check.data) {
                            autosave_damaged = true;
                            Show_Message(picture, event, {check.error.value_or(std::string(RESTORE_ERROR))});
                            break;
                        }
                        if (play(MenuCommand::CONTINUE, std::nullopt)) return true;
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
                if (*command != MenuCommand::CANCEL && play(std::nullopt, *command)) return true;
                break;
            case Current::SLOTS:
                current = Current::MAIN;
                if (*command != MenuCommand::CANCEL && *command != MenuCommand::UNUSED &&
                    play(*command, std::nullopt)) {
                    return true;
                }
                break;
        }
    }
}

}  // namespace tolvane
