// Saving and restoring a 600-day expert game with a busy network: the whole slot file (with
// its sync to disk) and the snapshot alone, and the size of the file.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "game/driver.h"
#include "game/save_game.h"
#include "game/scripted_player.h"
#include "game/snapshot.h"

namespace {

using namespace tolvane;

// 600 days of expert play by the scripted builder, kept from ending so that the network
// grows for the whole time. The driver keeps the data; made once for all benchmarks.
Driver& Busy_Expert_Game() {
    static std::unique_ptr<Driver> driver = [] {
        Driver_Options options;
        options.level = MenuCommand::EXPERT;
        options.seed = 1;
        auto d = std::make_unique<Driver>(options);
        d->Set_Script(Builder_Script(true));
        while (d->Game().game_time.time() < 600.0) {
            d->Game().game_ends_at.reset();
            d->Frame();
        }
        return d;
    }();
    return *driver;
}

// A scratch home directory for the slot files, for the whole run.
const std::string& Scratch_Home() {
    static const std::string home = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "tolvane-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        ::setenv("HOME", pattern.c_str(), 1);
        return pattern;
    }();
    return home;
}

void Describe(benchmark::State& state, const Game_Data& g) {
    state.counters["nodes"] = static_cast<double>(g.net->node_list.size());
    state.counters["pipes"] = static_cast<double>(g.net->pipe_list.size());
    state.counters["day"] = g.game_time.Get_Day();
}

void BM_Save_Slot(benchmark::State& state) {
    Game_Data& g = Busy_Expert_Game().Game();
    Scratch_Home();
    for (auto _ : state) {
        if (Save(g, MenuCommand::SAVE0, "bench")) state.SkipWithError("save failed");
    }
    Describe(state, g);
    state.counters["file_bytes"] =
        static_cast<double>(std::filesystem::file_size(Make_Save_Name(MenuCommand::SAVE0)));
}

void BM_Load_Slot(benchmark::State& state) {
    Game_Data& g = Busy_Expert_Game().Game();
    Scratch_Home();
    if (Save(g, MenuCommand::SAVE1, "bench")) state.SkipWithError("save failed");
    for (auto _ : state) {
        Load_Result r = Load(g, MenuCommand::SAVE1);
        if (!r.data) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(r.data.get());
    }
    Describe(state, g);
}

void BM_Encode_Snapshot(benchmark::State& state) {
    const Game_Data& g = Busy_Expert_Game().Game();
    std::size_t size = 0;
    for (auto _ : state) {
        const auto bytes = Encode_Snapshot(g);
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["snapshot_bytes"] = static_cast<double>(size);
}

void BM_Decode_Snapshot(benchmark::State& state) {
    const auto bytes = Encode_Snapshot(Busy_Expert_Game().Game());
    for (auto _ : state) {
        auto g = Decode_Snapshot(bytes);
        benchmark::DoNotOptimize(g.get());
    }
}

BENCHMARK(BM_Save_Slot)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load_Slot)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Encode_Snapshot)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decode_Snapshot)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
