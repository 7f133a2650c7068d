// The module-wide tutorial hook and its inactive default.
#include "game/tutorial_hooks.h"

#include <utility>

namespace tolvane {

namespace {

Tutorial_Hooks*& Installed() {
    static Tutorial_Hooks* tutorial = nullptr;
    return tutorial;
}

}  // namespace

Tutorial_Hooks& Tutorial() {
    static Tutorial_Hooks inactive;
    return Installed() ? *Installed() : inactive;
}

Tutorial_Hooks* Set_Tutorial(Tutorial_Hooks* tutorial) { return std::exchange(Installed(), tutorial); }

}  // namespace tolvane
