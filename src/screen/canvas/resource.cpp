// The data directory, the caches of pictures and sounds, and the font file.
#include "canvas/resource.h"

#include <SDL_image.h>

#include <iostream>
#include <system_error>

namespace tolvane {

namespace {

// The members' own names, for the sound failure note ("Sounds.double").
constexpr std::array<std::string_view, 28> SOUND_NAMES = {
    "bamboo",  "bamboo1",  "bamboo2",   "crisp",      "destroy",  "double",   "mechanical_1",
    "ring",    "whoosh1",  "emergency", "stormbeeps", "firealrm", "clicker",  "aliensappr",
    "alient2", "applause", "computer",  "cityups",    "click",    "click_s",  "earthquake",
    "error",   "krankor",  "quakewarn", "steamcrit",  "steamres", "stormdmg", "stormwarn",
};
// Sound_Names is read with the enum value as its index, so the names must stand in the order of
// Sounds. This check catches only a difference in count; two swapped names would still compile and
// put the wrong name in the failure note.
static_assert(SOUND_NAMES.size() == ALL_SOUNDS.size());

// Follows Linux's link to the running executable, so /opt/game/bin/tolvane gives
// /opt/game/bin/data. If the link cannot be read, a made-up file name is added to the working
// directory, because the last line strips one component either way.
std::filesystem::path Default_Data_Dir() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) exe = std::filesystem::current_path(ec) / "tolvane";
    return exe.parent_path() / "data";
}

// Built on first use, so a call during static initialisation also finds a value. Set_DATA_DIR
// assigns through this reference.
std::filesystem::path& Data_Dir_Value() {
    static std::filesystem::path dir = Default_Data_Dir();
    return dir;
}

// A path that cannot be examined counts as absent instead of throwing, and so does a directory.
// Symbolic links are followed.
bool Exists(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// Pictures are kept in 32-bit formats that blit quickly to the window and that the drawing
// layer can draw into: with an alpha channel when the file has one, without otherwise.
SurfaceType Decode_Image(const std::filesystem::path& path) {
    SDL_Surface* raw = IMG_Load(path.c_str());
    if (!raw) {
        throw DataFileError("Unable to decode Tolvane data file: " + path.string() + " (" + IMG_GetError() +
                            ")");
    }
    SurfaceType loaded = SurfaceType::Adopt(raw);
    Uint32 key;
    // Only the presence of a key matters, not its value. A keyed picture without an alpha mask
    // still needs the alpha format, where the conversion turns the key colour into transparent
    // pixels.
    bool keyed = SDL_GetColorKey(raw, &key) == 0;
    Uint32 format = (raw->format->Amask != 0 || keyed) ? SDL_PIXELFORMAT_ARGB8888 : SDL_PIXELFORMAT_RGB888;
    if (raw->format->format == format) return loaded;
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(raw, format, 0);
    if (!converted) {
        throw DataFileError("Unable to convert Tolvane data file: " + path.string() + " (" + SDL_GetError() +
                            ")");
    }
    if (format == SDL_PIXELFORMAT_ARGB8888) SDL_SetSurfaceBlendMode(converted, SDL_BLENDMODE_BLEND);
    return SurfaceType::Adopt(converted);
}

}  // namespace

MissingFileError::MissingFileError(const std::filesystem::path& path)
    : std::runtime_error("Unable to find Tolvane data file: " + path.string()), path_(path) {}

const std::filesystem::path& DATA_DIR() { return Data_Dir_Value(); }

// Made absolute at once, so a later change of working directory does not move the data. Files
// already loaded stay as they are; only a later Load reads from the new place.
void Set_DATA_DIR(const std::filesystem::path& dir) { Data_Dir_Value() = std::filesystem::absolute(dir); }

// An absolute `name` replaces the directory instead of being appended, as usual for path joining.
std::filesystem::path Path(std::string_view name) { return DATA_DIR() / std::filesystem::path(name); }

void Resource::Load() {
    // The font is only located here. One that exists but cannot be opened is first noticed in
    // Load_Font.
    font_file = Exists(preferred_font) ? preferred_font : Path("Vera_ttf");
    if (!Exists(font_file)) throw MissingFileError(font_file);

    for (Images name : ALL_IMAGES) img_file[static_cast<int>(name)] = Path(Image_File(name));
    // Has to follow the loop above, which would otherwise overwrite the icon's path with the
    // bundled one.
    if (Exists(preferred_icon)) img_file[static_cast<int>(Images::i32)] = preferred_icon;

    for (Images name : ALL_IMAGES) {
        const auto& file = img_file[static_cast<int>(name)];
        if (!Exists(file)) throw MissingFileError(file);
        img_cache[static_cast<int>(name)] = Decode_Image(file);
    }

    for (Sounds name : ALL_SOUNDS) {
        // With sound disabled beforehand, even a missing sound file goes unnoticed.
        if (snd_disabled) break;
        std::filesystem::path file = Path(std::string(Sound_Stem(name)) + "_ogg");
        if (!Exists(file)) throw MissingFileError(file);
        Mix_Chunk* chunk = Mix_LoadWAV(file.c_str());
        if (!chunk) {
            // Copied at once, since the pointer leads to SDL's own error buffer, which later calls
            // may overwrite.
            std::string text = Mix_GetError();
            std::cerr << "Error loading sound effect Sounds." << SOUND_NAMES[static_cast<int>(name)]
                      << ": sound is disabled.\n"
                      << "More information: Mix_LoadWAV: " << text << " " << text << "\n";
            std::cerr.flush();
            // Sounds loaded before the failure stay in the cache, but Load_Sound answers null from
            // now on, so the run is wholly silent rather than missing some effects.
            snd_disabled = true;
            break;
        }
        snd_cache[static_cast<int>(name)].reset(chunk);
    }
}

void Resource::Set_Preferred_Files(std::filesystem::path font, std::filesystem::path icon) {
    preferred_font = std::move(font);
    preferred_icon = std::move(icon);
}

const SurfaceType& Resource::Load_Image(Images name) const {
    const SurfaceType& image = img_cache.at(static_cast<std::size_t>(name));
    if (!image) throw std::logic_error("Pictures are used before the data files are loaded");
    return image;
}

// The cache keeps ownership, so callers must not free the chunk. Play_Effect and the persisting
// sounds take null as the sign to do nothing.
Mix_Chunk* Resource::Load_Sound(Sounds name) const {
    if (snd_disabled) return nullptr;
    return snd_cache.at(static_cast<std::size_t>(name)).get();
}

// Opens the file anew on each call and passes ownership to the caller, so code that draws often
// should keep the font.
FontPtr Resource::Load_Font(int size) const {
    if (font_file.empty()) throw std::logic_error("The font is used before the data files are loaded");
    FontPtr font(TTF_OpenFont(font_file.c_str(), size));
    if (!font) {
        throw DataFileError("Unable to open the font " + font_file.string() + " at size " +
                            std::to_string(size) + " (" + TTF_GetError() + ")");
    }
    return font;
}

const std::filesystem::path& Resource::Image_File_Path(Images name) const {
    return img_file.at(static_cast<std::size_t>(name));
}

Resource& Resources() {
    static Resource instance;
    return instance;
}

void Initialise() { Resources().Load(); }
const SurfaceType& Load_Image(Images name) { return Resources().Load_Image(name); }
Mix_Chunk* Load_Sound(Sounds name) { return Resources().Load_Sound(name); }
FontPtr Load_Font(int size) { return Resources().Load_Font(size); }
bool Has_No_Sound() { return Resources().Has_No_Sound(); }
void No_Sound() { Resources().No_Sound(); }

}  // namespace tolvane
