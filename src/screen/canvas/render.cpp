// Text with a marked hot-key character.
#include "canvas/render.h"

#include <SDL_ttf.h>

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
    if (lead >= 0xf0) return 4;
    if (lead >= 0xe0) return 3;
    if (lead >= 0xc0) return 2;
    return 1;
}

}  // namespace

SurfaceType Render_Text(std::string_view text, int size, Colour colour) {
    TTF_Font* font = Get_Font(size);
    SDL_Surface* raw =
        text.empty() ? nullptr : TTF_RenderUTF8_Blended(font, std::string(text).c_str(), To_SDL(colour));
    if (!raw) raw = SDL_CreateRGBSurfaceWithFormat(0, 0, TTF_FontHeight(font), 32, SDL_PIXELFORMAT_ARGB8888);
    return SurfaceType::Adopt(raw);
}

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
