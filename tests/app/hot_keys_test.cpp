// Every menu and the control panel in every language of po/LINGUAS: no two commands of one
// menu share a hot key once the keys follow the translated labels, and a letter key is a
// letter of its label.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/main_menu.h"
#include "app/past_games.h"
#include "base/language.h"
#include "canvas/menu.h"
#include "play/game.h"
#include "play/ui.h"
#include "core/base/language_support.h"
#include "screen/canvas/fitting_support.h"

namespace tolvane {
namespace {

// "de: Title menu: 'r' is the key of both Restore Game and Past Games"; nothing when every
// key is one command's.
std::vector<std::string> Shared_Keys(const std::string& language, const std::string& place,
                                     const std::vector<MenuItem>& items) {
    std::map<int, std::string> owner;
    std::vector<std::string> shared;
    for (const MenuItem& item : items) {
        if (!item.command) continue;
        for (const int key : item.hotkeys) {
            const std::string label = item.label.value_or("?");
            const auto [at, fresh] = owner.emplace(key, label);
            if (!fresh && at->second != label) {
                shared.push_back(language + ": " + place + ": '" + SDL_GetKeyName(key) + "' is the key of both " +
                                 at->second + " and " + label);
            }
        }
    }
    return shared;
}

// The lower case of a Latin-1 letter's code, as the media library gives letter keys.
long Lower(long c) { return (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) ? c + 0x20 : c; }

// The characters of a UTF-8 label, lower case, without the "&" that marks a panel key.
std::vector<long> Letters(const std::string& label) {
    std::vector<long> out;
    for (std::size_t i = 0; i < label.size();) {
        const auto c = static_cast<unsigned char>(label[i]);
        long code = c;
        std::size_t n = 1;
        if ((c & 0xE0) == 0xC0 && i + 1 < label.size()) {
            code = ((c & 0x1F) << 6) | (static_cast<unsigned char>(label[i + 1]) & 0x3F);
            n = 2;
        } else if (c >= 0x80) {
            n = (c & 0xF0) == 0xE0 ? 3 : 4;
        }
        if (code != '&') out.push_back(Lower(code));
        i += n;
    }
    return out;
}

// Whether one of the item's keys is a letter of its label.
bool Key_In_Label(const MenuItem& item) {
    if (!item.label) return false;
    const std::vector<long> letters = Letters(*item.label);
    return std::any_of(item.hotkeys.begin(), item.hotkeys.end(),
                       [&](int key) { return std::find(letters.begin(), letters.end(), key) != letters.end(); });
}

// "fr: Game menu: 'X' is no letter of Enregistrer"; nothing when every command whose English
// key is a letter of its English label (`english`, the same menu) has a letter of its
// translated label. Keys chosen apart from the label (Q for leaving) stay as they are.
std::vector<std::string> Foreign_Keys(const std::string& language, const std::string& place,
                                      const std::vector<MenuItem>& items, const std::vector<MenuItem>& english) {
    std::vector<std::string> foreign;
    for (std::size_t i = 0; i < items.size() && i < english.size(); ++i) {
        const MenuItem& item = items[i];
        if (!item.command || !item.label || !Key_In_Label(english[i])) continue;
        const std::vector<long> letters = Letters(*item.label);
        for (const int key : item.hotkeys) {
            const bool letter = (key >= 'a' && key <= 'z') || (key >= 0xE0 && key <= 0xFE);
            if (letter && std::find(letters.begin(), letters.end(), key) == letters.end()) {
                foreign.push_back(language + ": " + place + ": '" + SDL_GetKeyName(key) + "' is no letter of " +
                                  *item.label);
            }
        }
    }
    return foreign;
}

TEST(Hot_Keys, NoTwoCommandsOfAMenuShareAKeyInAnyLanguage) {
    const std::filesystem::path catalogues = std::filesystem::path(TOLVANE_BINARY_DIR) / "data" / "locale";
    std::vector<std::string> shared;
    std::map<std::string, std::vector<MenuItem>> english;
    for (const std::string& language : testing_media::Fitting_Languages()) {
        testing::Spoken_Language speaking(language, catalogues);
        const std::string name = language.empty() ? "en" : language;
        // The sound entry as the menu relabels it, with its key.
        std::vector<MenuItem> title = Main_Menu_Items(true);
        std::replace(title.begin(), title.end(), TOGGLE_SOUND,
                     MenuItem{MenuCommand::MUTE, tr("Turn Sound On"), {Hot_Key("Turn Sound On", "M")}});
        std::vector<MenuItem> past_rows =
            Past_Games(std::vector<Past_Game_Row>{{"row", "", "row.rec"}}).Items();
        const auto with_sound = [](std::vector<MenuItem> items) {
            std::replace(items.begin(), items.end(), TOGGLE_SOUND,
                         MenuItem{MenuCommand::MUTE, tr("Turn Sound On"), {Hot_Key("Turn Sound On", "M")}});
            return items;
        };
        // Fast forward's key reaches the game beside the panel's: it must be a key of its own.
        std::vector<MenuItem> panel = Control_Panel_Items();
        panel.push_back({MenuCommand::FAST_FORWARD, tr("&Fast Forward"), {Fast_Forward_Key()}});
        const std::vector<std::pair<std::string, std::vector<MenuItem>>> menus{
            {"Title menu", title},
            {"Level menu", Level_Menu_Items()},
            {"Question before a new game", Replace_Menu_Items(false)},
            {"Question before a restored game", Replace_Menu_Items(true)},
            {"Past Games", past_rows},
            {"Game menu", with_sound(In_Game_Menu_Items(false))},
            {"Tutorial's game menu", with_sound(In_Game_Menu_Items(true))},
            {"End menu", End_Menu_Items(true)},
            {"Control panel", panel},
        };
        for (const auto& [place, items] : menus) {
            for (std::string& s : Shared_Keys(name, place, items)) shared.push_back(std::move(s));
            // English comes first, and gives each menu's keys that follow their labels.
            if (language.empty()) english[place] = items;
            for (std::string& s : Foreign_Keys(name, place, items, english[place])) shared.push_back(std::move(s));
        }
    }
    std::string report;
    for (const std::string& s : shared) report += s + "\n";
    EXPECT_TRUE(shared.empty()) << report;
}

TEST(Hot_Keys, ASharedKeyIsReported) {
    const std::vector<MenuItem> items{{MenuCommand::LOAD, "Restore Game", {'r'}},
                                      {MenuCommand::PAST_GAMES, "Past Games", {'r'}},
                                      {MenuCommand::QUIT, "Exit", {SDLK_ESCAPE}}};
    const std::vector<std::string> shared = Shared_Keys("de", "Title menu", items);
    ASSERT_EQ(shared.size(), 1u);
    EXPECT_EQ(shared.front(), "de: Title menu: 'R' is the key of both Restore Game and Past Games");
}

}  // namespace
}  // namespace tolvane
