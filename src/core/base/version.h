// Conversion between a program version and its text form ("1.5.0").
#pragma once

#include <string>
#include <string_view>

#include "base/game_types.h"

namespace tolvane {

// The three numbers in decimal, joined by ".".
std::string Encode(const VersionType& version);
// Reads "major.minor[.increment]" (blanks allowed around the text and each part; further
// parts ignored). Anything that does not read gives (0, 0, 0).
VersionType Decode(std::string_view text);

}  // namespace tolvane
