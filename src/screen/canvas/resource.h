// Finding and loading Tolvane's data files: every picture, sound effect and the font are
// loaded once at start-up and handed out from module-wide caches.
#pragma once

#include <SDL_mixer.h>
#include <SDL_ttf.h>

#include <array>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "base/primitives.h"
#include "canvas/surface.h"

namespace tolvane {

// A data file that does not exist. Nothing catches it: the run ends through the crash log.
class MissingFileError : public std::runtime_error {
  public:
    explicit MissingFileError(const std::filesystem::path& path);
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// A data file that exists but cannot be decoded (a picture or the font).
class DataFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct Chunk_Deleter {
    void operator()(Mix_Chunk* chunk) const { Mix_FreeChunk(chunk); }
};
struct Font_Deleter {
    // Fonts cached for the whole run outlive the text library when the program shuts it
    // down first; closing them then would touch freed memory, so they are left to the exit.
    void operator()(TTF_Font* font) const {
        if (TTF_WasInit()) TTF_CloseFont(font);
    }
};
using ChunkPtr = std::unique_ptr<Mix_Chunk, Chunk_Deleter>;
using FontPtr = std::unique_ptr<TTF_Font, Font_Deleter>;

// The data directory. Starts as the folder "data" beside the running program; the program
// entry may replace it before Initialise.
const std::filesystem::path& DATA_DIR();
void Set_DATA_DIR(const std::filesystem::path& dir);

// DATA_DIR joined with `name`.
std::filesystem::path Path(std::string_view name);

// The loaded data files. The module keeps one instance behind the free functions below;
// tests may build their own or replace the module's with Resources() = Resource{}.
class Resource {
  public:
    // Finds the font, then loads every picture and (unless sound is disabled) every sound,
    // in enumeration order. Throws MissingFileError for a file that is not there and
    // DataFileError for a picture that does not decode; a sound that does not decode
    // disables sound with a note on the error stream.
    void Load();

    const SurfaceType& Load_Image(Images name) const;
    // None when sound is disabled or the sound was not loaded.
    Mix_Chunk* Load_Sound(Sounds name) const;
    // A newly opened font at that point size.
    FontPtr Load_Font(int size) const;

    bool Has_No_Sound() const { return snd_disabled; }
    void No_Sound() { snd_disabled = true; }
    const std::filesystem::path& Font_File() const { return font_file; }
    const std::filesystem::path& Image_File_Path(Images name) const;

    // The files of a system-wide installation that replace "Vera_ttf" and the icon when
    // they exist (DEB_FONT and DEB_ICON unless a test points them elsewhere).
    void Set_Preferred_Files(std::filesystem::path font, std::filesystem::path icon);

  private:
    std::filesystem::path preferred_font{DEB_FONT};
    std::filesystem::path preferred_icon{DEB_ICON};
    std::array<SurfaceType, ALL_IMAGES.size()> img_cache;
    std::array<std::filesystem::path, ALL_IMAGES.size()> img_file;
    std::array<ChunkPtr, ALL_SOUNDS.size()> snd_cache;
    bool snd_disabled = false;
    std::filesystem::path font_file;
};

// The module-wide instance.
Resource& Resources();

void Initialise();
const SurfaceType& Load_Image(Images name);
Mix_Chunk* Load_Sound(Sounds name);
FontPtr Load_Font(int size);
bool Has_No_Sound();
// Disables sound for the rest of the run; before Initialise it keeps any sound from loading.
void No_Sound();

}  // namespace tolvane
