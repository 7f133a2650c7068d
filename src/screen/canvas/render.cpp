// Text with a marked hot-key character.
#include "canvas/render.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "canvas/font.h"

namespace tolvane {

namespace {

SDL_Color To_SDL(Colour c) {
    return {static_cast<Uint8>(c.r), static_cast<Uint8>(c.g), static_cast<Uint8>(c.b), 255};
}

// The text antialiased on a transparent background; an empty text gives an empty surface
// one line high.
SurfaceType Render_Piece(TTF_Font* font, const std::string& text, Colour colour) {
    // SDL_ttf refuses to render a zero-width text, so the empty case is answered here; Render
    // relies on it when the mark stands first or last and a piece is empty.
    if (text.empty()) {
        return SurfaceType::Adopt(
            SDL_CreateRGBSurfaceWithFormat(0, 0, TTF_FontHeight(font), 32, SDL_PIXELFORMAT_ARGB8888));
    }
    SDL_Surface* raw = TTF_RenderUTF8_Blended(font, text.c_str(), To_SDL(colour));
    if (!raw) throw std::runtime_error("Unable to render text \"" + text + "\": " + TTF_GetError());
    return SurfaceType::Adopt(raw);
}

// The length in bytes of the UTF-8 character that starts with `lead`.
std::size_t Character_Length(unsigned char lead) {
    // Judged by the lead byte alone: 0xC3 gives 2, plain ASCII gives 1, and so does a stray
    // continuation byte such as 0x80.
    if (lead >= 0xf0) return 4;
    if (lead >= 0xe0) return 3;
    if (lead >= 0xc0) return 2;
    return 1;
}

}  // namespace

SurfaceType Render_Text(std::string_view text, int size, Colour colour) {
    TTF_Font* font = Get_Font(size);
    // A string_view need not end in a null byte, so the text is copied into a string for the C
    // call.
    SDL_Surface* raw =
        text.empty() ? nullptr : TTF_RenderUTF8_Blended(font, std::string(text).c_str(), To_SDL(colour));
    // A text the font cannot render ends up like an empty one, zero wide and one line high, where
    // Render_Piece throws instead.
    if (!raw) raw = SDL_CreateRGBSurfaceWithFormat(0, 0, TTF_FontHeight(font), 32, SDL_PIXELFORMAT_ARGB8888);
    return SurfaceType::Adopt(raw);
}

// A font 40 pixels high gives 2; anything under 32 gives the minimum of 1.
int Outline_Width(int size) { return std::max(1, TTF_FontHeight(Get_Font(size)) / 16); }

SurfaceType Render_Outlined_Text(std::string_view text, int size, Colour colour, Colour outline) {
    const SurfaceType face = Render_Text(text, size, colour);
    const SurfaceType ring = Render_Text(text, size, outline);
    const int r = Outline_Width(size);
    SDL_Surface* raw = SDL_CreateRGBSurfaceWithFormat(0, face.width() + 2 * r, face.height() + 2 * r, 32,
                                                      SDL_PIXELFORMAT_ARGB8888);
    if (!raw) throw std::runtime_error(std::string("Unable to make a text surface: ") + SDL_GetError());
    SurfaceType out = SurfaceType::Adopt(raw);
    SDL_SetSurfaceBlendMode(out.sdl(), SDL_BLENDMODE_BLEND);
    // With no text the padded, transparent surface is returned as it is, so a blank line keeps its
    // full height when lines are stacked.
    if (face.width() == 0) return out;
    // The outline is the text stamped at every offset of a disc of radius r, the face on top.
    for (int dy = -r; dy <= r; ++dy) {
        for (int dx = -r; dx <= r; ++dx) {
            // The extra r rounds the disc out: r = 1 allows up to 2 and so takes in the diagonals,
            // while r = 2 allows up to 6, keeping (1, 2) but not (2, 2).
            if ((dx != 0 || dy != 0) && dx * dx + dy * dy <= r * r + r) out.Blit(ring, {r + dx, r + dy});
        }
    }
    out.Blit(face, {r, r});
    return out;
}

// The WCAG contrast ratio, from 1 for equal colours to 21 for black on white; the order of the
// arguments does not matter.
double Contrast_Ratio(Colour a, Colour b) {
    const auto luminance = [](Colour c) {
        const auto channel = [](int v) {
            const double s = v / 255.0;
            // Undoes the sRGB gamma, since the luminance weights apply to linear light.
            return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Only the first "&" marks a character, and any later one is drawn as text: "Sa&ve" becomes "Sa",
// "v" in `hcolour` and "e".
SurfaceType Render(std::string_view text, int size, Colour colour, Colour hcolour) {
    TTF_Font* font = Get_Font(size);
    const std::size_t amp = text.find('&');
    if (amp == std::string_view::npos) return Render_Piece(font, std::string(text), colour);

    const std::string before(text.substr(0, amp));
    std::string_view after = text.substr(amp + 1);
    // A text that ends in "&" has no character to mark: the "&" is simply left out.
    const std::size_t marked_length =
        after.empty() ? 0 : std::min(after.size(), Character_Length(static_cast<unsigned char>(after[0])));
    const std::string marked(after.substr(0, marked_length));
    const std::string rest(after.substr(marked_length));

    SurfaceType pieces[] = {Render_Piece(font, before, colour), Render_Piece(font, marked, hcolour),
                            Render_Piece(font, rest, colour)};
    int width = 0;
    for (const auto& piece : pieces) width += piece.width();
    SurfaceType out = SurfaceType::Create_Opaque(width, pieces[2].height());
    // Black is the transparent key of the joined picture, so text in pure black would vanish; the
    // fill must come before the pieces are blitted.
    out.Fill(Colour{0, 0, 0});
    out.Set_Colour_Key(Colour{0, 0, 0});
    int x = 0;
    for (const auto& piece : pieces) {
        out.Blit(piece, {x, 0});
        x += piece.width();
    }
    return out;
}

}  // namespace tolvane
