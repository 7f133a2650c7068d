// Frames per second of whole expert games with a busy network, unrecorded and recorded.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <functional>

#include "game/driver.h"
#include "game/scripted_player.h"

namespace {

using namespace tolvane;

constexpr double GAME_DAYS = 600.0;

// Plays 600 days of expert play with the scripted builder. A game that is lost before then
// is followed by a new one, so that every measured frame is one of running play.
void Play_Expert_Days(benchmark::State& state, PlayMode mode) {
    const std::string file = (std::filesystem::temp_directory_path() / "tolvane-bench.rec").string();
    long frames = 0;
    long games = 0;
    for (auto _ : state) {
        double days = 0.0;
        std::uint64_t seed = 1;
        while (days < GAME_DAYS) {
            Driver_Options options;
            options.level = MenuCommand::EXPERT;
            options.mode = mode;
            options.record_file = file;
            options.seed = seed++;
            Driver driver(options);
            Builder_Script builder;
            driver.Set_Script(std::ref(builder));
            while (driver.Running() && days + driver.Game().game_time.time() < GAME_DAYS) {
                driver.Frame();
                ++frames;
            }
            days += driver.Game().game_time.time();
            ++games;
        }
    }
    state.counters["frames_per_second"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.counters["game_days_per_second"] =
        benchmark::Counter(static_cast<double>(frames) / 35.0, benchmark::Counter::kIsRate);
    state.counters["games"] = static_cast<double>(games) / static_cast<double>(state.iterations());
    std::filesystem::remove(file);
}

void BM_Expert_600_Days_Unrecorded(benchmark::State& state) { Play_Expert_Days(state, PlayMode::OFF); }
void BM_Expert_600_Days_Recorded(benchmark::State& state) { Play_Expert_Days(state, PlayMode::RECORD); }

BENCHMARK(BM_Expert_600_Days_Unrecorded)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Expert_600_Days_Recorded)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
