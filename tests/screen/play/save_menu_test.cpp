// The slot menu's rows: positions, labels, unused slots when saving and restoring, keys and
// the way out; labels without their padding and positions lined up in one column.
#include "play/save_menu.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <string>

#include "app/app_test_support.h"
#include "core/base/language_support.h"
#include "canvas/draw_effects.h"
#include "canvas/font.h"
#include "canvas/resource.h"
#include "canvas/screen_height.h"
#include "game/save_game.h"
#include "screen/canvas/media_support.h"

namespace tolvane {
namespace {

using testing::EnvGuard;
using testing::TempDir;

struct Slot_Home {
    TempDir dir;
    EnvGuard home{"HOME", dir.path().string()};
    EnvGuard appdata{"APPDATA", std::nullopt};
    void Write(int slot, const std::string& bytes) {
        testing::Write_File(dir / (".tolvane.save" + std::to_string(slot) + ".dat"), bytes);
    }
};

const std::string UNUSED = std::string(10, ' ') + " -- Unused slot -- " + std::string(10, ' ');

TEST(Save_Menu, RowsOfEmptySlotsForSavingAndRestoring) {
    Slot_Home home;
    for (bool saving : {true, false}) {
        SCOPED_TRACE(saving ? "saving" : "restoring");
        const auto items = Save_Menu_Items(saving);
        ASSERT_EQ(items.size(), 12u);
        for (int i = 0; i < 10; ++i) {
            // Restoring offers no unused slot; saving offers every slot.
            EXPECT_EQ(items[i].command, saving ? std::optional(SLOTS[i]) : std::nullopt);
            EXPECT_EQ(items[i].hotkeys, std::vector<int>{i == 9 ? SDLK_0 : SDLK_1 + i});
        }
        EXPECT_EQ(items[0].label, " 1. " + UNUSED);
        EXPECT_EQ(items[9].label, "10. " + UNUSED);
        EXPECT_EQ(items[10], (MenuItem{std::nullopt, std::nullopt, {}}));
        EXPECT_EQ(items[11], (MenuItem{MenuCommand::CANCEL, "Cancel", {SDLK_ESCAPE}}));
    }
}

TEST(Save_Menu, SavedSlotsShowTheirLabelsAndUnreadableOnesAreUnused) {
    Slot_Home home;
    const std::string label = Make_Label("Day 42 - Storm season - Tue Dec 15 10:00:00 2026");
    home.Write(2, label + "snapshot");
    home.Write(4, "");
    home.Write(5, "Day \xFF\xFE");
    const auto items = Save_Menu_Items(false);
    // The blanks that pad the label in the file are not shown.
    ASSERT_EQ(label.size(), 100u);
    EXPECT_EQ(items[2].label, " 3. Day 42 - Storm season - Tue Dec 15 10:00:00 2026");
    EXPECT_EQ(items[2].command, MenuCommand::SAVE2);
    for (int unused : {4, 5}) {
        EXPECT_EQ(items[unused].label, " " + std::to_string(unused + 1) + ". " + UNUSED);
        EXPECT_EQ(items[unused].command, std::nullopt);
    }
}

TEST(Save_Menu, PositionsEndInOneColumnAndALabelIsAsWideAsItsText) {
    Slot_Home home;
    testing_media::Text_Library ttf;
    testing_media::Temp_Dir dir;
    testing_media::Use_Screen_At_768(dir.path());
    const std::string text = "Day 7 - Quiet season - Tue Dec 15 10:00:00 2026";
    home.Write(9, Make_Label(text) + "snapshot");
    home.Write(0, Make_Label(text) + "snapshot");
    const Save_Menu menu(false);
    std::optional<int> column;
    for (std::size_t i = 0; i < 10; ++i) {
        SCOPED_TRACE(i + 1);
        const MenuItem& row = menu.options[i];
        ASSERT_TRUE(row.label);
        const int text_width = Menu_Label_Width(*row.label);
        const int end = menu.Label_Offset(row, 400, text_width) + Menu_Label_Width(row.label->substr(0, 3));
        if (!column) column = end;
        EXPECT_EQ(end, *column);
        EXPECT_GE(menu.Label_Offset(row, 400, text_width), 10);
    }
    // The used rows are no wider than their text; the file's blanks would make them wider.
    EXPECT_EQ(Menu_Label_Width(*menu.options[9].label), Menu_Label_Width("10. " + text));
    EXPECT_LT(Menu_Label_Width(*menu.options[9].label), Menu_Label_Width("10. " + Make_Label(text)));
    // Cancel keeps the plain offset.
    EXPECT_EQ(menu.Label_Offset(menu.options[11], 400, 50), 10);
    The_Font() = Font{};
    Resources() = Resource{};
}

TEST(Save_Menu, ALabelTellsTheDaySeasonLevelAndTime) {
    struct Case {
        int day;
        const char* season;
        MenuCommand level;
        const char* label;
    };
    for (const Case& c : {
             Case{42, "Storm", MenuCommand::BEGINNER,
                  "Day 42 - Storm season - Beginner - Tue Dec 15 10:00:00 2026"},
             Case{0, "Quiet", MenuCommand::PEACEFUL,
                  "Day 0 - Quiet season - Peaceful - Tue Dec 15 10:00:00 2026"},
             Case{1234, "Alien", MenuCommand::INTERMEDIATE,
                  "Day 1234 - Alien season - Intermediate - Tue Dec 15 10:00:00 2026"},
             Case{7, "Quake", MenuCommand::EXPERT,
                  "Day 7 - Quake season - Expert - Tue Dec 15 10:00:00 2026"},
         }) {
        EXPECT_EQ(Slot_Label(c.day, c.season, c.level, "Tue Dec 15 10:00:00 2026"), c.label);
    }
}

// The label keeps the time in the C locale's names; the menu draws it in the player's language
// and the desktop's date form (scripts/setup.sh generates the German and French locales).
TEST(Save_Menu, ASavedGamesTimeIsDrawnInThePlayersDateForm) {
    const std::filesystem::path catalogues = std::filesystem::path(TOLVANE_BINARY_DIR) / "data" / "locale";
    const std::string stored = "Day 42 - Storm season - Beginner - Sun Dec  6 09:05:00 2026";
    struct Case {
        const char* language;
        const char* locale;
        std::string stored;
        std::string shown;
    };
    const Case cases[] = {
        {"", "C.UTF-8", stored, stored},
        {"de", "de_DE.UTF-8", stored, "Tag 42 – Sturmzeit – Anfänger – So  6. Dez 2026 09:05:00"},
        {"fr", "fr_FR.UTF-8", stored, "Jour 42 - Saison des tempêtes - Débutant - 06/12/2026 09:05:00"},
        {"de", "de_DE.UTF-8", "Day 42 - Storm season - Sun Dec  6 09:05:00 2026",
         "Tag 42 – Sturmzeit – So  6. Dez 2026 09:05:00"},
        // A time in another form (one not written by the game) is drawn as it stands.
        {"de", "de_DE.UTF-8", "Day 42 - Storm season - Beginner - 2026-12-06 09:05",
         "Tag 42 – Sturmzeit – Anfänger – 2026-12-06 09:05"},
        {"de", "de_DE.UTF-8", "Day 42 - Storm season - Beginner - Sun Dec  6 09:05:00 2026 (copy)",
         "Tag 42 – Sturmzeit – Anfänger – Sun Dec  6 09:05:00 2026 (copy)"},
        {"de", "de_DE.UTF-8", "Day 42 - Storm season - Beginner - Sun Dec 36 09:05:00 2026",
         "Tag 42 – Sturmzeit – Anfänger – Sun Dec 36 09:05:00 2026"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + ": " + c.stored);
        if (locale_t probe = newlocale(LC_ALL_MASK, c.locale, nullptr)) {
            freelocale(probe);
        } else {
            ADD_FAILURE() << c.locale << " is not generated on this machine: source scripts/setup.sh";
            continue;
        }
        testing::Spoken_Language speaking(c.language, catalogues);
        ::setenv("LC_ALL", c.locale, 1);
        Choose_Language(catalogues);
        EXPECT_EQ(Shown_Slot_Label(c.stored), c.shown);
    }
}

// Every row's text ends inside its button, and the menu inside the 4:3 window, at every
// screen height: the rows set off to line their positions up need the room after them too.
TEST(Save_Menu, TheLongestLabelsFitInsideTheMenuAtEveryHeight) {
    Slot_Home home;
    testing_media::Text_Library ttf;
    testing_media::Temp_Dir dir;
    testing_media::Use_Screen_At_768(dir.path());
    const std::string longest =
        Slot_Label(99999, "Storm", MenuCommand::INTERMEDIATE, "Wed Dec 16 00:36:44 2026");
    for (int slot : {0, 4, 9}) home.Write(slot, Make_Label(longest) + "snapshot");
    for (const int height : {768, 1080, 2160}) {
        SCOPED_TRACE(height);
        Set_Screen_Height(height);
        for (bool saving : {true, false}) {
            const Save_Menu menu(saving);
            const int m = Get_Scaled_Size(8);
            const int button = menu.bbox.width - 2 * m;
            EXPECT_LE(menu.bbox.width, height * 4 / 3);
            for (const MenuItem& row : menu.options) {
                if (!row.label) continue;
                SCOPED_TRACE(*row.label);
                const int text_width = Menu_Label_Width(*row.label);
                EXPECT_LE(menu.Label_Offset(row, button, text_width) + text_width, button);
            }
        }
    }
    Set_Screen_Height(768);
    The_Font() = Font{};
    Resources() = Resource{};
}

}  // namespace
}  // namespace tolvane
