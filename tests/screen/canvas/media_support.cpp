// Test helpers for the media modules.
#include "screen/canvas/media_support.h"

#include <SDL_image.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <stdexcept>

#include "canvas/draw.h"
#include "canvas/font.h"
#include "canvas/resource.h"
#include "canvas/screen_height.h"

namespace tolvane::testing_media {

Temp_Dir::Temp_Dir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tolvane-media-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs a writable buffer, and afterwards pattern
    // holds the real directory name.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

Temp_Dir::~Temp_Dir() {
    std::error_code ec;
    // The error_code overload reports failure without throwing a filesystem error, which must not
    // escape a destructor; a directory that cannot be removed is left behind.
    std::filesystem::remove_all(path_, ec);
}

void Write_File(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream in a failed state, so this check reports that as well as a
    // failed write.
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

namespace {

// Low byte first, as WAV requires, whatever the byte order of the host: 0x1234 becomes 0x34, 0x12.
void Put16(std::string& s, std::uint16_t v) {
    s.push_back(static_cast<char>(v & 0xff));
    s.push_back(static_cast<char>(v >> 8));
}

void Put32(std::string& s, std::uint32_t v) {
    Put16(s, static_cast<std::uint16_t>(v & 0xffff));
    Put16(s, static_cast<std::uint16_t>(v >> 16));
}

SurfaceType Pattern(int width, int height, bool alpha, int seed) {
    SurfaceType s = alpha ? SurfaceType::Create(width, height) : SurfaceType::Create_Opaque(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The seed shifts red and blue so that pictures differ: seed 1 at (2, 1) gives red
            // 100, green 60, blue 90. With alpha, the leftmost column is fully transparent and the
            // rest opaque.
            Set_Pixel(s, {x, y},
                      Colour4{(seed * 40 + x * 30) % 256, (y * 60) % 256, (seed * 90) % 256,
                              alpha && x == 0 ? 0 : 255});
        }
    }
    return s;
}

}  // namespace

std::string Tone_Wav(double frequency, double seconds, double amplitude) {
    const int rate = 44100;
    const int frames = static_cast<int>(seconds * rate);
    std::string data;
    const int fade = rate / 200;  // 5 ms
    for (int i = 0; i < frames; ++i) {
        // Rises from 0 to 1 over the first 220 frames and falls back to 0 at the last one, so the
        // tone neither starts nor stops with a click. Frame 110 of a long tone is at half
        // strength.
        double envelope =
            std::min({1.0, static_cast<double>(i) / fade, static_cast<double>(frames - 1 - i) / fade});
        // An amplitude of at most 1 keeps the sample within 16 bits.
        auto v = static_cast<std::int16_t>(
            std::lround(amplitude * envelope * 32767.0 * std::sin(2 * M_PI * frequency * i / rate)));
        // The same sample goes to the left and the right channel, making 4 bytes a frame.
        Put16(data, static_cast<std::uint16_t>(v));
        Put16(data, static_cast<std::uint16_t>(v));
    }
    std::string wav = "RIFF";
    // The RIFF size leaves out its own first 8 bytes: of the 44 header bytes 36 count, plus the
    // samples. A tone of 0.05 seconds has 2205 frames, so 8820 data bytes and a size of 8856.
    Put32(wav, static_cast<std::uint32_t>(36 + data.size()));
    wav += "WAVEfmt ";
    Put32(wav, 16);
    Put16(wav, 1);  // PCM
    Put16(wav, 2);  // stereo
    Put32(wav, rate);
    // Bytes per second, followed by bytes per frame and bits per sample; the three must agree with
    // the two 16-bit channels written above.
    Put32(wav, rate * 4);
    Put16(wav, 4);
    Put16(wav, 16);
    wav += "data";
    Put32(wav, static_cast<std::uint32_t>(data.size()));
    return wav + data;
}

std::filesystem::path Test_Font_File() { return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"; }

void Make_Data_Dir(const std::filesystem::path& dir, bool with_sounds) {
    int seed = 0;
    for (Images image : ALL_IMAGES) {
        std::string name(Image_File(image));
        auto path = dir / name;
        bool jpeg = name.ends_with("_jpg");
        // JPEG stores no alpha, so those pictures are made opaque.
        SurfaceType picture = Pattern(6, 4, !jpeg, ++seed);
        int result =
            jpeg ? IMG_SaveJPG(picture.sdl(), path.c_str(), 90) : IMG_SavePNG(picture.sdl(), path.c_str());
        if (result != 0) throw std::runtime_error("cannot write " + path.string() + ": " + IMG_GetError());
    }
    if (with_sounds) {
        for (Sounds sound : ALL_SOUNDS) {
            // The pitch follows the enum value in steps of 20 Hz, so each sound value gets its own
            // tone.
            Write_File(dir / (std::string(Sound_Stem(sound)) + "_ogg"),
                       Tone_Wav(300.0 + 20 * static_cast<int>(sound), 0.05));
        }
    }
    // copy_file throws if the target already exists, so a directory can be filled only once.
    std::filesystem::copy_file(Test_Font_File(), dir / "Vera_ttf");
}

void Use_Fresh_Resources(const std::filesystem::path& dir) {
    // The reset comes first, as assigning a new Resource afterwards would discard the settings
    // made below.
    Resources() = Resource{};
    Resources().Set_Preferred_Files(dir / "no-such-font.ttf", dir / "no-such-icon.xpm");
    Set_DATA_DIR(dir);
}

Mixer::Mixer(const std::string& driver, const std::optional<std::filesystem::path>& disk_file) {
    // SDL reads these variables when the audio subsystem starts, so they are set before it. They
    // stay set in the process after the Mixer is gone.
    setenv("SDL_AUDIODRIVER", driver.c_str(), 1);
    if (disk_file) setenv("SDL_DISKAUDIOFILE", disk_file->c_str(), 1);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO | SDL_INIT_EVENTS) != 0) {
        throw std::runtime_error(std::string("SDL audio: ") + SDL_GetError());
    }
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 2048) != 0) {
        throw std::runtime_error(std::string("mixer: ") + Mix_GetError());
    }
}

