// The Past Games screen's state, its menus and the commands they give.
#include "app/past_games.h"

#include <SDL.h>

#include <algorithm>
#include <ctime>

#include "base/language.h"
#include "canvas/draw.h"
#include "canvas/draw_effects.h"
#include "game/save_game.h"
#include "play/review.h"

namespace tolvane {

namespace {

// The rows of a page carry the slot commands: row i is SLOTS[i].
static_assert(PAST_GAMES_MAX_ROWS <= static_cast<int>(SLOTS.size()));

const Colour CHOSEN_ROW_FRAME{200, 200, 0};

std::optional<int> Row_Of(MenuCommand command) {
    const int number = Get_Number(command);
    if (number < 0 || number >= PAST_GAMES_MAX_ROWS) return std::nullopt;
    return number;
}

const char* Outcome_Name(Kept_Outcome outcome) {
    switch (outcome) {
        case Kept_Outcome::WON:
            return tr("Won");
        case Kept_Outcome::LOST:
            return tr("Lost");
        case Kept_Outcome::DAMAGED:
            return tr("Damaged");
        case Kept_Outcome::UNFINISHED:
            break;
    }
    return tr("Unfinished");
}

}  // namespace

Past_Game_Row Past_Game_Row_Of(const Kept_Game& game) {
    std::string when = tr("Unknown date");
    if (game.started > 0) {
        const std::time_t started = static_cast<std::time_t>(game.started);
        std::tm local{};
        localtime_r(&started, &local);
        // TRANSLATORS: the date and time a past game began, as strftime writes it.
        when = Local_Time(tr("%a %e %b %Y %H:%M"), local);
    }
    // The error is kept in English; one the game wrote itself has a translation.
    if (game.outcome == Kept_Outcome::DAMAGED)
        return {tr_f("%s, damaged", when.c_str()), tr(game.error.c_str()), game.file};
    const long days = static_cast<long>(game.days);
    // TRANSLATORS: a past game: when it began, its level, its days and how it ended.
    return {tr_nf("%s, %s, %ld day, %s", "%s, %s, %ld days, %s", static_cast<unsigned long>(days),
                  when.c_str(), Level_Label(game.level), days, Outcome_Name(game.outcome)),
            Origin_Note(game.origin), game.file};
}

std::string Origin_Note(const std::string& origin) {
    for (const char* known : {N_("Restored game"), N_("Continued game")}) {
        if (origin == known) return tr(known);
    }
    // "Taken over from the game of <date and time> on day <day>", or "from <file name>"
    // when the game it came from had no date.
    constexpr std::string_view TAKEN = "Taken over from ", GAME_OF = "the game of ", ON_DAY = " on day ";
    const std::size_t on_day = origin.rfind(ON_DAY);
    if (!origin.starts_with(TAKEN) || on_day == std::string::npos || on_day < TAKEN.size()) return origin;
    const std::string day = origin.substr(on_day + ON_DAY.size());
    if (day.empty() || !std::all_of(day.begin(), day.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return origin;
    std::string from = origin.substr(TAKEN.size(), on_day - TAKEN.size());
    if (from.starts_with(GAME_OF)) {
        from.erase(0, GAME_OF.size());
        // TRANSLATORS: where a past game came from: the date and time the game it was taken
        // over from began (as 2026-12-16 09:21), and the day it was taken over on.
        return tr_f("Taken over from the game of %s on day %s", from.c_str(), day.c_str());
    }
    // TRANSLATORS: where a past game came from: the file of the game it was taken over from,
    // and the day it was taken over on.
    return tr_f("Taken over from %s on day %s", from.c_str(), day.c_str());
}

Past_Games::Past_Games(std::vector<Past_Game_Row> game_rows, int per_page)
    : rows(std::move(game_rows)), rows_per_page(std::clamp(per_page, 1, PAST_GAMES_MAX_ROWS)) {}

void Past_Games::Set_Rows(std::vector<Past_Game_Row> game_rows) {
    asking = false;
    if (rows.empty() || game_rows.empty()) {
        rows = std::move(game_rows);
        Choose(0);
        return;
    }
    const auto find = [&](const std::string& file) -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < game_rows.size(); ++i)
            if (game_rows[i].file == file) return i;
        return std::nullopt;
    };
    // The chosen game, else the nearest game after it that is still listed, else the
    // nearest before it.
    std::optional<std::size_t> next;
    for (std::size_t i = chosen; i < rows.size() && !next; ++i) next = find(rows[i].file);
    for (std::size_t i = chosen; i-- > 0 && !next;) next = find(rows[i].file);
    rows = std::move(game_rows);
    Choose(next.value_or(0));
}

void Past_Games::Set_Rows_Per_Page(int per_page) {
    rows_per_page = std::clamp(per_page, 1, PAST_GAMES_MAX_ROWS);
    Choose(chosen);
}

void Past_Games::Choose(std::size_t index) {
    chosen = index;
    page = static_cast<int>(chosen / static_cast<std::size_t>(rows_per_page));
}

int Past_Games::Pages() const {
    const int count = static_cast<int>(rows.size());
    return std::max(1, (count + rows_per_page - 1) / rows_per_page);
}

std::optional<std::size_t> Past_Games::Chosen() const {
    if (rows.empty()) return std::nullopt;
    return chosen;
}

std::vector<MenuItem> Past_Games::Items() const {
    const MenuItem gap{std::nullopt, std::nullopt, {}};
    if (asking) {
        return {
            gap,
            {std::nullopt, tr("Delete this game?"), {}},
            {std::nullopt, rows[chosen].line, {}},
            gap,
            {MenuCommand::DELETE_GAME,
             tr("Delete"),
             {SDLK_DELETE, SDLK_RETURN, SDLK_KP_ENTER, Hot_Key("yes: delete this game", "Y")}},
            {MenuCommand::CANCEL, tr("Keep It"), {SDLK_ESCAPE, Hot_Key("no: keep this game", "N")}},
        };
    }
    std::vector<MenuItem> items{gap};
    if (rows.empty()) {
        items.push_back({std::nullopt, tr(NO_PAST_GAMES), {}});
    } else {
        const std::size_t first = static_cast<std::size_t>(page) * rows_per_page;
        const std::size_t end = std::min(rows.size(), first + rows_per_page);
        for (std::size_t i = first; i < end; ++i) items.push_back({SLOTS[i - first], rows[i].line, {}});
        if (!rows[chosen].note.empty()) items.push_back({std::nullopt, rows[chosen].note, {}});
    }
    items.push_back(gap);
    // Without a game the actions are shown, but take no click and no key.
    const auto action = [&](MenuCommand command, const char* label, std::vector<int> keys) {
        if (rows.empty()) return MenuItem{std::nullopt, label, {}};
        return MenuItem{command, label, std::move(keys)};
    };
    items.push_back(action(MenuCommand::WATCH, tr("Watch"), {SDLK_RETURN, SDLK_KP_ENTER, Hot_Key("Watch", "W")}));
    items.push_back(action(MenuCommand::PLAY_AGAIN, tr("Play This Map Again"), {Hot_Key("Play This Map Again", "A")}));
    items.push_back(action(MenuCommand::DELETE_GAME, tr("Delete"), {SDLK_DELETE}));
    items.push_back(gap);
    // Each page turn shows, and takes its keys, only where it leads to a page.
    if (page > 0) items.push_back({MenuCommand::PREV, tr("Previous Page"), {SDLK_PAGEUP, SDLK_LEFT}});
    if (page + 1 < Pages())
        items.push_back({MenuCommand::NEXT, tr("Next Page"), {SDLK_PAGEDOWN, SDLK_RIGHT}});
    items.push_back({MenuCommand::CANCEL, tr("Back"), {SDLK_ESCAPE}});
    return items;
}

std::unique_ptr<Menu> Past_Games::Make_Menu() const {
    std::optional<MenuCommand> row;
    if (!asking && !rows.empty()) row = SLOTS[chosen - static_cast<std::size_t>(page) * rows_per_page];
    return std::make_unique<Past_Games_Menu>(Items(), row);
}

Past_Games::Outcome Past_Games::Command(MenuCommand command) {
    if (asking) {
        asking = false;
        return command == MenuCommand::DELETE_GAME ? Outcome::DELETE : Outcome::STAY;
    }
    if (command == MenuCommand::CANCEL) return Outcome::BACK;
    if (rows.empty()) return Outcome::STAY;
    const std::size_t first = static_cast<std::size_t>(page) * rows_per_page;
    if (const std::optional<int> row = Row_Of(command)) {
        if (first + *row < rows.size()) Choose(first + *row);
        return Outcome::STAY;
    }
    switch (command) {
        case MenuCommand::ROW_UP:
            if (chosen > 0) Choose(chosen - 1);
            return Outcome::STAY;
        case MenuCommand::ROW_DOWN:
            if (chosen + 1 < rows.size()) Choose(chosen + 1);
            return Outcome::STAY;
        case MenuCommand::PREV:
            if (page > 0) Choose(first - rows_per_page);
            return Outcome::STAY;
        case MenuCommand::NEXT:
            if (page + 1 < Pages()) Choose(first + rows_per_page);
            return Outcome::STAY;
        case MenuCommand::WATCH:
            return Outcome::WATCH;
        case MenuCommand::PLAY_AGAIN:
            return Outcome::PLAY_AGAIN;
        case MenuCommand::DELETE_GAME:
            asking = true;
            return Outcome::STAY;
        default:
            return Outcome::STAY;
    }
}

Past_Games_Menu::Past_Games_Menu(std::vector<MenuItem> items, std::optional<MenuCommand> chosen)
    : Menu(Defer_Layout{}, std::move(items), 0), chosen_row(chosen) {
    Resize_Surface();
}

int Past_Games_Menu::Justify(int, int) const { return 10; }

void Past_Games_Menu::Key_Press(int k) {
    if (k == SDLK_UP || k == SDLK_DOWN) {
        Select(k == SDLK_UP ? MenuCommand::ROW_UP : MenuCommand::ROW_DOWN);
        return;
    }
    Menu::Key_Press(k);
}

void Past_Games_Menu::Enhancement_Interface(SurfaceType& surf, MenuCommand num, const RectType& rect, int) {
    if (num == chosen_row) Draw_Rect(surf, CHOSEN_ROW_FRAME, rect, std::max(2, Get_Scaled_Size(3)));
}

int Past_Games_Rows_That_Fit(int room_height) {
    // The tallest page: a middle one, with both page turns and a chosen game with a note.
    // Every label is one line high, so the rows' texts do not matter here.
    for (int per_page = PAST_GAMES_MAX_ROWS; per_page > 1; --per_page) {
        Past_Games probe(std::vector<Past_Game_Row>(3 * per_page, Past_Game_Row{"-", "-", ""}), per_page);
        probe.Command(MenuCommand::NEXT);
        if (probe.Make_Menu()->bbox.height <= room_height) return per_page;
    }
    return 1;
}

}  // namespace tolvane
