// Text with a hot-key letter: the pieces, their colours and the transparency of each form.
#include "canvas/render.h"

#include <gtest/gtest.h>

#include <string>

#include "canvas/draw.h"
#include "canvas/font.h"
#include "canvas/resource.h"
#include "screen/canvas/media_support.h"

namespace tolvane {
namespace {

// Renders short texts and examines the pixels, after working out where each piece should lie by
// measuring it in the same font. Text with a marked letter comes as an opaque surface with black
// as its colour key, plain text with an alpha channel, and outlined text with a dark ring, so the
// checks read transparency in different ways. The two test colours share no channel, so even a
// darkened edge pixel can be assigned to one of them.
constexpr Colour RED{255, 0, 0};
constexpr Colour GREEN{0, 255, 0};

// Sound is turned off before Initialise because the data directory is made without sound files,
// which loading would otherwise look for.
class Render_Test : public ::testing::Test {
  protected:
    Render_Test() {
        testing_media::Make_Data_Dir(dir.path(), false);
        testing_media::Use_Fresh_Resources(dir.path());
        No_Sound();
        Initialise();
        The_Font() = Font{};  // fonts of an earlier text library are gone
    }
    // Runs before ttf is destroyed, so cached fonts are released while the text library member
    // still exists.
    ~Render_Test() override { The_Font() = Font{}; }

    // The width of a piece of text in the font Render uses.
    static int Width(const std::string& text) {
        if (text.empty()) return 0;
        int w = 0, h = 0;
        TTF_SizeUTF8(Get_Font(18), text.c_str(), &w, &h);
        return w;
    }

    // Counts the visible pixels in columns [from, to) that are mostly red and mostly green.
    struct Count {
        int red = 0, green = 0;
    };
    // A pixel counts as red if it has some red and no green at all, and the other way round, so
    // dim edge pixels count too. Those with both channels count for neither.
    static Count Colours(const SurfaceType& s, int from, int to) {
        Uint32 key = 0;
        // SDL_GetColorKey returns 0 when a key is set. On such a surface black is the background
        // and is skipped; on others a zero alpha marks it.
        const bool keyed = SDL_GetColorKey(s.sdl(), &key) == 0;
        Count count;
        for (int y = 0; y < s.height(); ++y) {
            for (int x = from; x < to; ++x) {
                Colour4 c = *Get_Pixel(s, {x, y});
                if (c.a == 0 || (keyed && c.r == 0 && c.g == 0 && c.b == 0)) continue;
                if (c.r > 0 && c.g == 0) ++count.red;
                if (c.g > 0 && c.r == 0) ++count.green;
            }
        }
        return count;
    }

