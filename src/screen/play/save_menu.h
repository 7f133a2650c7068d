// The slot menu: the ten save slots with their labels, for choosing where to save or what to
// restore.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/game_types.h"
#include "base/language.h"
#include "canvas/menu.h"

namespace tolvane {

// The slots' hot keys in slot order: 1 to 9, then 0 for the tenth.
extern const std::vector<int> SAVE_MENU_KEYS;

// What a slot without a readable label shows after its position (tr() it where drawn).
// TRANSLATORS: an empty slot in the list of saved games; the blanks keep the list wide enough
// for the saved games' lines: keep them.
inline constexpr const char* UNUSED_SLOT_LABEL = N_("           -- Unused slot --           ");

// How a slot's label stores the local time it was saved, in the C locale's names whatever the
// player's language: "Wed Dec 16 09:12:10 2026".
// TRANSLATORS: when a game was saved, as strftime writes it, in the list of saved games.
inline constexpr const char* SAVE_TIME_FORMAT = N_("%a %b %e %H:%M:%S %Y");

// The local time now as a slot's label stores it.
std::string Save_Time_Now();

// A saved game's label as its file stores it, in English whatever the player's language:
// "Day 42 - Storm season - Beginner - " and the local time.
std::string Slot_Label(int day, std::string_view season, MenuCommand level, std::string_view time);

// A stored label as the slot menu draws it: composed in the player's language from its parts
// when it reads as Slot_Label writes it (or as older saves wrote it, without the level), with
// the time in the player's date form where it reads as Save_Time_Now writes it; else as stored.
std::string Shown_Slot_Label(const std::string& stored);

// The menu's rows: a row per slot ("%2d. " and its label), a gap, and "Cancel" on Escape.
// When restoring, an unused slot carries no command, so it can be neither clicked nor
// chosen by its key. The labels are read now; the blanks that pad a saved label in its file
// are left out.
std::vector<MenuItem> Save_Menu_Items(bool saving);

class Save_Menu : public Menu {
  public:
    explicit Save_Menu(bool saving);

    bool Is_Saving() const { return saving; }
    // Texts start 10 pixels from the button's left edge instead of being centred.
    int Justify(int width, int text_width) const override;
    // Slot rows start so that their positions end in one column: " 1." is narrower than
    // "10." in the menu's font, so rows 1 to 9 start further right.
    int Label_Offset(const MenuItem& item, int width, int text_width) const override;

  private:
    bool saving;
};

}  // namespace tolvane
