// The Past Games screen: its lines, pages, the chosen game, the keys and asking before a
// deletion.
#include "app/past_games.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app_test_support.h"
#include "app/main_menu.h"
#include "canvas/draw_effects.h"
#include "canvas/font.h"
#include "canvas/screen_height.h"
#include "core/base/language_support.h"
#include "screen/canvas/media_support.h"

namespace tolvane {
namespace {

using C = MenuCommand;
using Outcome = Past_Games::Outcome;

std::vector<Past_Game_Row> Rows(int count) {
    std::vector<Past_Game_Row> rows;
    for (int i = 0; i < count; ++i)
        rows.push_back({"game " + std::to_string(i), "", std::to_string(i) + ".rec"});
    return rows;
}

// The commands of the items, and the labels of the rows that carry a slot command.
std::vector<C> Commands(const std::vector<MenuItem>& items) {
    std::vector<C> commands;
    for (const MenuItem& item : items)
        if (item.command) commands.push_back(*item.command);
    return commands;
}

std::vector<std::string> Row_Labels(const std::vector<MenuItem>& items) {
    std::vector<std::string> labels;
    for (const MenuItem& item : items)
        if (item.command && *item.command >= C::SAVE0 && *item.command <= C::SAVE9)
            labels.push_back(*item.label);
    return labels;
}

const MenuItem* Item_Labelled(const std::vector<MenuItem>& items, const std::string& label) {
    const auto it =
        std::find_if(items.begin(), items.end(), [&](const MenuItem& i) { return i.label == label; });
    return it == items.end() ? nullptr : &*it;
}

TEST(PastGamesTest, AnEmptyListSaysSoAndOffersOnlyTheWayBack) {
    Past_Games past({});
    const std::vector<MenuItem> items = past.Items();
    EXPECT_EQ(Commands(items), std::vector<C>{C::CANCEL});
    ASSERT_NE(Item_Labelled(items, NO_PAST_GAMES), nullptr);
    // The actions are shown, but no key or click reaches them.
    for (const char* label : {"Watch", "Play This Map Again", "Delete"}) {
        const MenuItem* item = Item_Labelled(items, label);
        ASSERT_NE(item, nullptr) << label;
        EXPECT_FALSE(item->command) << label;
        EXPECT_TRUE(item->hotkeys.empty()) << label;
    }
    EXPECT_EQ(past.Chosen(), std::nullopt);
    for (C command : {C::WATCH, C::PLAY_AGAIN, C::DELETE_GAME, C::ROW_DOWN, C::NEXT})
        EXPECT_EQ(past.Command(command), Outcome::STAY);
    EXPECT_FALSE(past.Asking());
    EXPECT_EQ(past.Command(C::CANCEL), Outcome::BACK);
}

TEST(PastGamesTest, ActionsHaveTheirKeys) {
    const std::vector<MenuItem> items = Past_Games(Rows(3)).Items();
    const struct {
        const char* label;
        C command;
        std::vector<int> keys;
    } cases[] = {
        {"Watch", C::WATCH, {SDLK_RETURN, SDLK_KP_ENTER, SDLK_w}},
        {"Play This Map Again", C::PLAY_AGAIN, {SDLK_a}},
        {"Delete", C::DELETE_GAME, {SDLK_DELETE}},
        {"Back", C::CANCEL, {SDLK_ESCAPE}},
    };
    for (const auto& c : cases) {
        const MenuItem* item = Item_Labelled(items, c.label);
        ASSERT_NE(item, nullptr) << c.label;
        EXPECT_EQ(item->command, c.command) << c.label;
        EXPECT_EQ(item->hotkeys, c.keys) << c.label;
    }
    // One page: no page entries.
    EXPECT_EQ(Item_Labelled(items, "Next Page"), nullptr);
    EXPECT_EQ(Commands(items), (std::vector<C>{C::SAVE0, C::SAVE1, C::SAVE2, C::WATCH, C::PLAY_AGAIN,
                                               C::DELETE_GAME, C::CANCEL}));
}

TEST(PastGamesTest, PagesTurnAndTheChoiceMovesAcrossThem) {
    Past_Games past(Rows(25), 10);
    EXPECT_EQ(past.Pages(), 3);
    EXPECT_EQ(past.Chosen(), 0u);
    std::vector<MenuItem> items = past.Items();
    EXPECT_EQ(Row_Labels(items).front(), "game 0");
    EXPECT_EQ(Row_Labels(items).size(), 10u);
    // On the first page there is no page before: no entry, and its keys choose nothing.
    EXPECT_EQ(Item_Labelled(items, "Previous Page"), nullptr);
    EXPECT_EQ(Item_Labelled(items, "Next Page")->command, C::NEXT);
    EXPECT_EQ(Commands(items).back(), C::CANCEL);

    struct Step {
        C command;
        std::size_t chosen;
        int page;
    };
    const Step steps[] = {
        {C::ROW_UP, 0, 0},     // nothing above the newest game
        {C::NEXT, 10, 1},      // the next page, its first game chosen
        {C::SAVE3, 13, 1},     // a click on the page's fourth row
        {C::ROW_UP, 12, 1},    //
        {C::PREV, 0, 0},       // the previous page, its first game
        {C::SAVE9, 9, 0},      //
        {C::ROW_DOWN, 10, 1},  // down past the page's foot turns the page
        {C::NEXT, 20, 2},      //
        {C::SAVE7, 20, 2},     // the last page has five rows: the eighth is none
        {C::SAVE4, 24, 2},     //
        {C::ROW_DOWN, 24, 2},  // nothing below the oldest game
        {C::NEXT, 24, 2},      // nor a page after the last
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(Name_Of(step.command)));
        EXPECT_EQ(past.Command(step.command), Outcome::STAY);
        EXPECT_EQ(past.Chosen(), step.chosen);
        EXPECT_EQ(past.Page(), step.page);
    }
    items = past.Items();
    EXPECT_EQ(Row_Labels(items),
              (std::vector<std::string>{"game 20", "game 21", "game 22", "game 23", "game 24"}));
    EXPECT_EQ(Item_Labelled(items, "Previous Page")->command, C::PREV);
    EXPECT_EQ(Item_Labelled(items, "Next Page"), nullptr);
    // A middle page leads both ways.
    past.Command(C::PREV);
    items = past.Items();
    EXPECT_EQ(Item_Labelled(items, "Previous Page")->command, C::PREV);
    EXPECT_EQ(Item_Labelled(items, "Next Page")->command, C::NEXT);
    past.Command(C::NEXT);
    past.Command(C::SAVE4);

