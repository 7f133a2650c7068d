// The names the play screens draw for words the game stores in English: the seasons and the
// levels, in the player's language.
#pragma once

#include <string>
#include <string_view>

#include "base/game_types.h"

namespace tolvane {

// A season's name as a snapshot stores it ("Storm"), in the player's language; a name that is
// no season's stays as it is.
std::string Shown_Season_Name(std::string_view stored);

// Whether `stored` is a season's name as snapshots store it.
bool Is_Season_Name(std::string_view stored);

// "Storm season", in the player's language.
std::string Shown_Season(std::string_view stored);

// The level's name (as Level_Name gives it in English), in the player's language.
std::string Shown_Level_Name(MenuCommand level);

}  // namespace tolvane
