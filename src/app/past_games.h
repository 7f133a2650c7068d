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
// The size of the list's labels (other menus' are MENU_LABEL_SIZE).
inline constexpr int PAST_GAMES_LABEL_SIZE = 14;
// What the list shows when no game is kept.
inline constexpr const char* NO_PAST_GAMES = N_("No games kept yet");

// One kept game as the list shows it: its line (date and time, level, days played and
// outcome), the note of where it came from (empty for a new game), and its file, which
// tells the games apart when the list changes.
struct Past_Game_Row {
    std::string line;
    std::string note;
    std::string file;
};

// A kept game's origin note, stored in English, as the player's language words it; a note
// the game does not know stays as it is.
std::string Origin_Note(const std::string& origin);

// The row of a kept game.
Past_Game_Row Past_Game_Row_Of(const Kept_Game& game);

// The screen's state: the games' rows, the page, the chosen game and whether the player is
// being asked to confirm a deletion. It builds the menu to show and acts on its commands.
class Past_Games {
  public:
    // What the title screen does after a command.
    enum class Outcome { STAY, BACK, WATCH, PLAY_AGAIN, DELETE };

    explicit Past_Games(std::vector<Past_Game_Row> rows, int rows_per_page = PAST_GAMES_MAX_ROWS);

    // The list after a change (a game added or deleted): the chosen game stays chosen while
    // it is listed; when it is gone, the game that followed it is chosen, or the one before
    // it when it was the last.
    void Set_Rows(std::vector<Past_Game_Row> rows);
    // Rows per page (at least 1); the chosen game stays chosen and its page shows.
    void Set_Rows_Per_Page(int rows);

    // The menu of the state as it is: the page's rows, the chosen game's note, the actions
    // and the page turns that lead somewhere; or, while asking, the question.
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

// The list's menu: its labels a little smaller than other menus' (a row holds a whole game,
// and the title gives the menus half the window), its rows starting 10 pixels from the
// button's left edge, the chosen row in a frame of its own; Up and Down move the choice.
class Past_Games_Menu : public Menu {
  public:
    // `chosen_row`: the chosen row's command on this page, if any.
    Past_Games_Menu(std::vector<MenuItem> items, std::optional<MenuCommand> chosen_row);
    int Label_Size() const override { return PAST_GAMES_LABEL_SIZE; }
    int Justify(int width, int text_width) const override;
    void Key_Press(int k) override;
    void Enhancement_Interface(SurfaceType& surf, MenuCommand num, const RectType& rect, int margin) override;

  private:
    std::optional<MenuCommand> chosen_row;
};

// The rows per page that let the list's menu fit `room_height` pixels on every page, with a
// note under the rows and both page turns.
int Past_Games_Rows_That_Fit(int room_height);

}  // namespace tolvane
