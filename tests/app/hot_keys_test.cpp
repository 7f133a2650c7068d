// The title's menus in every language of po/LINGUAS: no two commands of one menu share a
// hot key once the keys follow the translated labels.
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

TEST(Hot_Keys, NoTwoCommandsOfATitleMenuShareAKeyInAnyLanguage) {
    const std::filesystem::path catalogues = std::filesystem::path(TOLVANE_BINARY_DIR) / "data" / "locale";
    std::vector<std::string> shared;
    for (const std::string& language : testing_media::Fitting_Languages()) {
        testing::Spoken_Language speaking(language, catalogues);
        const std::string name = language.empty() ? "en" : language;
        // The sound entry as the menu relabels it, with its key.
        std::vector<MenuItem> title = Main_Menu_Items(true);
        std::replace(title.begin(), title.end(), TOGGLE_SOUND,
                     MenuItem{MenuCommand::MUTE, tr("Turn Sound On"), {Hot_Key("Turn Sound On", "M")}});
        std::vector<MenuItem> past_rows = Past_Games(std::vector<Past_Game_Row>{{"row", ""}}).Items();
        const std::vector<std::pair<std::string, std::vector<MenuItem>>> menus{
            {"Title menu", title},
            {"Level menu", Level_Menu_Items()},
            {"Question before a new game", Replace_Menu_Items(false)},
            {"Question before a restored game", Replace_Menu_Items(true)},
            {"Past Games", past_rows},
        };
        for (const auto& [place, items] : menus) {
            for (std::string& s : Shared_Keys(name, place, items)) shared.push_back(std::move(s));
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
