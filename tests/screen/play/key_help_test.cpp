// The key help's rows: the game's rows composed from the control panel's keys and labels,
// the names of keys, and a menu's rows.
#include "play/key_help.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/base/language_support.h"

namespace tolvane {
namespace {

TEST(Key_Help_Rows, TheGamesRowsNameThePanelsKeysAndButtons) {
    // In a row with several names, commas part them and "or" stands before the last, as in "D,
    // Backspace or Destroy"; here the button's label follows its keys.
    const std::vector<Key_Help_Row> expected = {
        {"Left click on the map", "Select what stands there; in a build mode, build there"},
        {"Right click", "Drop the selection and leave the mode"},
        {"N or Build Node", "Build nodes: click a square, or a well for a steam maker"},
        {"P or Build Pipe", "Build pipes: click a node, then the node to join"},
        {"D, Backspace or Destroy", "Destroy the selection at once, or click what to destroy"},
        {"U or Upgrade", "Upgrade the selection, or click what to upgrade"},
        {"Space, Pause or the Pause button", "Pause or resume the game"},
        {"Tab or Fast Forward, held", "Ten times as fast while held down"},
        {"F", "Fast forward on or off; an alarm turns it off"},
        {"F11 or Alt+Enter", "Fullscreen or window"},
        {"Escape or Menu", "The game's menu: sound, save, restore, leave"},
        {"F1 or ?", "This help"},
    };
    // The vectors are compared whole, so a missing, extra, reordered or reworded row fails. A
    // change to a key or label in the help must be made in the list above too.
    EXPECT_EQ(Game_Key_Rows(), expected);
}

TEST(Key_Help_Rows, KeysAreNamedAsOnTheirCaps) {
    const struct {
        // An int rather than an SDL constant, since the accented letters below are given by bare
        // code point: 0xE9 is a small e with an acute accent, and its expected name is the capital
        // in UTF-8, bytes C3 89.
        int key;
        const char* name;
    } cases[] = {
        {SDLK_n, "N"},
        {SDLK_0, "0"},
        {SDLK_F10, "F10"},
        {SDLK_ESCAPE, "Escape"},
        {SDLK_BACKSPACE, "Backspace"},
        {SDLK_LEFT, "Left"},
        {SDLK_SPACE, "Space"},
        {SDLK_TAB, "Tab"},
        {SDLK_KP_ENTER, "Keypad Enter"},
        {SDLK_PAGEUP, "Page Up"},
        {SDLK_PAGEDOWN, "Page Down"},
        {SDLK_HOME, "Home"},
        {SDLK_PAUSE, "Pause"},
        // Letters that a translated label may give as its key.
        {0xE9, "\xC3\x89"},
        {0xFC, "\xC3\x9C"},
        {0xE7, "\xC3\x87"},
    };
    for (const auto& c : cases) EXPECT_EQ(Key_Name(c.key), c.name) << c.key;
}

TEST(Key_Help_Rows, AMenusRowsAreItsButtonsWithoutMarksAndTheirKeys) {
    // Five items give three rows: the two without a command, one blank and one a heading, are left
    // out. A command without keys still gets a row, with "Click" in place of a key.
    const std::vector<MenuItem> items = {
        {std::nullopt, std::nullopt, {}},
        {MenuCommand::SAVE, "&Save Game", {SDLK_s}},
        {MenuCommand::HIDE, "Return to Game", {SDLK_ESCAPE, SDLK_r}},
        {MenuCommand::PAUSE, "Pause, Space", {}},
        {std::nullopt, "a heading", {}},
    };
    // Rows keep the items' order and keys keep theirs, so Escape comes before R. The "&" goes from
    // "&Save Game", but the comma in "Pause, Space" is part of the label and stays.
    const std::vector<Key_Help_Row> expected = {
        {"S", "Save Game"},
        {"Escape, R", "Return to Game"},
        {"Click", "Pause, Space"},
    };
    EXPECT_EQ(Menu_Key_Rows(items), expected);
}

// The key help in the player's language, from the game's own catalogues: its title, a key's
// name and what the key does; a language with no catalogue reads English.
TEST(Key_Help_Rows, TheHelpSpeaksThePlayersLanguage) {
    // The catalogues are read from the build directory, so they must be there before this test
    // runs.
    const std::filesystem::path catalogues = std::filesystem::path(TOLVANE_BINARY_DIR) / "data" / "locale";
    struct Case {
        const char* language;
        const char* title;
        Key_Help_Row first;
        // A menu's keys besides letters, as its help names them.
        const char* menu_keys;
    };
    const Case cases[] = {
        {"", "Keys and buttons", {"Space", "Pause or resume"}, "Return, Keypad Enter, Page Down, Home, End"},
        {"de",
         "Tasten und Knöpfe",
         {"Leertaste", "Anhalten oder fortsetzen"},
         "Eingabe, Eingabe (Ziffernblock), Bild ab, Pos1, Ende"},
        {"fr",
         "Touches et boutons",
         {"Espace", "Pause ou reprise"},
         "Entrée, Entrée (pavé numérique), Page suiv., Début, Fin"},
        {"xx",
         "Keys and buttons",
         {"Space", "Pause or resume"},
         "Return, Keypad Enter, Page Down, Home, End"},
    };
    // Built once for all languages: it holds key codes, and their names are looked up when the
    // rows are made.
    const std::vector<MenuItem> menu = {
        {MenuCommand::WATCH, "Watch", {SDLK_RETURN, SDLK_KP_ENTER, SDLK_PAGEDOWN, SDLK_HOME, SDLK_END}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(*c.language ? c.language : "English");
        // Declared inside the loop so that it lives through the checks of its own case.
        testing::Spoken_Language speaking(c.language, catalogues);
        // The English text is itself the lookup key, which is why "xx" gets it back unchanged.
        EXPECT_STREQ(tr("Keys and buttons"), c.title);
        const std::vector<Key_Help_Row> rows = Watch_Key_Rows();
        // Stops the test here, since front() on an empty vector is undefined.
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.front(), c.first);
        EXPECT_EQ(Menu_Key_Rows(menu).front().keys, c.menu_keys);
    }
}

}  // namespace
}  // namespace tolvane
