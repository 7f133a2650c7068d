// How the simulation makes itself heard and read without knowing about SDL: sound effects
// (FX) and map messages (New_Mail) go to whatever sinks the screen layer installs. With no
// sink installed (tools, most tests) both do nothing.
#pragma once

#include <functional>
#include <string>

#include "app/game_types.h"
#include "app/primitives.h"

namespace tolvane {

inline constexpr Colour DEFAULT_MAIL_COLOUR{255, 255, 255};

using Sound_Sink = std::function<void(Sounds)>;
using Mail_Sink = std::function<void(const std::string& text, Colour colour)>;

void FX(Sounds sound);
void New_Mail(const std::string& text, Colour colour = DEFAULT_MAIL_COLOUR);

// Installs a sink and returns the one it replaces, so that a test can restore it.
Sound_Sink Set_Sound_Sink(Sound_Sink sink);
Mail_Sink Set_Mail_Sink(Mail_Sink sink);

}  // namespace tolvane
