// Costs of the widgets: laying a menu out, drawing a menu that has not changed (only the
// check), and drawing a stats panel of 7 lines. Reads the data directory that the build makes.
#include <SDL_ttf.h>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <vector>

#include "canvas/menu.h"
#include "canvas/resource.h"
#include "canvas/screen_height.h"
#include "canvas/stats.h"

namespace {

using namespace tolvane;

const std::filesystem::path DATA = std::filesystem::path(TOLVANE_BINARY_DIR) / "data";

// Loads the data once; false (with the benchmark skipped) when the data directory is missing.
bool Ready(benchmark::State& state, int height) {
    // Stays false after a failed check, so each later benchmark looks for the directory again and
    // reports its own skip instead of running without data.
    static bool loaded = false;
    if (!loaded) {
        if (!std::filesystem::exists(DATA / "Vera_ttf")) {
            state.SkipWithError("no data directory: build the tolvane_data target first");
            return false;
        }
        TTF_Init();
        Set_DATA_DIR(DATA);
        No_Sound();
        Initialise();
        loaded = true;
    }
    // Set on every call, outside the load-once block, because the benchmarks share one process and
    // ask for different heights: a run at 768 may be followed by one at 1080.
    Set_Screen_Height(height);
    return true;
}

std::vector<MenuItem> Main_Menu_Items() {
    // A spacer entry with no command, label or keys, used twice below.
    const MenuItem gap{std::nullopt, std::nullopt, {}};
    return {gap,
            {MenuCommand::TUTORIAL, "Play &Tutorial", {SDLK_t}},
            {MenuCommand::NEW_GAME, "Play &New Game", {SDLK_n}},
            {MenuCommand::LOAD, "&Restore Game", {SDLK_r}},
            {MenuCommand::MANUAL, "View &Manual", {SDLK_v}},
            gap,
            {MenuCommand::QUIT, "&Exit to Desktop", {SDLK_ESCAPE}}};
}

void BM_Menu_Layout(benchmark::State& state) {
    // The argument is the screen height. A skipped run returns here, before any menu is built.
    if (!Ready(state, static_cast<int>(state.range(0)))) return;
    Menu menu(Main_Menu_Items());
    for (auto _ : state) {
        // Called directly on one menu, so that the loop times the layout without the cost of
        // building the items.
        menu.Resize_Surface();
        benchmark::DoNotOptimize(menu.surf_store.sdl());
    }
}
BENCHMARK(BM_Menu_Layout)->Arg(768)->Arg(1080)->Unit(benchmark::kMicrosecond);

void BM_Menu_Draw_Unchanged(benchmark::State& state) {
    if (!Ready(state, 1080)) return;
    Menu menu(Main_Menu_Items());
    SurfaceType screen = SurfaceType::Create_Opaque(1440, 1080);
    // The first draw stays outside the loop, so that the timed calls meet a menu already drawn on
    // this same screen.
    menu.Draw(screen);
    for (auto _ : state) benchmark::DoNotOptimize(menu.Draw(screen));
}
// With no unit given, the library reports nanoseconds, unlike the other benchmarks here.
BENCHMARK(BM_Menu_Draw_Unchanged);

void BM_Menu_Draw_Changed(benchmark::State& state) {
    if (!Ready(state, 1080)) return;
    Menu menu(Main_Menu_Items());
    SurfaceType screen = SurfaceType::Create_Opaque(1440, 1080);
    menu.Draw(screen);
    for (auto _ : state) {
        menu.Select(MenuCommand::QUIT);
        benchmark::DoNotOptimize(menu.Draw(screen));
    }
}
BENCHMARK(BM_Menu_Draw_Changed)->Unit(benchmark::kMicrosecond);

void BM_Stats_Panel_7_Lines(benchmark::State& state) {
    if (!Ready(state, static_cast<int>(state.range(0)))) return;
    // Five text rows and two bar rows. A bar row leaves the first two fields empty and carries its
    // own numbers and colours in the third.
    const std::vector<StatTuple> lines{
        {Colour{255, 255, 255}, 20, std::string("Steam Maker")},
        {Colour{255, 0, 0}, 15, std::string("Not connected to network")},
        {std::nullopt, std::nullopt, BarMeterStatTuple{14, {0, 255, 0}, 20, {255, 0, 0}}},
        {Colour{128, 128, 128}, 15, std::string("Steam pressure 6.3 P")},
        {std::nullopt, std::nullopt, BarMeterStatTuple{32, {100, 100, 255}, 50, {0, 0, 100}}},
        {Colour{255, 255, 50}, 12, std::string("Tech level 2")},
        {Colour{128, 128, 128}, 12, std::string("Day 123 - Alien season")},
    };
    // The panel scales with the screen height: 1080 gives 270 by 360 pixels, 768 gives 192 by 256.
    SurfaceType panel = SurfaceType::Create_Opaque(state.range(0) / 4, state.range(0) / 3);
    for (auto _ : state) {
        // Clears what the previous pass drew, so that each pass starts from a black panel; the
        // fill is part of the measured time.
        panel.Fill(Colour{0, 0, 0});
        Draw_Stats_Window(panel, lines);
        benchmark::DoNotOptimize(panel.sdl()->pixels);
    }
}
BENCHMARK(BM_Stats_Panel_7_Lines)->Arg(768)->Arg(1080)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
