// Fonts chosen by size: by point size, by the height of a line in pixels, and by the legacy
// sizes that callers pass (line height at a 768-pixel screen, divided by 1.2).
#pragma once

#include <SDL_ttf.h>

#include <functional>
#include <map>

#include "canvas/resource.h"

namespace tolvane {

// For the font used, a line is about 1.2 times the point size in pixels.
inline constexpr double POINTS_TO_PIXELS = 1.2;

// The font caches. Fonts are shared: callers use the pointers they get and never close
// them; the caches are never emptied, so every pointer stays valid for the whole run.
class Font {
  public:
    using Loader = std::function<FontPtr(int point_size)>;

    // Fonts are opened by `loader`, Load_Font of the resources unless a test gives another.
    explicit Font(Loader loader = Load_Font);

    TTF_Font* Get_Font_Point_Size(int point_size);
    // The font whose lines are `pixel_size` high, or the last one the search tried.
    TTF_Font* Get_Font_Pixel_Size(int pixel_size);
    TTF_Font* Get_Font_Legacy_Size(int legacy_size);
    void Set_Screen_Height(int height) { screen_height = height; }

    // The pixel size that a legacy size asks for at the current screen height.
    int Legacy_To_Pixels(int legacy_size) const;

    std::map<int, FontPtr> point_cache;
    std::map<int, TTF_Font*> pixel_cache;
    int screen_height = 768;

  private:
    Loader loader_;
};

// The module-wide font caches.
Font& The_Font();

TTF_Font* Get_Font(int legacy_size);
TTF_Font* Get_Font_Pixel_Size(int pixel_size);
void Set_Font_Screen_Height(int height);

}  // namespace tolvane
