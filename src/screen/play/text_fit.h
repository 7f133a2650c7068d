// Texts in fixed spaces: a line that is too wide for its space is drawn a font size smaller,
// step by step, or broken between words, so that longer translations fit as the English does.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/game_types.h"

namespace tolvane {

// The smallest font size (in the legacy sizes of Get_Font) that a text is shrunk to.
inline constexpr int SMALLEST_FITTED_SIZE = 8;

// The width in pixels of `text` drawn at the legacy font size `size`; 0 without a font.
int Text_Width(std::string_view text, int size);

// The largest size from `size` down to `smallest` at which `text` is at most `width` wide;
// `smallest` when none is (the caller then breaks the line), and `size` when it already fits.
int Fitting_Size(std::string_view text, int size, int width, int smallest = SMALLEST_FITTED_SIZE);

// The text broken between words into lines at most `width` wide at font size `size` (inside
// a word only where the word alone is wider).
std::vector<std::string> Wrapped_Lines(const std::string& text, int size, int width);

// Fits the text lines of a stats panel `width` pixels wide: each line wider than the panel
// (less a small margin at each side) is drawn smaller, down to SMALLEST_FITTED_SIZE, and
// broken into lines at that size if it is still too wide. Lines that fit are left as they are.
void Fit_Stat_Lines(std::vector<StatTuple>& lines, int width);

}  // namespace tolvane
