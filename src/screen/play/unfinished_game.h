// The unfinished game that the autosave keeps, and the question asked before another game
// takes its place: a new or restored game on the title screen, a game taken over while
// watching.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/primitives.h"

namespace tolvane {

// The unfinished game that Continue brings back: its level and day.
struct Unfinished_Game {
    MenuCommand level = MenuCommand::BEGINNER;
    int day = 0;
};

// The autosave's game, or none when there is none that can be continued.
std::optional<Unfinished_Game> Find_Unfinished_Game();

// What would take the unfinished game's place.
enum class Replacing { NEW_GAME, RESTORED_GAME, TAKEN_OVER };

// The question's lines: the unfinished game named by its level and day, then what replaces it.
std::vector<std::string> Replace_Question(const Unfinished_Game& unfinished, Replacing by);

}  // namespace tolvane
