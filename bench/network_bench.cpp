// Cost of one steam step plus one work pulse on a large network, with the plain random
// source and with a recording source writing every step to a file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "random/game_random.h"
#include "world/map_items.h"
#include "world/network.h"

namespace tolvane {
namespace {

constexpr int COLUMNS = 20;
constexpr int ROWS = 15;
constexpr std::size_t PIPES = 800;

// A lattice of 300 nodes two squares apart around the City, joined by the lattice's edges
// and one diagonal per cell (800 pipes), all placed through Add_Grid_Item and Add_Pipe.
// Every seventh node is a steam maker; a few pipes are left damaged and the City is
// upgrading, so the work pulse has work to hand out.
std::unique_ptr<Network> Build_Large_Network(std::shared_ptr<Game_Random> demo) {
    auto net = std::make_unique<Network>(std::move(demo), Network::Restore_Tag{});
    auto at = [](int i, int j) { return GridPosition{5 + 2 * i, 10 + 2 * j}; };
    std::vector<std::shared_ptr<Node>> lattice(COLUMNS * ROWS);
    for (int j = 0; j < ROWS; ++j) {
        for (int i = 0; i < COLUMNS; ++i) {
            const int k = j * COLUMNS + i;
            std::shared_ptr<Node> node;
            if (i == 10 && j == 7) {
                auto city = std::make_shared<City_Node>(at(i, j));
                net->hub = city;
                node = city;
            } else if (k % 7 == 0) {
                node = std::make_shared<Well_Node>(at(i, j));
            } else {
                node = std::make_shared<Node>(at(i, j));
            }
            net->Add_Finished_Node(node);
            lattice[k] = node;
        }
    }
    auto join = [&](int i1, int j1, int i2, int j2) {
        if (net->pipe_list.size() >= PIPES) return;
        auto pipe = net->Add_Pipe(lattice[j1 * COLUMNS + i1], lattice[j2 * COLUMNS + i2]);
        if (!pipe) return;
        pipe->health = pipe->max_health;
        pipe->Do_Work();
        if (net->pipe_list.size() % 50 == 0) pipe->health -= 5;
    };
    for (int j = 0; j < ROWS; ++j) {
        for (int i = 0; i < COLUMNS; ++i) {
            if (i + 1 < COLUMNS) join(i, j, i + 1, j);
            if (j + 1 < ROWS) join(i, j, i, j + 1);
            if (i + 1 < COLUMNS && j + 1 < ROWS) join(i, j, i + 1, j + 1);
        }
    }
    net->hub->Begin_Upgrade();
    return net;
}

bool Is_Full_Size(const Network& net) {
    return net.node_list.size() == static_cast<std::size_t>(COLUMNS * ROWS) && net.pipe_list.size() == PIPES;
}

void Run_Steps(benchmark::State& state, Network& net) {
    if (!Is_Full_Size(net)) {
        state.SkipWithError("the lattice did not come out at 300 nodes and 800 pipes");
        return;
    }
    // Settle the pressures first so that steam flows through the measured steps.
    for (int i = 0; i < 200; ++i) net.Steam_Think();
    for (auto _ : state) {
        net.Steam_Think();
        benchmark::DoNotOptimize(net.Work_Pulse(net.hub->Get_Avail_Work_Units()));
        net.Expire_Popups();
    }
    state.counters["nodes"] = static_cast<double>(net.node_list.size());
    state.counters["pipes"] = static_cast<double>(net.pipe_list.size());
}

void BM_Build_Large_Network(benchmark::State& state) {
    for (auto _ : state) {
        auto net = Build_Large_Network(std::make_shared<Game_Random>(7));
        benchmark::DoNotOptimize(net->pipe_list.size());
    }
}
BENCHMARK(BM_Build_Large_Network)->Unit(benchmark::kMillisecond);

void BM_Steam_Step_And_Work_Pulse_Plain(benchmark::State& state) {
    auto net = Build_Large_Network(std::make_shared<Game_Random>(7));
    Run_Steps(state, *net);
}
BENCHMARK(BM_Steam_Step_And_Work_Pulse_Plain)->Unit(benchmark::kMicrosecond);

void BM_Steam_Step_And_Work_Pulse_Recording(benchmark::State& state) {
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("tolvane-network-bench-" + std::to_string(::getpid()) + ".rec");
    {
        auto source = std::make_shared<Play_and_Record>(7);
        source->begin_write(file.string(), MenuCommand::INTERMEDIATE);
        auto net = Build_Large_Network(source);
        Run_Steps(state, *net);
    }
    std::filesystem::remove(file);
}
BENCHMARK(BM_Steam_Step_And_Work_Pulse_Recording)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tolvane

BENCHMARK_MAIN();
