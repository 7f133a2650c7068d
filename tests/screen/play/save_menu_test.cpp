// The slot menu's rows: positions, labels, unused slots when saving and restoring, keys and
// the way out.
#include "play/save_menu.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "app/app_test_support.h"
#include "game/save_game.h"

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
    EXPECT_EQ(items[2].label, " 3. " + label);
    EXPECT_EQ(items[2].command, MenuCommand::SAVE2);
    for (int unused : {4, 5}) {
        EXPECT_EQ(items[unused].label, " " + std::to_string(unused + 1) + ". " + UNUSED);
        EXPECT_EQ(items[unused].command, std::nullopt);
    }
}

}  // namespace
}  // namespace tolvane
