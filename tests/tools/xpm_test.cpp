// The XPM icon: SDL_image (which the game and desktops use to read it) must give back the
// icon's pixels, with the mostly transparent ones transparent.
#include "assets/xpm.h"

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "assets/images.h"

namespace tolvane::assets {
namespace {

// Turns pictures into XPM text with Xpm_Text and loads that text through SDL_image, so the writer
// is judged by a separate reader. Read_Back converts what was loaded to 32-bit RGBA, which lets
// both tests address red, green, blue and alpha as bytes 0 to 3. The first test compares the whole
// icon; the second compares the size and last pixel of small made-up pictures.
struct Surface_Deleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};

// Reads XPM text back through SDL_image, as 32-bit RGBA.
std::unique_ptr<SDL_Surface, Surface_Deleter> Read_Back(const std::string& text) {
    // The stream reads the string's own memory without copying it, and the loader leaves it open,
    // so it is closed here whether or not loading worked.
    SDL_RWops* rw = SDL_RWFromConstMem(text.data(), static_cast<int>(text.size()));
    std::unique_ptr<SDL_Surface, Surface_Deleter> loaded(IMG_LoadXPM_RW(rw));
    SDL_RWclose(rw);
    if (!loaded) return nullptr;
    return std::unique_ptr<SDL_Surface, Surface_Deleter>(
        SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0));
}

TEST(XpmTest, IconReadsBackPixelForPixel) {
    Picture icon = Make_Image(Images::i32);
    std::string text = Xpm_Text(icon, "tolvane");
    ASSERT_TRUE(text.starts_with("/* XPM */\nstatic char *tolvane[] = {\n"));
    auto back = Read_Back(text);
    ASSERT_TRUE(back) << IMG_GetError();
    ASSERT_EQ(back->w, 32);
    ASSERT_EQ(back->h, 32);
    icon.Flush();
    int opaque = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            // Rows are stepped by pitch, which may be more than width * 4 bytes.
            const auto* p = static_cast<const Uint8*>(back->pixels) + y * back->pitch + x * 4;
            Rgba c = icon.Get(x, y);
            SCOPED_TRACE(::testing::Message() << "pixel (" << x << ", " << y << ")");
            // The text can only make a pixel fully clear or fully opaque, so alpha 0.4 must come
            // back as 0 and 0.5 as 255.
            if (c.a < 0.5) {
                EXPECT_EQ(p[3], 0);
            } else {
                EXPECT_EQ(p[3], 255);
                EXPECT_EQ(p[0], std::lround(c.r * 255));
                EXPECT_EQ(p[1], std::lround(c.g * 255));
                EXPECT_EQ(p[2], std::lround(c.b * 255));
                ++opaque;
            }
        }
    }
    // Without this, a wholly transparent icon would pass with no colour compared.
    EXPECT_GT(opaque, 0);
}

TEST(XpmTest, SmallPicturesOfEveryKind) {
    // Wholly transparent, one colour, and more colours than one character can name.
    struct Case {
        const char* name;
        int width, height;
        bool transparent;
    } cases[] = {{"clear", 3, 2, true}, {"one colour", 4, 4, false}, {"many colours", 20, 20, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Picture p(c.width, c.height);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                // The shade climbs by 1/400 a pixel, less than one 8-bit level, so about 255 reds
                // appear, more than there are printable ASCII characters.
                double shade = std::string(c.name) == "many colours" ? (y * c.width + x) / 400.0 : 0.25;
                p.Set(x, y, Rgba{shade, 1.0 - shade, 0.5, c.transparent ? 0.0 : 1.0});
            }
        p.Dirty();
        auto back = Read_Back(Xpm_Text(p, "picture"));
        ASSERT_TRUE(back) << IMG_GetError();
        EXPECT_EQ(back->w, c.width);
        EXPECT_EQ(back->h, c.height);
        // The last pixel is the one most likely to show a slip in row or colour-code width.
        const auto* last =
            static_cast<const Uint8*>(back->pixels) + (c.height - 1) * back->pitch + (c.width - 1) * 4;
        Rgba want = p.Get(c.width - 1, c.height - 1);
        EXPECT_EQ(last[3], c.transparent ? 0 : 255);
        if (!c.transparent) {
            EXPECT_EQ(last[0], std::lround(want.r * 255));
        }
    }
}

}  // namespace
}  // namespace tolvane::assets
