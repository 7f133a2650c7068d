// Why a game stands still: each reason is set and cleared on its own, so resuming from one
// (closing the menu, regaining focus, the pause key) never resumes what another paused.
#pragma once

#include <cstdint>

namespace tolvane {

enum class Pause_Reason : std::uint8_t {
    MENU,   // the in-game or end menu is open
    FOCUS,  // the window has lost the keyboard focus
    KEY,    // the player pressed Pause or Space (or the panel's Pause button)
    HELP,   // an overlay over the game (such as the key help) holds it
};

class Pause_Reasons {
  public:
    void Set(Pause_Reason reason, bool on) {
        if (on) {
            bits |= Bit(reason);
        } else {
            bits &= static_cast<std::uint8_t>(~Bit(reason));
        }
    }
    void Toggle(Pause_Reason reason) { Set(reason, !Has(reason)); }
    bool Has(Pause_Reason reason) const { return (bits & Bit(reason)) != 0; }
    // Whether any reason holds the game.
    bool Any() const { return bits != 0; }
    // Whether a reason other than `reason` holds the game.
    bool Any_But(Pause_Reason reason) const { return (bits & static_cast<std::uint8_t>(~Bit(reason))) != 0; }
    void Clear() { bits = 0; }

  private:
    static constexpr std::uint8_t Bit(Pause_Reason reason) {
        return static_cast<std::uint8_t>(1u << static_cast<unsigned>(reason));
    }
    std::uint8_t bits = 0;
};

}  // namespace tolvane
