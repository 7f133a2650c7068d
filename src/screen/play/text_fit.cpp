// Shrinking and breaking texts to fit their spaces.
#include "play/text_fit.h"

#include <SDL_ttf.h>

#include <algorithm>

#include "canvas/draw_effects.h"
#include "canvas/font.h"
#include "canvas/mail.h"

namespace tolvane {

// Widths measured with SDL_ttf decide how a text is fitted. Fitting_Size lowers the size one step
// at a time against that width, and Wrapped_Lines hands the same measure to Wrap_Text.
// Fit_Stat_Lines combines them, shrinking first and breaking what is still too wide. Without a
// font the width is 0, so a text then counts as fitting.
int Text_Width(std::string_view text, int size) {
    TTF_Font* font = Get_Font(size);
    if (!font || text.empty()) return 0;
    int w = 0;
    if (TTF_SizeUTF8(font, std::string(text).c_str(), &w, nullptr) != 0) return 0;
    return w;
}

int Fitting_Size(std::string_view text, int size, int width, int smallest) {
    int fitted = size;
    while (fitted > smallest && Text_Width(text, fitted) > width) --fitted;
    return fitted;
}

std::vector<std::string> Wrapped_Lines(const std::string& text, int size, int width) {
    return Wrap_Text(text, width, [size](const std::string& line) { return Text_Width(line, size); });
}

void Fit_Stat_Lines(std::vector<StatTuple>& lines, int width) {
    const int room = width - 2 * Get_Scaled_Size(2);
    std::vector<StatTuple> fitted;
    fitted.reserve(lines.size());
    for (StatTuple& line : lines) {
        const auto* text = std::get_if<std::string>(&line.content);
        // Bar meters and texts without a size pass through unmeasured, in their place in the
        // order.
        if (!text || !line.size || Text_Width(*text, *line.size) <= room) {
            fitted.push_back(std::move(line));
            continue;
        }
        const int size = Fitting_Size(*text, *line.size, room, std::min(SMALLEST_FITTED_SIZE, *line.size));
        // `text` points into `line`, which this path has not moved from.
        for (std::string& part : Wrapped_Lines(*text, size, room)) {
            fitted.push_back({line.colour, size, std::move(part)});
        }
    }
    lines = std::move(fitted);
}

}  // namespace tolvane
