// Seeking in a watched recording: the headless replay from the start of a 600-day expert
// game to a day of it, which a jump in the viewer costs.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>

#include "game/driver.h"
#include "game/scripted_player.h"
#include "game/seek.h"

namespace {

using namespace tolvane;

constexpr double GAME_DAYS = 600.0;

// An expert game played by the scripted builder for 600 days, recorded once for all the
// benchmarks: the first seed whose game lasts that long.
const std::string& Expert_Recording() {
    static const std::string file = [] {
        std::random_device device;
        const std::string path = (std::filesystem::temp_directory_path() /
                                  ("tolvane-seek-bench-" + std::to_string(device()) + ".rec"))
                                     .string();
        for (std::uint64_t seed = 1; seed <= 20; ++seed) {
            Driver_Options options;
            options.level = MenuCommand::EXPERT;
            options.mode = PlayMode::RECORD;
            options.record_file = path;
            options.seed = seed;
            Driver driver(options);
            Builder_Script builder;
            driver.Set_Script(std::ref(builder));
            driver.Run_Until_Day(GAME_DAYS);
            driver.Finish_Recording();
            if (driver.Game().game_time.time() >= GAME_DAYS) break;
        }
        std::atexit([] { std::filesystem::remove(Expert_Recording()); });
        return path;
    }();
    return file;
}

// A jump to day `days`: the frames replayed are counted as items.
void BM_Seek_To_Day(benchmark::State& bench) {
    const std::string& file = Expert_Recording();
    const long target = static_cast<long>(bench.range(0)) * FRAME_RATE;
    long frames = 0;
    for (auto _ : bench) {
        Recording_Seek seek = Seek_Recording(file, target);
        frames += seek.frame;
        benchmark::DoNotOptimize(seek.driver.get());
    }
    bench.SetItemsProcessed(frames);
    bench.counters["day reached"] = static_cast<double>(frames) / bench.iterations() / FRAME_RATE;
}
BENCHMARK(BM_Seek_To_Day)->Arg(10)->Arg(300)->Arg(600)->Unit(benchmark::kMillisecond);

// What the viewer does once when it opens a recording: the frames to its end.
void BM_Recording_Frames(benchmark::State& bench) {
    const std::string& file = Expert_Recording();
    for (auto _ : bench) benchmark::DoNotOptimize(Recording_Frames(file));
}
BENCHMARK(BM_Recording_Frames)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
