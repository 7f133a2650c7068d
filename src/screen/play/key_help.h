// The key help: an overlay that lists every key and button of the screen the player is on,
// one line each, opened by F1 or "?" and closed by any key or click.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "base/game_types.h"
#include "canvas/surface.h"

namespace tolvane {

// One line of the help: the keys or the button (or both), and what they do.
struct Key_Help_Row {
    std::string keys;
    std::string what;
    bool operator==(const Key_Help_Row&) const = default;
};

// The game screen's keys and buttons; a new key needs one more row here.
std::span<const Key_Help_Row> Game_Key_Rows();

// The rows of a menu: each button's label (without its "&") with the names of its keys.
std::vector<Key_Help_Row> Menu_Key_Rows(const std::vector<MenuItem>& items);

// Whether the key press opens the help: F1, or "?" (typed with or without Shift).
bool Is_Key_Help_Key(int key, bool shift);

// The help drawn once as an opaque panel for a map `side` pixels square: a title, the rows in
// two columns, and how to close it.
SurfaceType Make_Key_Help(const std::string& title, std::span<const Key_Help_Row> rows, int side);

}  // namespace tolvane