    // Fewer rows a page (a smaller window) keep the chosen game in sight.
    past.Set_Rows_Per_Page(4);
    EXPECT_EQ(past.Chosen(), 24u);
    EXPECT_EQ(past.Page(), 6);
    EXPECT_EQ(past.Pages(), 7);
}

TEST(PastGamesTest, TheChosenGameIsWatchedPlayedAgainOrDeletedAfterAsking) {
    std::vector<Past_Game_Row> rows = Rows(12);
    rows[11].note = "Restored game";
    Past_Games past(rows, 10);
    past.Command(C::NEXT);
    past.Command(C::SAVE1);
    ASSERT_EQ(past.Chosen(), 11u);
    // The chosen game's note stands under the list, where nothing can choose it.
    const std::vector<MenuItem> items = past.Items();
    const MenuItem* note = Item_Labelled(items, "Restored game");
    ASSERT_NE(note, nullptr);
    EXPECT_FALSE(note->command);
    past.Command(C::SAVE0);
    EXPECT_EQ(Item_Labelled(past.Items(), "Restored game"), nullptr);
    past.Command(C::SAVE1);

    EXPECT_EQ(past.Command(C::WATCH), Outcome::WATCH);
    EXPECT_EQ(past.Command(C::PLAY_AGAIN), Outcome::PLAY_AGAIN);

    // Delete asks first; keeping the game goes back to the list as it was.
    EXPECT_EQ(past.Command(C::DELETE_GAME), Outcome::STAY);
    ASSERT_TRUE(past.Asking());
    std::vector<MenuItem> question = past.Items();
    EXPECT_NE(Item_Labelled(question, "Delete this game?"), nullptr);
    EXPECT_NE(Item_Labelled(question, "game 11"), nullptr);
    EXPECT_EQ(Commands(question), (std::vector<C>{C::DELETE_GAME, C::CANCEL}));
    EXPECT_EQ(Item_Labelled(question, "Keep It")->hotkeys, (std::vector<int>{SDLK_ESCAPE, SDLK_n}));
    EXPECT_EQ(past.Command(C::CANCEL), Outcome::STAY);
    EXPECT_FALSE(past.Asking());
    EXPECT_EQ(past.Chosen(), 11u);

    // Escape while asking keeps the game; it does not leave the screen.
    past.Command(C::DELETE_GAME);
    EXPECT_EQ(past.Command(C::CANCEL), Outcome::STAY);

    past.Command(C::DELETE_GAME);
    EXPECT_EQ(past.Command(C::DELETE_GAME), Outcome::DELETE);
    EXPECT_FALSE(past.Asking());
    // The list without it: the choice falls on the game now last, on the page before.
    rows.pop_back();
    past.Set_Rows(rows);
    EXPECT_EQ(past.Chosen(), 10u);
    EXPECT_EQ(past.Page(), 1);
    rows.resize(3);
    past.Set_Rows(rows);
    EXPECT_EQ(past.Chosen(), 2u);
    EXPECT_EQ(past.Page(), 0);
    past.Set_Rows({});
    EXPECT_EQ(past.Chosen(), std::nullopt);
    EXPECT_EQ(past.Command(C::WATCH), Outcome::STAY);
}

// The list changes under the choice: a game kept at the top (one taken over), games deleted
// (by the player, or the oldest by the history's limits).
TEST(PastGamesTest, TheChosenGameStaysChosenWhenTheListChanges) {
    const auto without = [](std::vector<Past_Game_Row> rows, std::vector<int> gone) {
        std::erase_if(rows, [&](const Past_Game_Row& r) {
            return std::find(gone.begin(), gone.end(), std::stoi(r.file)) != gone.end();
        });
        return rows;
    };
    const auto with_new = [](std::vector<Past_Game_Row> rows) {
        rows.insert(rows.begin(), {"new game", "", "new.rec"});
        return rows;
    };
    const struct {
        const char* change;
        std::size_t chosen;
        std::vector<Past_Game_Row> rows;
        std::optional<std::size_t> now;
        int page;
    } cases[] = {
        {"a game kept at the top", 2, with_new(Rows(12)), 3, 0},
        {"a game kept at the top pushes the chosen one to the next page", 9, with_new(Rows(12)), 10, 1},
        {"a game above deleted", 5, without(Rows(12), {1}), 4, 0},
        {"a game below deleted", 5, without(Rows(12), {7}), 5, 0},
        {"the chosen game deleted: the next", 5, without(Rows(12), {5}), 5, 0},
        {"the chosen game deleted as a new one came", 5, with_new(without(Rows(12), {5})), 6, 0},
        {"the chosen game and the next deleted", 5, without(Rows(12), {5, 6}), 5, 0},
        {"the last game deleted: the one before", 11, without(Rows(12), {11}), 10, 1},
        {"the chosen and all after it deleted", 8, without(Rows(12), {8, 9, 10, 11}), 7, 0},
        {"every game deleted", 3, {}, std::nullopt, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        Past_Games past(Rows(12), 10);
        for (std::size_t i = 0; i < c.chosen; ++i) past.Command(C::ROW_DOWN);
        ASSERT_EQ(past.Chosen(), c.chosen);
        past.Set_Rows(c.rows);
        EXPECT_EQ(past.Chosen(), c.now);
        EXPECT_EQ(past.Page(), c.page);
    }
    // Games listed where there were none: the newest is chosen.
    Past_Games past({});
    past.Set_Rows(Rows(3));
    EXPECT_EQ(past.Chosen(), 0u);
}

// Where a game came from is stored in English; the list words it in the player's language,
// and leaves a note it does not know as it is.
TEST(PastGamesTest, OriginNotesSpeakThePlayersLanguage) {
    const std::filesystem::path catalogues = std::filesystem::path(TOLVANE_BINARY_DIR) / "data" / "locale";
    const std::string taken = "Taken over from the game of 2026-12-16 09:21 on day 3";
    const std::string taken_file = "Taken over from 20261216-0921.rec on day 42";
    const struct {
        const char* language;
        std::string stored, shown;
    } cases[] = {
        {"", "Restored game", "Restored game"},
        {"", taken, taken},
        {"de", "Restored game", "Geladenes Spiel"},
        {"de", "Continued game", "Fortgesetztes Spiel"},
        {"de", taken, "Übernommen aus dem Spiel vom 2026-12-16 09:21 an Tag 3"},
        {"de", taken_file, "Übernommen aus 20261216-0921.rec an Tag 42"},
        {"fr", "Continued game", "Partie poursuivie"},
        {"fr", taken, "Reprise en main de la partie du 2026-12-16 09:21 au jour 3"},
        {"de", "", ""},
        {"de", "Imported game", "Imported game"},
        {"de", "Taken over from the game of 2026-12-16 09:21 on day three",
         "Taken over from the game of 2026-12-16 09:21 on day three"},
        {"de", "Taken over from the game of 2026-12-16 09:21",
         "Taken over from the game of 2026-12-16 09:21"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(*c.language ? c.language : "en") + ": " + c.stored);
        testing::Spoken_Language speaking(c.language, catalogues);
        EXPECT_EQ(Origin_Note(c.stored), c.shown);
        Kept_Game game;
        game.origin = c.stored;
        EXPECT_EQ(Past_Game_Row_Of(game).note, c.shown);
    }
}

TEST(PastGamesTest, RowsShowDateLevelDaysAndOutcome) {
    testing::EnvGuard tz("TZ", "UTC");
    ::tzset();
    // 2026-12-16 02:47:00 UTC, a Wednesday.
    const std::int64_t when = 1797389220;
    const auto game = [&](MenuCommand level, double days, Kept_Outcome outcome, std::string origin = "") {
        Kept_Game g;
        g.file = "x.rec";
        g.started = when;
        g.level = level;
        g.days = days;
        g.outcome = outcome;
        g.origin = std::move(origin);
        return g;
    };
    const struct {
        Kept_Game game;
        std::string line, note;
    } cases[] = {
        {game(C::BEGINNER, 123.9, Kept_Outcome::WON), "Wed 16 Dec 2026 02:47, Beginner, 123 days, Won", ""},
        {game(C::EXPERT, 1.2, Kept_Outcome::LOST), "Wed 16 Dec 2026 02:47, Expert, 1 day, Lost", ""},
        {game(C::TUTORIAL, 0, Kept_Outcome::UNFINISHED, "Restored game"),
         "Wed 16 Dec 2026 02:47, Tutorial, 0 days, Unfinished", "Restored game"},
        {game(C::PEACEFUL, 4000, Kept_Outcome::UNFINISHED),
         "Wed 16 Dec 2026 02:47, Peaceful, 4000 days, Unfinished", ""},
    };
    for (const auto& c : cases) {
        const Past_Game_Row row = Past_Game_Row_Of(c.game);
        EXPECT_EQ(row.line, c.line);
        EXPECT_EQ(row.note, c.note);
    }
    // A damaged file: its date when known, and what is wrong as its note.
    Kept_Game damaged = game(C::BEGINNER, 0, Kept_Outcome::DAMAGED);
    damaged.error = "not a recording";
    EXPECT_EQ(Past_Game_Row_Of(damaged).line, "Wed 16 Dec 2026 02:47, damaged");
    EXPECT_EQ(Past_Game_Row_Of(damaged).note, "not a recording");
    damaged.started = 0;
    EXPECT_EQ(Past_Game_Row_Of(damaged).line, "Unknown date, damaged");
    ::unsetenv("TZ");
    ::tzset();
}

class Past_Games_Menu_Test : public ::testing::Test {
  protected:
    Past_Games_Menu_Test() { testing_media::Use_Screen_At_768(dir.path()); }
    ~Past_Games_Menu_Test() override {
        Set_Screen_Height(768);
        The_Font() = Font{};
    }
    testing_media::Text_Library text;
    testing_media::Temp_Dir dir;
};

TEST_F(Past_Games_Menu_Test, UpAndDownMoveTheChoiceAndTheOtherKeysAreTheItems) {
    const std::unique_ptr<Menu> menu = Past_Games(Rows(3)).Make_Menu();
    const std::pair<int, std::optional<C>> cases[] = {
        {SDLK_UP, C::ROW_UP},     {SDLK_DOWN, C::ROW_DOWN}, {SDLK_RETURN, C::WATCH},
        {SDLK_w, C::WATCH},       {SDLK_a, C::PLAY_AGAIN},  {SDLK_DELETE, C::DELETE_GAME},
        {SDLK_ESCAPE, C::CANCEL}, {SDLK_x, std::nullopt},
    };
    for (const auto& [key, command] : cases) {
        menu->Select(std::nullopt);
        menu->Key_Press(key);
        EXPECT_EQ(menu->Get_Command(), command) << SDL_GetKeyName(key);
    }
}

TEST_F(Past_Games_Menu_Test, AsManyRowsAPageAsFitTheTitlesRoomForMenus) {
    // The tallest page: a middle one, with both page turns and the chosen game's note.
    const auto tallest = [](int per_page) {
        std::vector<Past_Game_Row> rows = Rows(3 * per_page);
        rows[per_page].note = "Restored game";
        Past_Games past(rows, per_page);
        past.Command(C::NEXT);
        return past.Make_Menu()->bbox.height;
    };
    for (int height : {768, 1080, 2160}) {
        SCOPED_TRACE(height);
        Set_Screen_Height(height);
        const int room = Title_Menu_Room(height * 4 / 3, height).height;
        const int fit = Past_Games_Rows_That_Fit(room);
        EXPECT_GE(fit, 1);
        EXPECT_LE(fit, PAST_GAMES_MAX_ROWS);
        EXPECT_LE(tallest(fit), room);
        // One more row would not fit, unless the most rows already do.
        if (fit < PAST_GAMES_MAX_ROWS) {
            EXPECT_GT(tallest(fit + 1), room);
        }
    }
    // A 768-line screen shows a useful page.
    Set_Screen_Height(768);
    EXPECT_GE(Past_Games_Rows_That_Fit(Title_Menu_Room(1024, 768).height), 5);
}

}  // namespace
}  // namespace tolvane
