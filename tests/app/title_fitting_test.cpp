// The title screen's menus and questions fit in every language of po/LINGUAS: at 768 lines,
// and Past Games, the largest, at every size.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/main_menu.h"
#include "app/past_games.h"
#include "canvas/menu.h"
#include "canvas/resource.h"
#include "canvas/screen_height.h"
#include "core/base/language_support.h"
#include "screen/canvas/fitting_support.h"

namespace tolvane::testing_media {
namespace {

// At 768 lines the window is 1024 wide. The title's menus stand in its right half, beside
// the game's name in large letters.
constexpr int SCREEN_WIDTH = 1024;
int Menu_Room() { return Title_Menu_Room(SCREEN_WIDTH, 768).width; }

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
    return {place, labels, menu.bbox.width, Menu_Room()};
}

Drawn_Text Past_Games_Text(const std::string& place, const Past_Games& past) {
    return {place, Labels(past.Items()), past.Make_Menu()->bbox.width, Menu_Room()};
}

// Kept games whose rows and notes are as long as they come: every level and outcome, a
// thousand days, a date with long names, taken over on day 1000.
std::vector<Past_Game_Row> Long_Past_Game_Rows() {
    Kept_Game game;
    game.started = 1790000000;  // a Wednesday in September
    game.days = 1000;
    game.origin = "Taken over from the game of 2026-09-21 17:33 on day 1000";
    std::vector<Past_Game_Row> rows;
    for (const MenuCommand level : {MenuCommand::TUTORIAL, MenuCommand::BEGINNER, MenuCommand::INTERMEDIATE,
                                    MenuCommand::EXPERT, MenuCommand::PEACEFUL}) {
        for (const Kept_Outcome outcome : {Kept_Outcome::WON, Kept_Outcome::LOST, Kept_Outcome::UNFINISHED}) {
            game.level = level;
            game.outcome = outcome;
            game.file = std::to_string(rows.size()) + ".rec";
            rows.push_back(Past_Game_Row_Of(game));
        }
    }
    return rows;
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
    // Past Games with long rows of each outcome and with none, and its question.
    Past_Games past(Long_Past_Game_Rows(), 3);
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

// The room for menus holds none of what the title draws over its picture (the game's name
// in large letters, the lines of text at the top), at the usual sizes and shapes of window,
// with the game's own pictures, in the longest language.
TEST(Title_Fitting, TheRoomForMenusLeavesTheTitlesNameAndLinesClear) {
    const std::filesystem::path catalogues = std::filesystem::path(TOLVANE_BINARY_DIR) / "data" / "locale";
    Fonts_At_768 fonts;
    Set_DATA_DIR(std::filesystem::path(TOLVANE_BINARY_DIR) / "data");
    Initialise();
    testing::Spoken_Language speaking("de", catalogues);
    const SurfacePosition sizes[] = {{1024, 768}, {1440, 1080}, {1920, 1080}, {2880, 2160}};
    for (const SurfacePosition size : sizes) {
        SCOPED_TRACE(std::to_string(size.x) + "x" + std::to_string(size.y));
        Set_Screen_Height(size.y);
        SurfaceType screen = SurfaceType::Create_Opaque(size.x, size.y);
        const SurfaceType picture = Draw_Title(screen, "Tolvane");
        const RectType room = Title_Menu_Room(size.x, size.y);
        const std::vector<unsigned char> drawn = Pixel_Bytes(screen), plain = Pixel_Bytes(picture);
        ASSERT_EQ(drawn.size(), plain.size());
        // The highest and leftmost pixel in the room that the title drew over.
        std::optional<SurfacePosition> covered;
        for (int y = room.top; y < room.bottom() && !covered; ++y) {
            for (int x = room.left; x < room.right() && !covered; ++x) {
                const std::size_t at = (static_cast<std::size_t>(y) * size.x + x) * 4;
                if (!std::equal(&drawn[at], &drawn[at] + 4, &plain[at])) covered = SurfacePosition{x, y};
            }
        }
        EXPECT_FALSE(covered) << "the title drew at " << covered->x << ", " << covered->y;
        EXPECT_GE(room.width, size.x / 3);
    }
    Set_Screen_Height(768);
}

// Past Games at its fullest (as many rows as fit, each page of the longest, the note and
// both page turns) stays inside the title's room for menus, below its lines of text and
// clear of the game's name, at every size and in every language.
TEST(Title_Fitting, PastGamesStaysInTheRoomForMenusAtEverySize) {
    Fonts_At_768 fonts;
    const std::filesystem::path catalogues = std::filesystem::path(TOLVANE_BINARY_DIR) / "data" / "locale";
    for (const int height : {768, 1080, 2160}) {
        Set_Screen_Height(height);
        const RectType room = Title_Menu_Room(height * 4 / 3, height);
        for (const std::string& language : Fitting_Languages()) {
            SCOPED_TRACE(std::to_string(height) + " lines, " + (language.empty() ? "en" : language));
            testing::Spoken_Language speaking(language, catalogues);
            const std::vector<Past_Game_Row> rows = Long_Past_Game_Rows();
            Past_Games past(rows, Past_Games_Rows_That_Fit(room.height));
            for (int page = 0; page < past.Pages(); ++page) {
                if (page > 0) past.Command(MenuCommand::NEXT);
                const RectType box = past.Make_Menu()->bbox;
                EXPECT_LE(box.width, room.width) << "page " << page;
                EXPECT_LE(box.height, room.height) << "page " << page;
            }
        }
    }
    Set_Screen_Height(768);
}

}  // namespace
}  // namespace tolvane::testing_media
