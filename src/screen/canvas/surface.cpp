// Drawing surfaces and sub-surface views.
#include "canvas/surface.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

namespace tolvane {

namespace {

// Wraps SDL surfaces in handles that share pixels, so drawing through a copy or a view shows in
// the others. Ownership rests on two shared pointers: one frees the root surface with its last
// user, the other frees a view's own SDL surface, while the window's surface has neither and stays
// SDL's. Views point straight into their parent's memory and add up their offsets. Fills turn
// colours into pixel values for the target's format first, and failed surface creation throws with
// SDL's message.
SDL_Rect To_SDL(const RectType& r) { return {r.left, r.top, r.width, r.height}; }

}  // namespace

// The null check comes first, so callers can pass an SDL creation call's result straight in and a
// failure becomes an exception.
SurfaceType SurfaceType::Adopt(SDL_Surface* surface) {
    if (!surface) throw std::runtime_error(std::string("Unable to create a surface: ") + SDL_GetError());
    SurfaceType s;
    s.owner_.reset(surface, SDL_FreeSurface);
    s.surface_ = surface;
    return s;
}

// The owner stays null here, so dropping the last handle frees nothing.
SurfaceType SurfaceType::From_Window(SDL_Window* window) {
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface)
        throw std::runtime_error(std::string("Unable to get the window surface: ") + SDL_GetError());
    SurfaceType s;
    s.surface_ = surface;
    return s;
}

// Sizes below 1 are raised to 1, so a layout that works out to 0 or less still yields a drawable
// surface.
SurfaceType SurfaceType::Create(int width, int height) {
    SurfaceType s = Adopt(SDL_CreateRGBSurfaceWithFormat(0, width < 1 ? 1 : width, height < 1 ? 1 : height,
                                                         32, SDL_PIXELFORMAT_ARGB8888));
    SDL_FillRect(s.surface_, nullptr, 0);
    return s;
}

SurfaceType SurfaceType::Create_Opaque(int width, int height) {
    SurfaceType s = Adopt(SDL_CreateRGBSurfaceWithFormat(0, width < 1 ? 1 : width, height < 1 ? 1 : height,
                                                         32, SDL_PIXELFORMAT_RGB888));
    SDL_FillRect(s.surface_, nullptr, 0);
    return s;
}

SurfaceType SurfaceType::Create_Like(const SurfaceType& model, int width, int height) {
    const SDL_PixelFormat* format = model.surface_->format;
    SurfaceType s = Adopt(SDL_CreateRGBSurfaceWithFormat(0, width < 1 ? 1 : width, height < 1 ? 1 : height,
                                                         format->BitsPerPixel, format->format));
    // SDL turns blending on for new surfaces whose format has alpha; switching it off makes a blit
    // from here replace pixels, alpha included.
    SDL_SetSurfaceBlendMode(s.surface_, SDL_BLENDMODE_NONE);
    return s;
}

void SurfaceType::Copy_Pixels(const SurfaceType& source, const RectType& area, SurfacePosition at) {
    if (!surface_ || !source.surface_ || surface_->format->format != source.surface_->format->format) return;
    // The area clipped to the source, then where it lands clipped to this surface.
    RectType from = area.Clip(source.Rect());
    if (from.width <= 0 || from.height <= 0) return;
    // Cutting the source's left or top edge moves the landing point equally: an area from x = -5,
    // 20 wide, placed at 0 keeps 15 columns and lands at x = 5.
    const SurfacePosition lands{at.x + from.left - area.left, at.y + from.top - area.top};
    const RectType to = RectType{lands.x, lands.y, from.width, from.height}.Clip(Rect());
    if (to.width <= 0 || to.height <= 0) return;
    // What the target's edge cut off is skipped in the source too: landing at x = -3 starts
    // reading 3 columns further right.
    from = {from.left + to.left - lands.x, from.top + to.top - lands.y, to.width, to.height};
    const int bytes = surface_->format->BytesPerPixel;
    const auto* in = static_cast<const Uint8*>(source.surface_->pixels) + from.top * source.surface_->pitch +
                     from.left * bytes;
    auto* out = static_cast<Uint8*>(surface_->pixels) + to.top * surface_->pitch + to.left * bytes;
    // Rows are copied singly because the two pitches may differ and, in a view, span the parent's
    // full row.
    for (int y = 0; y < to.height; ++y) {
        std::memcpy(out + y * surface_->pitch, in + y * source.surface_->pitch,
                    static_cast<std::size_t>(to.width) * bytes);
    }
}

SurfaceType SurfaceType::Copy() const {
    if (!surface_) return {};
    // Adopt starts a fresh handle, so a copied view becomes a root with offset zero. SDL's
    // conversion carries the colour key over.
    SurfaceType copy = Adopt(SDL_ConvertSurface(surface_, surface_->format, 0));
    SDL_BlendMode mode;
    if (SDL_GetSurfaceBlendMode(surface_, &mode) == 0) SDL_SetSurfaceBlendMode(copy.surface_, mode);
    return copy;
}

