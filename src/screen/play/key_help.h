// The key help: an overlay that lists every key and button of the screen the player is on,
// one line each, opened by F1 or "?" and closed by any key or click.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/game_types.h"
#include "base/language.h"
#include "canvas/events.h"
#include "canvas/menu.h"
#include "canvas/surface.h"

namespace tolvane {

// One line of the help: the keys or the button (or both), and what they do.
struct Key_Help_Row {
    std::string keys;
    std::string what;
    bool operator==(const Key_Help_Row&) const = default;
};

// The game screen's keys and buttons, in the player's language, naming the control panel's
// buttons and hot keys as the panel has them; a new key needs one more row here.
std::vector<Key_Help_Row> Game_Key_Rows();

// The keys and mouse of a watched recording; a new viewer key needs one more row here.
std::vector<Key_Help_Row> Watch_Key_Rows();

// A key's name as the help writes it: letters in capitals, the other keys by their names in
// the player's language ("Escape", "F10").
std::string Key_Name(int key);

// The rows of a menu: each button's label (without its "&") with the names of its keys. The
// labels are taken as the menu shows them (already in the player's language).
std::vector<Key_Help_Row> Menu_Key_Rows(const std::vector<MenuItem>& items);

// A screen that is a menu: the menu's rows, then the mouse, fullscreen and the help itself.
std::vector<Key_Help_Row> Menu_Screen_Key_Rows(const std::vector<MenuItem>& items);

// Whether the key press opens the help: F1, or "?" (typed with or without Shift).
bool Is_Key_Help_Key(int key, bool shift);

// How the help's last line says it closes, over a game that it holds, and over a screen that
// has nothing to hold (in English: tr() them where they are drawn).
inline constexpr const char* KEY_HELP_FOOT_PAUSED =
    N_("The game is paused. Any key or click closes this help.");
inline constexpr const char* KEY_HELP_FOOT = N_("Any key or click closes this help.");

// Where the help's texts go: every line of the title, the rows and the foot, rendered, and
// the panel's size. Rows too wide for a map `side` pixels square break their lines; when the
// panel is then taller than the map, the rows take a font a size smaller, step by step.
struct Key_Help_Text {
    SurfaceType image;
    RectType at;
};
struct Key_Help_Layout {
    int width = 1, height = 1;
    std::vector<Key_Help_Text> texts;
};
Key_Help_Layout Lay_Out_Key_Help(const std::string& title, std::span<const Key_Help_Row> rows, int side,
                                 const std::string& foot);

// The help drawn once as an opaque panel for a map `side` pixels square: a title, the rows in
// two columns, and `foot`.
SurfaceType Make_Key_Help(const std::string& title, std::span<const Key_Help_Row> rows, int side,
                          const std::string& foot = tr(KEY_HELP_FOOT_PAUSED));

// The title of the help of a menu screen (in English: tr() it where it is drawn).
inline constexpr const char* MENU_KEY_HELP_TITLE = N_("Keys and buttons of this menu");

// Runs `menu` as Simple_Menu_Loop does, on a screen that is the menu (the title screen, the
// review): F1 or "?" shows the menu's key help centred on `screen` until any key or click,
// which only closes it. The loop then returns with no command, as after a resize, so that
// the caller draws its screen again.
Menu_Loop_Result Menu_Loop_With_Help(SurfaceType& screen, Menu& menu, std::optional<SurfacePosition> xy,
                                     Events& event);

}  // namespace tolvane
