// The slot menu's rows and layout.
#include "play/save_menu.h"

#include <SDL.h>

#include <cstdio>
#include <string>

#include "game/save_game.h"
#include "play/review.h"

namespace tolvane {

const std::vector<int> SAVE_MENU_KEYS = {SDLK_1, SDLK_2, SDLK_3, SDLK_4, SDLK_5,
                                         SDLK_6, SDLK_7, SDLK_8, SDLK_9, SDLK_0};

std::string Slot_Label(int day, std::string_view season, MenuCommand level, std::string_view time) {
    return "Day " + std::to_string(day) + " - " + std::string(season) + " season - " +
           std::string(Level_Name(level)) + " - " + std::string(time);
}

std::vector<MenuItem> Save_Menu_Items(bool saving) {
    std::vector<MenuItem> items;
    for (std::size_t i = 0; i < SLOTS.size(); ++i) {
        char position[16];
        std::snprintf(position, sizeof position, "%2d. ", static_cast<int>(i) + 1);
        std::optional<std::string> label = Get_Info(SLOTS[i]);
        if (label) label->erase(label->find_last_not_of(' ') + 1);
        std::optional<MenuCommand> command = SLOTS[i];
        if (!label && !saving) command.reset();
        items.push_back({command, position + label.value_or(UNUSED_SLOT_LABEL), {SAVE_MENU_KEYS[i]}});
    }
    items.push_back({std::nullopt, std::nullopt, {}});
    items.push_back({MenuCommand::CANCEL, "Cancel", {SDLK_ESCAPE}});
    return items;
}

Save_Menu::Save_Menu(bool saving_) : Menu(Defer_Layout{}, Save_Menu_Items(saving_), 0), saving(saving_) {
    Resize_Surface();
}

int Save_Menu::Justify(int, int) const { return 10; }

int Save_Menu::Label_Offset(const MenuItem& item, int width, int text_width) const {
    const bool slot_row = item.label && item.label->size() >= 4 && item.label->compare(2, 2, ". ") == 0;
    if (!slot_row) return Justify(width, text_width);
    // Each position is "%2d. ": line its right end up with the widest, "10. ".
    return Justify(width, text_width) + Menu_Label_Width("10.") - Menu_Label_Width(item.label->substr(0, 3));
}

}  // namespace tolvane
