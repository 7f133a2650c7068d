// Packets per second written to and read from a recording through bzip2.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>

#include "random/game_random.h"

namespace {

using namespace tolvane;

// Only makes up a path and creates nothing; the random number keeps two runs at once from writing
// to the same file. Each benchmark removes its own file at the end.
std::string Scratch_File(const char* name) {
    std::random_device device;
    return (std::filesystem::temp_directory_path() /
            ("tolvane-bench-" + std::to_string(device()) + "-" + name))
        .string();
}

// A mid-game network: 60 wells, 40 nodes, 60 pipes; one time stamp is 161 packets.
struct Bench_State : Timestamp_Source {
    double time = 0;
    double Game_Time() const override { return time; }
    double City_Supply() const override { return 12.5; }
    double City_Demand() const override { return 8.25; }
    std::vector<GridPosition> Well_Positions() const override {
        std::vector<GridPosition> wells;
        // Both coordinates wrap at 50, so wells 50 to 59 repeat the squares of wells 0 to 9: i =
        // 50 gives (0, 0) again.
        for (int i = 0; i < 60; ++i) wells.push_back({(i * 7) % 50, (i * 13) % 50});
        return wells;
    }
    std::vector<Recorded_Node> Node_States() const override {
        std::vector<Recorded_Node> nodes;
        for (int i = 0; i < 40; ++i) nodes.push_back({{(i * 11) % 50, i}, i % 3 == 0, 50 + i, i * 0.75});
        return nodes;
    }
    std::vector<Recorded_Pipe> Pipe_States() const override {
        std::vector<Recorded_Pipe> pipes;
        // For i below 40 the first end is the position of node i. From i = 40 on it is not: i = 40
        // gives (40, 0), while the node in row 0 stands at (0, 0).
        for (int i = 0; i < 60; ++i)
            pipes.push_back({{(i * 11) % 50, i % 40}, {(i * 3) % 50, (i + 1) % 40}, i * 0.5});
        return pipes;
    }
};
// The terms after the 1 are the loop bounds in Bench_State. Change them together, or the reported
// packet rate is wrong.
constexpr int TIMESTAMP_PACKETS = 1 + 60 + 40 + 60;

// The mix of one frame: a time stamp, a few draws, a steam step of 30 nodes with 2
// neighbours each. Returns the packets it handles.
int Frame(Play_and_Record& source, Bench_State& state) {
    // The clock moves before the stamp, so the first frame is stamped 1/35, not 0.
    state.time += 1.0 / 35;
    source.timestamp(state);
    source.random();
    source.randint(0, 49);
    source.hypot(3.0, state.time);
    for (int node = 0; node < 30; ++node) source.Steam({0.5, 1.5}, node, 2.0, 50.0, {0.25, -0.25});
    // Worked out, not measured: 161 for the stamp, 3 for the single draws and 3 for each of 30
    // steam calls, 254 in all.
    return TIMESTAMP_PACKETS + 3 + 30 * 3;
}

void BM_Record_Randint(benchmark::State& bench) {
    const std::string path = Scratch_File("randint.rec");
    {
        // The source lives in an inner block so that it is destroyed before its file is removed,
        // and outside the timed loop.
        Play_and_Record source(1);
        source.begin_write(path, MenuCommand::BEGINNER);
        for (auto _ : bench) benchmark::DoNotOptimize(source.randint(0, 1000));
    }
    bench.SetItemsProcessed(bench.iterations());
    std::filesystem::remove(path);
}
BENCHMARK(BM_Record_Randint);

void BM_Record_Frame(benchmark::State& bench) {
    const std::string path = Scratch_File("frame.rec");
    std::int64_t packets = 0;
    {
        Play_and_Record source(1);
        Bench_State state;
        source.begin_write(path, MenuCommand::BEGINNER);
        for (auto _ : bench) packets += Frame(source, state);
    }
    bench.SetItemsProcessed(packets);
    std::filesystem::remove(path);
}
BENCHMARK(BM_Record_Frame);

// Playback reads a recording made beforehand; when it runs out, it starts again untimed.
void BM_Playback_Randint(benchmark::State& bench) {
    constexpr int COUNT = 1'000'000;
    const std::string path = Scratch_File("randint-play.rec");
    {
        Play_and_Record source(1);
        source.begin_write(path, MenuCommand::BEGINNER);
        // Playback below must ask for the same range, 0 to 1000, in the same order, and at most
        // COUNT times per reading.
        for (int i = 0; i < COUNT; ++i) source.randint(0, 1000);
    }
    Play_and_Record source;
    source.begin_read(path);
    int left = COUNT;
    for (auto _ : bench) {
        // Tested before the draw, so no call reads past the last recorded one; draw 1,000,001 is
        // the first of a new reading.
        if (left == 0) {
            bench.PauseTiming();
            source.begin_read(path);
            left = COUNT;
            bench.ResumeTiming();
        }
        benchmark::DoNotOptimize(source.randint(0, 1000));
        --left;
    }
    bench.SetItemsProcessed(bench.iterations());
    std::filesystem::remove(path);
}
BENCHMARK(BM_Playback_Randint);

void BM_Playback_Frame(benchmark::State& bench) {
    constexpr int FRAMES = 5000;
    const std::string path = Scratch_File("frame-play.rec");
    {
        Play_and_Record recorder(1);
        Bench_State state;
        recorder.begin_write(path, MenuCommand::BEGINNER);
        // Recorded through the same Frame that playback calls, which keeps calls and arguments
        // alike on both sides.
        for (int i = 0; i < FRAMES; ++i) Frame(recorder, state);
    }
    Play_and_Record source;
    Bench_State state;
    source.begin_read(path);
    int left = FRAMES;
    std::int64_t packets = 0;
    for (auto _ : bench) {
        if (left == 0) {
            bench.PauseTiming();
            source.begin_read(path);
            // The clock must go back with the recording, since Frame passes the time to timestamp
            // and hypot; otherwise the second reading would pass other values than those recorded.
            state = Bench_State{};
            left = FRAMES;
            bench.ResumeTiming();
        }
        packets += Frame(source, state);
        --left;
    }
    bench.SetItemsProcessed(packets);
    std::filesystem::remove(path);
}
BENCHMARK(BM_Playback_Frame);

}  // namespace

BENCHMARK_MAIN();
