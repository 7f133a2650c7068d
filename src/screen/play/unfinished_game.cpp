// The autosave's game as the questions name it.
#include "play/unfinished_game.h"

#include "base/language.h"
#include "base/primitives.h"
#include "game/save_game.h"
#include "game/game_data.h"

namespace tolvane {

std::optional<Unfinished_Game> Find_Unfinished_Game() {
    const Load_Result autosave = Load_Autosave(VERSION);
    if (!autosave.data) return std::nullopt;
    return Unfinished_Game{autosave.data->challenge, static_cast<int>(autosave.data->game_time.Get_Day())};
}

std::vector<std::string> Replace_Question(const Unfinished_Game& unfinished, Replacing by) {
    const MenuCommand level = unfinished.level == MenuCommand::TUTORIAL ? MenuCommand::BEGINNER : unfinished.level;
    const char* replaced_by = nullptr;
    switch (by) {
        case Replacing::NEW_GAME:
            replaced_by = tr("will be replaced by the new game.");
            break;
        case Replacing::RESTORED_GAME:
            replaced_by = tr("will be replaced by the restored game.");
            break;
        case Replacing::TAKEN_OVER:
            // TRANSLATORS: the second line of the question asked before a watched game is taken
            // over, after "Your unfinished ... game, on day ...,".
            replaced_by = tr("will be replaced by the game taken over.");
            break;
    }
    // TRANSLATORS: the first line of a question; the second says what replaces the game.
    return {tr_f("Your unfinished %s game, on day %d,", Level_Label(level), unfinished.day), replaced_by};
}

}  // namespace tolvane
