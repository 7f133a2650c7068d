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

// The licence, in the words --version, the manual and the package use.
inline constexpr std::string_view LICENCE_LINE =
    "License GPL-3.0-or-later: GNU GPL version 3 or later <https://www.gnu.org/licenses/gpl.html>";

// What --version prints: the name and version, the copyright, the licence and the warranty.
std::string Version_Text();

}  // namespace tolvane
