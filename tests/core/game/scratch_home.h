// A scratch home directory for the slot files of the saved-game tests, with APPDATA out of the way.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "app/app_test_support.h"

namespace tolvane::testing_support {

struct Scratch_Home {
    testing::TempDir dir;
    testing::EnvGuard home{"HOME", dir.path().string()};
    testing::EnvGuard appdata{"APPDATA", std::nullopt};

    std::filesystem::path Slot_File(int n) const {
        return dir / (".tolvane.save" + std::to_string(n) + ".dat");
    }
};

}  // namespace tolvane::testing_support
