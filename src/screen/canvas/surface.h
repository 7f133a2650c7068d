// Drawing surfaces: pictures in memory, the window, and clipped views into either that
// share their parent's pixels with an origin of their own.
#pragma once

#include <SDL.h>

#include <memory>
#include <optional>

#include "base/game_types.h"

namespace tolvane {

// A handle to an SDL surface. Copies share the same pixels. A view made by Sub_Surface
// keeps its parent alive and draws straight into the parent's pixels; a view of the window
// surface stays valid until the window changes size.
class SurfaceType {
  public:
    SurfaceType() = default;
    // Takes ownership of an SDL surface (freed with the last copy).
    static SurfaceType Adopt(SDL_Surface* surface);
    // The window's own surface (owned by SDL; not freed here).
    static SurfaceType From_Window(SDL_Window* window);
    // A new 32-bit surface with an alpha channel, cleared to transparent black.
    static SurfaceType Create(int width, int height);
    // A new 32-bit surface without alpha (blits over others as it is), cleared to black.
    static SurfaceType Create_Opaque(int width, int height);

    // A new surface in the pixel format of `model`, without blending or key, cleared to zero.
    static SurfaceType Create_Like(const SurfaceType& model, int width, int height);

    // A surface of its own with the same size, pixels, format, blending and colour key.
    SurfaceType Copy() const;
    // Copies the pixels of `area` of `source` to `at` on this surface exactly as they are,
    // without blending or key, clipped to both surfaces. The two must share a pixel format;
    // a different one copies nothing.
    void Copy_Pixels(const SurfaceType& source, const RectType& area, SurfacePosition at = {0, 0});
    // Makes pixels of that colour transparent when blitted; none removes the key.
    void Set_Colour_Key(std::optional<Colour> key);

    explicit operator bool() const { return surface_ != nullptr; }
    SDL_Surface* sdl() const { return surface_; }
    int width() const { return surface_ ? surface_->w : 0; }
    int height() const { return surface_ ? surface_->h : 0; }
    RectType Rect() const { return {0, 0, width(), height()}; }

    // A view of `area` (clipped to this surface) whose (0, 0) is the area's top-left corner.
    SurfaceType Sub_Surface(const RectType& area) const;
    // Where this surface's (0, 0) lies in the outermost parent (zero for a root surface).
    SurfacePosition Offset() const { return offset_; }

    // Fills `area` (the whole surface by default), honouring the clip rectangle.
    void Fill(Colour colour);
    void Fill(Colour colour, const RectType& area);
    void Fill(Colour4 colour, const RectType& area);

    // Copies `source` with its alpha or colour key so that its top-left lands on `at`.
    void Blit(const SurfaceType& source, SurfacePosition at);
    void Blit(const SurfaceType& source, SurfacePosition at, const RectType& source_area);

    void Set_Clip(const RectType& area);
    void Clear_Clip();
    RectType Get_Clip() const;

    Uint32 Map(Colour colour) const;
    Uint32 Map(Colour4 colour) const;

  private:
    std::shared_ptr<SDL_Surface> owner_;  // keeps the pixels alive; null for the window
    std::shared_ptr<SDL_Surface> view_;   // this handle's own SDL surface when it is a view
    SDL_Surface* surface_ = nullptr;
    SurfacePosition offset_;
};

}  // namespace tolvane
