// The Past Games screen of the title screen: the kept games, newest first, a page at a time,
// with a chosen game to watch, to play again on its map, or to delete after asking.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/game_types.h"
#include "base/language.h"
#include "canvas/menu.h"
#include "game/kept_games.h"

namespace tolvane {

// The most rows one page shows; a smaller window shows fewer.
inline constexpr int PAST_GAMES_MAX_ROWS = 10;
// What the list shows when no game is kept.
inline constexpr const char* NO_PAST_GAMES = N_("No games kept yet");

// One kept game as the list shows it: its line (date and time, level, days played and
// outcome) and the note of where it came from (empty for a new game).
struct Past_Game_Row {
    std::string line;
    std::string note;
};

// The row of a kept game.
Past_Game_Row Past_Game_Row_Of(const Kept_Game& game);

// The screen's state: the games' rows, the page, the chosen game and whether the player is
// being asked to confirm a deletion. It builds the menu to show and acts on its commands.
class Past_Games {
  public:
    // What the title screen does after a command.
    enum class Outcome { STAY, BACK, WATCH, PLAY_AGAIN, DELETE };

    explicit Past_Games(std::vector<Past_Game_Row> rows, int rows_per_page = PAST_GAMES_MAX_ROWS);

    // The list after a change (a deletion): the chosen game stays at its place in the list,
    // or the last one when the list got shorter.
    void Set_Rows(std::vector<Past_Game_Row> rows);
    // Rows per page (at least 1); the chosen game stays chosen and its page shows.
    void Set_Rows_Per_Page(int rows);

    // The menu of the state as it is: the page's rows, the chosen game's note, the actions
    // and the page keys; or, while asking, the question.
    std::vector<MenuItem> Items() const;
    std::unique_ptr<Menu> Make_Menu() const;

    Outcome Command(MenuCommand command);

    // The chosen game's place in the list, none when the list is empty.
    std::optional<std::size_t> Chosen() const;
    int Page() const { return page; }
    int Pages() const;
    bool Asking() const { return asking; }
    int Rows_Per_Page() const { return rows_per_page; }

  private:
    void Choose(std::size_t index);

    std::vector<Past_Game_Row> rows;
    int rows_per_page;
    int page = 0;
    std::size_t chosen = 0;
    bool asking = false;
};

// The list's menu: its rows start 10 pixels from the button's left edge, the chosen row has
// a frame of its own, and Up and Down move the choice.
class Past_Games_Menu : public Menu {
  public:
    // `chosen_row`: the chosen row's command on this page, if any.
    Past_Games_Menu(std::vector<MenuItem> items, std::optional<MenuCommand> chosen_row);
    int Justify(int width, int text_width) const override;
    void Key_Press(int k) override;
    void Enhancement_Interface(SurfaceType& surf, MenuCommand num, const RectType& rect, int margin) override;

  private:
    std::optional<MenuCommand> chosen_row;
};

// The rows per page that let the list's menu fit a screen `height` pixels high.
int Past_Games_Rows_That_Fit(const std::vector<Past_Game_Row>& rows, int height);

}  // namespace tolvane
