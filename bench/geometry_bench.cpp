// Cost of finding the squares that long pipes and fault lines cross.
#include <benchmark/benchmark.h>

#include <vector>

#include "world/bresenham.h"
#include "world/intersect.h"

namespace tolvane {
namespace {

// Segments across the whole 50 x 50 map, chosen by the benchmark's argument.
const GridLine LONG_LINES[] = {
    {{0, 0}, {49, 49}},   // the main diagonal
    {{0, 49}, {49, 0}},   // the other diagonal
    {{0, 3}, {49, 31}},   // shallow
    {{12, 0}, {37, 49}},  // steep
};

void BM_Line_To_Grid_Positions(benchmark::State& state) {
    const GridLine& line = LONG_LINES[state.range(0)];
    std::size_t squares = 0;
    for (auto _ : state) {
        std::vector<GridPosition> result = Line_To_Grid_Positions(line);
        squares += result.size();
        benchmark::DoNotOptimize(result.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(squares));
    state.counters["lines/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Line_To_Grid_Positions)->DenseRange(0, 3);

// The same with one buffer reused, as a grid rebuild over many pipes would do.
void BM_Line_To_Grid_Positions_Reused_Buffer(benchmark::State& state) {
    const GridLine& line = LONG_LINES[state.range(0)];
    std::vector<GridPosition> buffer;
    buffer.reserve(256);
    for (auto _ : state) {
        buffer.clear();
        Line_To_Grid_Positions(line, buffer);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.counters["lines/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Line_To_Grid_Positions_Reused_Buffer)->DenseRange(0, 3);

void BM_Bresenham_Line(benchmark::State& state) {
    const GridLine& line = LONG_LINES[state.range(0)];
    for (auto _ : state) {
        std::vector<GridPosition> result = Line(line.a, line.b);
        benchmark::DoNotOptimize(result.data());
    }
    state.counters["lines/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Bresenham_Line)->DenseRange(0, 3);

}  // namespace
}  // namespace tolvane

BENCHMARK_MAIN();