void SurfaceType::Set_Colour_Key(std::optional<Colour> key) {
    if (key) {
        SDL_SetColorKey(surface_, SDL_TRUE, Map(*key));
    } else {
        SDL_SetColorKey(surface_, SDL_FALSE, 0);
    }
}

SurfaceType SurfaceType::Sub_Surface(const RectType& area) const {
    RectType clipped = area.Clip(Rect());
    SurfaceType view;
    view.owner_ = owner_;
    view.view_ = view_;  // keep any intermediate view (and so its pixels) alive
    auto* fmt = surface_->format;
    // With a pitch of 3200 and 4 bytes per pixel, an area at (10, 2) starts 6440 bytes in. The
    // view keeps the parent's pitch to step between rows.
    auto* pixels = static_cast<Uint8*>(surface_->pixels) + clipped.top * surface_->pitch +
                   clipped.left * fmt->BytesPerPixel;
    SDL_Surface* raw = SDL_CreateRGBSurfaceWithFormatFrom(pixels, clipped.width, clipped.height,
                                                          fmt->BitsPerPixel, surface_->pitch, fmt->format);
    if (!raw) throw std::runtime_error(std::string("Unable to create a sub-surface: ") + SDL_GetError());
    // A view keeps the blending and colour key of its parent.
    SDL_BlendMode mode;
    if (SDL_GetSurfaceBlendMode(surface_, &mode) == 0) SDL_SetSurfaceBlendMode(raw, mode);
    Uint32 key;
    // SDL_GetColorKey fails when no key is set, so the uninitialised value is never used.
    if (SDL_GetColorKey(surface_, &key) == 0) SDL_SetColorKey(raw, SDL_TRUE, key);
    auto parent_view = view_;
    // The reset drops the pointer assigned above; the deleter's captured copy now holds the parent
    // view until this one is freed.
    view.view_.reset(raw, [parent_view](SDL_Surface* s) { SDL_FreeSurface(s); });
    view.surface_ = raw;
    // A view at (5, 20) inside a view at (800, 10) gets offset (805, 30).
    view.offset_ = {offset_.x + clipped.left, offset_.y + clipped.top};
    return view;
}

void SurfaceType::Fill(Colour colour) { SDL_FillRect(surface_, nullptr, Map(colour)); }

void SurfaceType::Fill(Colour colour, const RectType& area) {
    SDL_Rect r = To_SDL(area);
    SDL_FillRect(surface_, &r, Map(colour));
}

// The alpha is written into the pixels, not blended with what is there.
void SurfaceType::Fill(Colour4 colour, const RectType& area) {
    SDL_Rect r = To_SDL(area);
    SDL_FillRect(surface_, &r, Map(colour));
}

void SurfaceType::Blit(const SurfaceType& source, SurfacePosition at) {
    // Only the position counts, as SDL ignores the size; it also writes the clipped result back,
    // hence a local rectangle.
    SDL_Rect dst{at.x, at.y, 0, 0};
    SDL_BlitSurface(source.surface_, nullptr, surface_, &dst);
}

void SurfaceType::Blit(const SurfaceType& source, SurfacePosition at, const RectType& source_area) {
    SDL_Rect src = To_SDL(source_area);
    SDL_Rect dst{at.x, at.y, 0, 0};
    SDL_BlitSurface(source.surface_, &src, surface_, &dst);
}

// Replaces the previous clip rather than narrowing it; to nest clips, save Get_Clip first and set
// it again afterwards.
void SurfaceType::Set_Clip(const RectType& area) {
    SDL_Rect r = To_SDL(area);
    SDL_SetClipRect(surface_, &r);
}

void SurfaceType::Clear_Clip() { SDL_SetClipRect(surface_, nullptr); }

RectType SurfaceType::Get_Clip() const {
    SDL_Rect r;
    SDL_GetClipRect(surface_, &r);
    return {r.x, r.y, r.w, r.h};
}

// Formats with alpha get a fully opaque pixel. Channels should be 0 to 255, since the casts wrap
// rather than clamp.
Uint32 SurfaceType::Map(Colour colour) const {
    return SDL_MapRGB(surface_->format, static_cast<Uint8>(colour.r), static_cast<Uint8>(colour.g),
                      static_cast<Uint8>(colour.b));
}

Uint32 SurfaceType::Map(Colour4 colour) const {
    return SDL_MapRGBA(surface_->format, static_cast<Uint8>(colour.r), static_cast<Uint8>(colour.g),
                       static_cast<Uint8>(colour.b), static_cast<Uint8>(colour.a));
}

}  // namespace tolvane
