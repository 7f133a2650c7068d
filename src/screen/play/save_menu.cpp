// The slot menu's rows and layout.
#include "play/save_menu.h"

#include <SDL.h>

#include <cstdio>
#include <ctime>
#include <iomanip>
#include <locale>
#include <sstream>
#include <string>

#include "base/language.h"
#include "game/save_game.h"
#include "play/review.h"
#include "play/shown_names.h"

namespace tolvane {

const std::vector<int> SAVE_MENU_KEYS = {SDLK_1, SDLK_2, SDLK_3, SDLK_4, SDLK_5,
                                         SDLK_6, SDLK_7, SDLK_8, SDLK_9, SDLK_0};

namespace {

// A stored time in the player's date form; a text that does not read back exactly as
// Save_Time_Now writes it stays as it stands.
std::string Shown_Save_Time(const std::string& stored) {
    std::tm when{};
    std::istringstream in(stored);
    in.imbue(std::locale::classic());
    in >> std::get_time(&when, SAVE_TIME_FORMAT);
    if (in.fail() || in.peek() != std::char_traits<char>::eof()) return stored;
    char again[64];
    const std::size_t size = std::strftime(again, sizeof again, SAVE_TIME_FORMAT, &when);
    if (std::string_view(again, size) != stored) return stored;
    return Local_Time(tr(SAVE_TIME_FORMAT), when);
}

}  // namespace

std::string Save_Time_Now() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[64];
    // The process keeps the C locale's time names: only messages follow the desktop.
    const std::size_t size = std::strftime(text, sizeof text, SAVE_TIME_FORMAT, &local);
    return std::string(text, size);
}

std::string Slot_Label(int day, std::string_view season, MenuCommand level, std::string_view time) {
    return "Day " + std::to_string(day) + " - " + std::string(season) + " season - " +
           std::string(Level_Name(level)) + " - " + std::string(time);
}

std::string Shown_Slot_Label(const std::string& stored) {
    // "Day 42 - Storm season - Beginner - <time>", or without the level as older saves have it.
    constexpr std::string_view DAY = "Day ", SEASON = " season - ", DASH = " - ";
    if (!stored.starts_with(DAY)) return stored;
    std::size_t at = DAY.size();
    const std::size_t digits_end = stored.find_first_not_of("0123456789", at);
    if (digits_end == at || digits_end == std::string::npos || digits_end - at > 9) return stored;
    const int day = std::stoi(stored.substr(at, digits_end - at));
    if (stored.compare(digits_end, DASH.size(), DASH) != 0) return stored;
    at = digits_end + DASH.size();
    const std::size_t season_end = stored.find(SEASON, at);
    if (season_end == std::string::npos) return stored;
    const std::string season = stored.substr(at, season_end - at);
    if (!Is_Season_Name(season)) return stored;
    const std::string rest = stored.substr(season_end + SEASON.size());
    for (MenuCommand level :
         {MenuCommand::BEGINNER, MenuCommand::INTERMEDIATE, MenuCommand::EXPERT, MenuCommand::PEACEFUL}) {
        const std::string name(Level_Name(level));
        if (!rest.starts_with(name + std::string(DASH))) continue;
        const std::string time = rest.substr(name.size() + DASH.size());
        // Only a label that the parts give back exactly is drawn from them.
        if (Slot_Label(day, season, level, time) != stored) break;
        // TRANSLATORS: a saved game in the slot menu: the game day, the season ("Storm
        // season"), the level and when it was saved. One line of a menu.
        return tr_f("Day %d - %s - %s - %s", day, Shown_Season(season).c_str(),
                    Shown_Level_Name(level).c_str(), Shown_Save_Time(time).c_str());
    }
    if ("Day " + std::to_string(day) + " - " + season + " season - " + rest != stored) return stored;
    // TRANSLATORS: a game saved by an older version in the slot menu: the game day, the season
    // ("Storm season") and when it was saved.
    return tr_f("Day %d - %s - %s", day, Shown_Season(season).c_str(), Shown_Save_Time(rest).c_str());
}

std::vector<MenuItem> Save_Menu_Items(bool saving) {
    std::vector<MenuItem> items;
    for (std::size_t i = 0; i < SLOTS.size(); ++i) {
        char position[16];
        std::snprintf(position, sizeof position, "%2d. ", static_cast<int>(i) + 1);
        std::optional<std::string> label = Get_Info(SLOTS[i]);
        if (label) label = Shown_Slot_Label(label->erase(label->find_last_not_of(' ') + 1));
        std::optional<MenuCommand> command = SLOTS[i];
        if (!label && !saving) command.reset();
        items.push_back({command, position + label.value_or(tr(UNUSED_SLOT_LABEL)), {SAVE_MENU_KEYS[i]}});
    }
    items.push_back({std::nullopt, std::nullopt, {}});
    items.push_back({MenuCommand::CANCEL, tr("Cancel"), {SDLK_ESCAPE}});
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