Mixer::~Mixer() {
    // Playback stops first, then the device closes, and only then does the subsystem it runs on
    // shut down.
    Mix_HaltChannel(-1);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO | SDL_INIT_EVENTS);
}

Text_Library::Text_Library() {
    if (TTF_Init() != 0) throw std::runtime_error(std::string("TTF: ") + TTF_GetError());
}

Text_Library::~Text_Library() { TTF_Quit(); }

std::string Art(const SurfaceType& surface, Colour4 background, const std::vector<Legend_Entry>& legend) {
    std::string out;
    for (int y = 0; y < surface.height(); ++y) {
        for (int x = 0; x < surface.width(); ++x) {
            Colour4 c = *Get_Pixel(surface, {x, y});
            char mark = '#';
            // The background is tested before the legend, so a legend entry of the same colour has
            // no effect.
            if (c == background) {
                mark = '.';
            } else {
                for (const auto& entry : legend) {
                    // The search does not stop at a match: if two entries share a colour, the
                    // later one wins.
                    if (entry.colour == c) mark = entry.mark;
                }
            }
            out.push_back(mark);
        }
        out.push_back('\n');
    }
    return out;
}

void Use_Screen_At_768(const std::filesystem::path& dir, bool with_sounds) {
    // The files must exist before the resources are pointed at them and loaded. The old font state
    // is then dropped, and the height is set last, on top of the new data. The fixtures keep a
    // Text_Library alive around this call.
    Make_Data_Dir(dir, with_sounds);
    Use_Fresh_Resources(dir);
    if (!with_sounds) No_Sound();
    Initialise();
    The_Font() = Font{};
    Set_Screen_Height(768);
}

std::vector<unsigned char> Pixel_Bytes(const SurfaceType& surface) {
    std::vector<unsigned char> out;
    const auto* p = static_cast<const unsigned char*>(surface.sdl()->pixels);
    for (int y = 0; y < surface.height(); ++y) {
        // Rows start pitch bytes apart, which can be more than the 4 bytes per pixel in use; the
        // padding has no defined content and could make equal pictures compare as different.
        out.insert(out.end(), p + y * surface.sdl()->pitch,
                   p + y * surface.sdl()->pitch + surface.width() * 4);
    }
    return out;
}

}  // namespace tolvane::testing_media
