// Season and level names for drawing.
#include "play/shown_names.h"

#include "base/language.h"
#include "play/review.h"

namespace tolvane {

std::string Shown_Season_Name(std::string_view stored) {
    // TRANSLATORS: a season's name, put into "%s season" and "It is the %s season.".
    if (stored == "Quiet") return tr_c("season name", "Quiet");
    if (stored == "Storm") return tr_c("season name", "Storm");
    if (stored == "Alien") return tr_c("season name", "Alien");
    if (stored == "Quake") return tr_c("season name", "Quake");
    return std::string(stored);
}

bool Is_Season_Name(std::string_view stored) {
    return stored == "Quiet" || stored == "Storm" || stored == "Alien" || stored == "Quake";
}

std::string Shown_Season(std::string_view stored) {
    // TRANSLATORS: %s is a season's name ("Storm"): the season of storms.
    return tr_f("%s season", Shown_Season_Name(stored).c_str());
}

std::string Shown_Level_Name(MenuCommand level) { return tr(std::string(Level_Name(level)).c_str()); }

}  // namespace tolvane
