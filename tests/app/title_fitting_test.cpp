// The title screen's menus and questions fit at 768 lines in every language of po/LINGUAS.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "app/main_menu.h"
#include "app/past_games.h"
#include "canvas/menu.h"
#include "screen/canvas/fitting_support.h"

namespace tolvane::testing_media {
namespace {

// At 768 lines the window is 1024 wide. The title's menus stand centred at three quarters
// of it, moved left as far as they must to stay on the screen: a menu has its width.
constexpr int SCREEN_WIDTH = 1024;
constexpr int MENU_ROOM = SCREEN_WIDTH;

std::string Labels(const std::vector<MenuItem>& items) {
    std::string labels;
    for (const MenuItem& item : items) {
        if (item.label) labels += (labels.empty() ? "" : " | ") + *item.label;
    }
    return labels;
}

Drawn_Text Menu_Text(const std::string& place, std::vector<MenuItem> items) {
    const std::string labels = Labels(items);
    const Menu menu(std::move(items));
    return {place, labels, menu.bbox.width, MENU_ROOM};
}

Drawn_Text Past_Games_Text(const std::string& place, const Past_Games& past) {
    return {place, Labels(past.Items()), past.Make_Menu()->bbox.width, MENU_ROOM};
}

std::vector<Drawn_Text> Title_Texts() {
    std::vector<Drawn_Text> texts{
        Menu_Text("Title menu", Main_Menu_Items(true)),
        Menu_Text("Level menu", Level_Menu_Items()),
        Menu_Text("Question before a new game", Replace_Menu_Items(false)),
        Menu_Text("Question before a restored game", Replace_Menu_Items(true)),
    };
    // The question's lines are drawn at size 20 across the screen.
    for (const Replacing by : {Replacing::NEW_GAME, Replacing::RESTORED_GAME, Replacing::TAKEN_OVER}) {
        for (const std::string& line : Replace_Question({MenuCommand::INTERMEDIATE, 1000}, by))
            texts.push_back({"Question before a game", line, Text_Width(line, 20), SCREEN_WIDTH});
    }
    // Past Games with one long row of each outcome and with none, and its question.
    Kept_Game game;
    game.started = 1796000000;
    game.level = MenuCommand::INTERMEDIATE;
    game.days = 1000;
    std::vector<Past_Game_Row> rows;
    for (const Kept_Outcome outcome : {Kept_Outcome::WON, Kept_Outcome::LOST, Kept_Outcome::UNFINISHED}) {
        game.outcome = outcome;
        rows.push_back(Past_Game_Row_Of(game));
    }
    Past_Games past(rows, 3);
    texts.push_back(Past_Games_Text("Past Games", past));
    past.Command(MenuCommand::DELETE_GAME);
    texts.push_back(Past_Games_Text("Past Games, deleting", past));
    texts.push_back(Past_Games_Text("Past Games without games", Past_Games(std::vector<Past_Game_Row>{})));
    return texts;
}

TEST(Title_Fitting, TheTitleMenusAndQuestionsFitInEveryLanguage) {
    const std::vector<std::string> misfits = Misfits({Title_Texts});
    std::string report;
    for (const std::string& m : misfits) report += m + "\n";
    EXPECT_TRUE(misfits.empty()) << report;
}

}  // namespace
}  // namespace tolvane::testing_media