    testing_media::Text_Library ttf;
    testing_media::Temp_Dir dir;
};

// Only the first ampersand is a marker, and it takes no space. In "R&&D" the second one is itself
// the marked character, and in "Fish & &Chips" the blank is marked while the later ampersand is
// printed. The case with two bytes after the marker shows that a whole UTF-8 character is marked,
// not one byte.
TEST_F(Render_Test, MarksTheCharacterAfterTheFirstAmpersand) {
    struct Case {
        const char* text;
        const char* before;
        const char* marked;
        const char* rest;
    };
    for (Case c : {Case{"Build &Node", "Build ", "N", "ode"}, Case{"&Quit", "", "Q", "uit"},
                   Case{"Sav&e", "Sav", "e", ""}, Case{"R&&D", "R", "&", "D"},
                   Case{"Fish & &Chips", "Fish ", " ", "&Chips"},
                   Case{"Caf&\xC3\xA9 open", "Caf", "\xC3\xA9", " open"}}) {
        SCOPED_TRACE(c.text);
        SurfaceType s = Render(c.text, 18, RED, GREEN);
        const int w1 = Width(c.before), w2 = Width(c.marked), w3 = Width(c.rest);
        // Stops the test on a mismatch, since the column ranges below, [0, w1), [w1, w1 + w2) and
        // the rest, are meaningful only if the pieces add up.
        ASSERT_EQ(s.width(), w1 + w2 + w3);
        EXPECT_EQ(s.height(), TTF_FontHeight(Get_Font(18)));
        // Black is the transparent colour key and there is no alpha channel.
        Uint32 key = 1;
        // The key starts as 1, so a call that left it untouched could not pass for black.
        ASSERT_EQ(SDL_GetColorKey(s.sdl(), &key), 0);
        EXPECT_EQ(key, s.Map(Colour{0, 0, 0}));
        EXPECT_EQ(s.sdl()->format->Amask, 0u);
        const Count before = Colours(s, 0, w1), marked = Colours(s, w1, w1 + w2),
                    rest = Colours(s, w1 + w2, s.width());
        EXPECT_EQ(before.green + rest.green, 0) << "only the marked character is in the hot-key colour";
        // A marked blank leaves no visible pixels to count.
        if (std::string(c.marked) != " ") {
            EXPECT_GT(marked.green, 0);
        }
        EXPECT_EQ(marked.red, 0);
        // Skips texts whose first piece is empty, such as "&Quit".
        if (w1 > Width(" ")) {
            EXPECT_GT(before.red, 0);
        }
        if (w3 > 0) {
            EXPECT_GT(rest.red, 0);
        }
    }
}

// Here the edges keep the full text colour and fade through alpha alone, so the text can lie on
// any ground without a dark fringe. At least one pixel must be neither opaque nor clear.
TEST_F(Render_Test, TextWithoutAmpersandKeepsSmoothEdgesWithAlpha) {
    SurfaceType s = Render("Build Node", 18, RED, GREEN);
    EXPECT_EQ(s.width(), Width("Build Node"));
    EXPECT_NE(s.sdl()->format->Amask, 0u);
    Uint32 key = 0;
    // A result other than 0 means that no key is set.
    EXPECT_NE(SDL_GetColorKey(s.sdl(), &key), 0) << "no colour key";
    bool partly_transparent = false;
    for (int y = 0; y < s.height(); ++y) {
        for (int x = 0; x < s.width(); ++x) {
            Colour4 c = *Get_Pixel(s, {x, y});
            if (c.a == 0) continue;
            EXPECT_EQ((Colour{c.r, c.g, c.b}), RED) << x << "," << y;
            if (c.a < 255) partly_transparent = true;
        }
    }
    EXPECT_TRUE(partly_transparent) << "antialiased edges";
}

// Empty text is zero wide but keeps the font's height, so a row laid out from it keeps its size.
// An ampersand with nothing after it is dropped and marks nothing.
TEST_F(Render_Test, EdgeCasesGiveUsableSurfaces) {
    EXPECT_EQ(Render("", 18, RED, GREEN).width(), 0);
    EXPECT_EQ(Render("", 18, RED, GREEN).height(), TTF_FontHeight(Get_Font(18)));
    SurfaceType trailing = Render("Back&", 18, RED, GREEN);
    EXPECT_EQ(trailing.width(), Width("Back"));
    EXPECT_EQ(Colours(trailing, 0, trailing.width()).green, 0);
}

// The ratio is (lighter + 0.05) / (darker + 0.05), so the order of the colours does not matter.
// White on black gives 1.05 / 0.05 = 21. Grey 128 has a luminance of about 0.216, giving 0.266 /
// 0.05 = 5.32, and pure blue 0.0722, giving 2.44.
TEST(Contrast_Ratio_Test, FollowsTheRelativeLuminanceOfBothColours) {
    EXPECT_DOUBLE_EQ(Contrast_Ratio({255, 255, 255}, {0, 0, 0}), 21.0);
    EXPECT_DOUBLE_EQ(Contrast_Ratio({0, 0, 0}, {255, 255, 255}), 21.0);
    EXPECT_DOUBLE_EQ(Contrast_Ratio({90, 30, 200}, {90, 30, 200}), 1.0);
    EXPECT_NEAR(Contrast_Ratio({128, 128, 128}, {0, 0, 0}), 5.32, 0.01);
    EXPECT_NEAR(Contrast_Ratio({0, 0, 255}, {0, 0, 0}), 2.44, 0.01);
}

TEST_F(Render_Test, OutlinedTextIsRingedInTheOutlineColourEvenOnItsOwnColour) {
    // Every colour a message is posted in, on a ground of that same colour (where plain text
    // would vanish), and on black and white.
    for (Colour colour : {Colour{128, 128, 128}, Colour{255, 0, 0}, Colour{255, 255, 0},
                          Colour{255, 255, 255}, Colour{200, 200, 200}}) {
        SCOPED_TRACE(testing::Message() << colour.r << "," << colour.g << "," << colour.b);
        // The outline is dark, so each colour has to stand out from black. Red comes closest to
        // the limit with (0.2126 + 0.05) / 0.05 = 5.25.
        EXPECT_GE(Contrast_Ratio(colour, {0, 0, 0}), 4.5);
        const SurfaceType text = Render_Outlined_Text("Game saved.", 20, colour);
        const int r = Outline_Width(20);
        // The ring adds its width on the left and on the right.
        EXPECT_EQ(text.width(), Render_Text("Game saved.", 20, colour).width() + 2 * r);
        for (Colour ground : {colour, Colour{0, 0, 0}, Colour{255, 255, 255}}) {
            SurfaceType s = SurfaceType::Create_Opaque(text.width(), text.height());
            s.Fill(ground);
            s.Blit(text, {0, 0});
            int face = 0, dark = 0;
            for (int y = 0; y < s.height(); ++y) {
                for (int x = 0; x < s.width(); ++x) {
                    const Colour4 c = *Get_Pixel(s, {x, y});
                    if (c.r == colour.r && c.g == colour.g && c.b == colour.b) ++face;
                    if (c.r < 16 && c.g < 16 && c.b < 16) ++dark;
                }
            }
            // More dark pixels than one full row has. On the black ground the background counts as
            // dark as well.
            EXPECT_GT(dark, text.width()) << "no outline";
            // On a ground of its own colour the face cannot be told from the background, so it is
            // counted on the other grounds.
            if (ground.r != colour.r || ground.g != colour.g || ground.b != colour.b) {
                EXPECT_GT(face, 0);
            }
        }
    }
}

// Even with nothing to write there is a surface with some height, and its top row is clear, so
// blitting it leaves no ring behind.
TEST_F(Render_Test, OutlinedEmptyTextIsTransparent) {
    const SurfaceType text = Render_Outlined_Text("", 20, {255, 255, 255});
    ASSERT_TRUE(text);
    EXPECT_GT(text.height(), 0);
    for (int x = 0; x < text.width(); ++x) EXPECT_EQ(Get_Pixel(text, {x, 0})->a, 0);
}

}  // namespace
}  // namespace tolvane
