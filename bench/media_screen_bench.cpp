// Start-up costs of the media modules: loading the whole data directory, and the first font
// requests after the screen height changes. Reads the data directory that the build makes.
#include <SDL.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <array>
#include <filesystem>
#include <memory>

#include "canvas/font.h"
#include "canvas/resource.h"

namespace {

using namespace tolvane;

const std::filesystem::path DATA = std::filesystem::path(TOLVANE_BINARY_DIR) / "data";

// The legacy sizes the screens ask for.
constexpr std::array<int, 9> LEGACY_SIZES = {10, 11, 12, 14, 15, 18, 20, 24, 36};

bool Data_Ready(benchmark::State& state) {
    if (std::filesystem::exists(DATA / "Vera_ttf")) return true;
    state.SkipWithError("no data directory: build the tolvane_data target first");
    return false;
}

Resource Fresh_Resource() {
    Resource r;
    r.Set_Preferred_Files(DATA / "absent-font", DATA / "absent-icon");
    Set_DATA_DIR(DATA);
    return r;
}

// The data directory as the program loads it before opening its window: every picture and,
// with sound on, every sound decoded into the mixer's format.
void BM_Load_Data_Directory(benchmark::State& state) {
    if (!Data_Ready(state)) return;
    const bool with_sound = state.range(0) != 0;
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (with_sound &&
        (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 || Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 2048) != 0)) {
        state.SkipWithError("no audio device");
        return;
    }
    for (auto _ : state) {
        Resource r = Fresh_Resource();
        if (!with_sound) r.No_Sound();
        r.Load();
        benchmark::DoNotOptimize(r.Load_Image(Images::back).sdl());
        state.PauseTiming();
        r = Resource{};
        state.ResumeTiming();
    }
    if (with_sound) {
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}
BENCHMARK(BM_Load_Data_Directory)->Arg(1)->Arg(0)->ArgName("sound")->Unit(benchmark::kMillisecond);

FontPtr Open_Font(int size) {
    FontPtr font(TTF_OpenFont((DATA / "Vera_ttf").c_str(), size));
    if (!font) throw DataFileError(TTF_GetError());
    return font;
}

// Every size the screens use, asked for the first time at a height (the fonts for 768 are
// already cached, as after the first window of a run; 768 itself measures a cold start).
void BM_First_Font_Requests_At_New_Height(benchmark::State& state) {
    if (!Data_Ready(state)) return;
    const int height = static_cast<int>(state.range(0));
    TTF_Init();
    for (auto _ : state) {
        state.PauseTiming();
        auto font = std::make_unique<Font>(Open_Font);
        if (height != 768) {
            for (int size : LEGACY_SIZES) font->Get_Font_Legacy_Size(size);
        }
        font->Set_Screen_Height(height);
        state.ResumeTiming();
        for (int size : LEGACY_SIZES) benchmark::DoNotOptimize(font->Get_Font_Legacy_Size(size));
        state.PauseTiming();
        font.reset();
        state.ResumeTiming();
    }
    TTF_Quit();
}
BENCHMARK(BM_First_Font_Requests_At_New_Height)
    ->Arg(768)
    ->Arg(1080)
    ->Arg(1440)
    ->Unit(benchmark::kMillisecond);

// The same requests once cached: what every later frame pays.
void BM_Cached_Font_Requests(benchmark::State& state) {
    if (!Data_Ready(state)) return;
    TTF_Init();
    {
        Font font(Open_Font);
        for (int size : LEGACY_SIZES) font.Get_Font_Legacy_Size(size);
        for (auto _ : state) {
            for (int size : LEGACY_SIZES) benchmark::DoNotOptimize(font.Get_Font_Legacy_Size(size));
        }
    }
    TTF_Quit();
}
BENCHMARK(BM_Cached_Font_Requests);

}  // namespace

BENCHMARK_MAIN();
