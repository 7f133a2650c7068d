// Test helpers for the media modules: temporary data directories with small pictures, sounds
// and the font, WAV tones, and the SDL subsystems the tests need.
#pragma once

#include <SDL.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/primitives.h"
#include "canvas/surface.h"

namespace tolvane::testing_media {

// A fresh empty directory under the system's temporary directory, removed on destruction.
class Temp_Dir {
  public:
    Temp_Dir();
    ~Temp_Dir();
    Temp_Dir(const Temp_Dir&) = delete;
    Temp_Dir& operator=(const Temp_Dir&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// A stereo 16-bit 44100 Hz WAV file holding a sine tone (short fades at both ends).
std::string Tone_Wav(double frequency, double seconds, double amplitude = 0.5);
void Write_File(const std::filesystem::path& path, const std::string& bytes);

// Fills `dir` with every data file: JPEG pictures for the "_jpg" names, PNG with alpha for
// the "_png" names (each 6 x 4 pixels), a short tone for each sound (WAV data under the
// "_ogg" names; the loader detects the format from the contents) and the DejaVu font as
// "Vera_ttf". Without `with_sounds` no sound file is written.
void Make_Data_Dir(const std::filesystem::path& dir, bool with_sounds = true);

// The system font that the tests use as "Vera_ttf".
std::filesystem::path Test_Font_File();

// Points the module-wide resources at `dir` with no system-wide font or icon preferred.
void Use_Fresh_Resources(const std::filesystem::path& dir);

// Opens the mixer as the program does (44100 Hz, 16-bit, stereo, 2048 samples) on the given
// SDL audio driver ("dummy", or "disk" writing to `disk_file`); closes it on destruction.
class Mixer {
  public:
    explicit Mixer(const std::string& driver,
                   const std::optional<std::filesystem::path>& disk_file = std::nullopt);
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;
};

// Keeps TTF initialised for a test's lifetime.
class Text_Library {
  public:
    Text_Library();
    ~Text_Library();
    Text_Library(const Text_Library&) = delete;
    Text_Library& operator=(const Text_Library&) = delete;
};

// The surface as rows of characters: '.' where the pixel equals `background`, otherwise
// the character that `legend` gives for the pixel's colour ('#' for any other colour).
struct Legend_Entry {
    Colour4 colour;
    char mark;
};
std::string Art(const SurfaceType& surface, Colour4 background, const std::vector<Legend_Entry>& legend = {});

// Loads a fresh data directory made in `dir` (silent unless `with_sounds`) and lays the
// fonts and drawing sizes out for a 768-line screen, as the widget tests start from.
void Use_Screen_At_768(const std::filesystem::path& dir, bool with_sounds = false);

// A 32-bit surface's pixel bytes, row by row without the padding, to compare surfaces exactly.
std::vector<unsigned char> Pixel_Bytes(const SurfaceType& surface);

}  // namespace tolvane::testing_media

#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>

#include "base/config.h"
#include "canvas/events.h"
#include "canvas/font.h"
#include "canvas/resource.h"
#include "canvas/screen_height.h"

namespace tolvane::testing_media {

// A real 1024 x 768 window named `title` over a fresh silent data directory, for tests that
// drive a screen through it; skipped without an X display. The settings are restored after.
class Window_Fixture : public ::testing::Test {
  protected:
    explicit Window_Fixture(std::string title) : title_(std::move(title)) {}
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (DISPLAY is unset)";
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        Make_Data_Dir(dir.path(), false);
        Use_Fresh_Resources(dir.path());
        No_Sound();
        Initialise();
        The_Font() = Font{};
        saved = cfg;
        events.Open_Window(1024, 768, true);
        events.Show_Window(title_.c_str());
    }
    void TearDown() override {
        if (!std::getenv("DISPLAY")) return;
        events.Close_Window();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        cfg = saved;
        Set_Screen_Height(768);
        The_Font() = Font{};
        Resources() = Resource{};
    }

    Text_Library ttf;
    Temp_Dir dir;
    Events events;
    Config saved;

  private:
    std::string title_;
};

}  // namespace tolvane::testing_media
