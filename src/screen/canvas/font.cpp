// Font caches and the search for a point size that gives a wanted line height.
#include "canvas/font.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

#include "base/primitives.h"

namespace tolvane {

namespace {

// The height of a line of the title in this font, as rendering it gives.
int Line_Height(TTF_Font* font) {
    int w = 0, h = 0;
    const std::string title(TITLE);
    if (TTF_SizeUTF8(font, title.c_str(), &w, &h) != 0) {
        throw std::runtime_error(std::string("Unable to measure text: ") + TTF_GetError());
    }
    return h;
}

}  // namespace

Font::Font(Loader loader) : loader_(std::move(loader)) {}

TTF_Font* Font::Get_Font_Point_Size(int point_size) {
    auto found = point_cache.find(point_size);
    if (found != point_cache.end()) return found->second.get();
    FontPtr font = loader_(point_size);
    TTF_Font* raw = font.get();
    point_cache.emplace(point_size, std::move(font));
    return raw;
}

TTF_Font* Font::Get_Font_Pixel_Size(int desired) {
    auto found = pixel_cache.find(desired);
    if (found != pixel_cache.end()) return found->second;

    int upper = std::max(5, static_cast<int>(desired * 2.0 / 1.2));
    int lower = std::max(5, static_cast<int>(desired * 0.5 / 1.2));
    TTF_Font* font = nullptr;
    // The loop always runs at least once: upper >= lower since both are at least 5 and
    // desired * 2.0 exceeds desired * 0.5.
    do {
        int tried = (upper + lower) / 2;
        font = Get_Font_Point_Size(tried);
        int true_size = Line_Height(font);
        pixel_cache[true_size] = font;
        if (true_size == desired) break;
        if (true_size > desired) {
            upper = tried - 1;
        } else {
            lower = tried + 1;
        }
    } while (upper >= lower);
    pixel_cache[desired] = font;
    return font;
}

int Font::Legacy_To_Pixels(int legacy_size) const {
    return static_cast<int>(legacy_size * POINTS_TO_PIXELS * screen_height / 768.0);
}

TTF_Font* Font::Get_Font_Legacy_Size(int legacy_size) {
    return Get_Font_Pixel_Size(Legacy_To_Pixels(legacy_size));
}

Font& The_Font() {
    static Font font;
    return font;
}

TTF_Font* Get_Font(int legacy_size) { return The_Font().Get_Font_Legacy_Size(legacy_size); }
TTF_Font* Get_Font_Pixel_Size(int pixel_size) { return The_Font().Get_Font_Pixel_Size(pixel_size); }
void Set_Font_Screen_Height(int height) { The_Font().Set_Screen_Height(height); }

}  // namespace tolvane
