// Drawing costs of the map's pieces: making the particle animations for a new screen height,
// and drawing a large network with every popup showing. Reads the data directory the build makes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "canvas/draw_effects.h"
#include "canvas/draw_obj.h"
#include "canvas/grid.h"
#include "canvas/resource.h"
#include "play/map_items_draw.h"
#include "play/particle_draw.h"

namespace {

using namespace tolvane;

const std::filesystem::path DATA = std::filesystem::path(TOLVANE_BINARY_DIR) / "data";

bool Ready(benchmark::State& state) {
    static bool loaded = false;
    if (!loaded) {
        if (!std::filesystem::exists(DATA / "Vera_ttf")) {
            state.SkipWithError("no data directory: build the tolvane_data target first");
            return false;
        }
        Set_DATA_DIR(DATA);
        Resources().Set_Preferred_Files(DATA / "Vera_ttf", DATA / "absent-icon");
        Resources().No_Sound();
        Resources().Load();
        loaded = true;
    }
    Set_Grid_Screen_Height(1080);
    Set_Drawing_Screen_Height(1080);
    return true;
}

template <class Particle>
void BM_Make_Particle_Effect(benchmark::State& state) {
    if (!Ready(state)) return;
    for (auto _ : state) benchmark::DoNotOptimize(Make_Particle_Effect<Particle>());
}
BENCHMARK(BM_Make_Particle_Effect<Steam_Particle>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Make_Particle_Effect<Storm_Particle>)->Unit(benchmark::kMillisecond);

// 300 finished nodes (the City, steam makers and junctions) on distinct squares and 800 flowing
// pipes between near neighbours in the list, every one of them drawn with its popup.
struct Big_Network {
    Big_Network() {
        std::mt19937 gen(42);
        std::uniform_int_distribution<int> square(0, 49);
        std::set<GridPosition> used;
        while (nodes.size() < 300) {
            GridPosition at{square(gen), square(gen)};
            if (!used.insert(at).second) continue;
            std::shared_ptr<Node> n;
            if (nodes.empty()) {
                n = std::make_shared<City_Node>(at);
            } else if (nodes.size() % 5 == 0) {
                n = std::make_shared<Well_Node>(at);
            } else {
                n = std::make_shared<Node>(at);
            }
            n->health = n->max_health;
            n->complete = true;
            n->draw_obj = n->draw_obj_finished;
            nodes.push_back(n);
        }
        std::uniform_int_distribution<int> step(1, 6);
        for (int i = 0; pipes.size() < 800; ++i) {
            const auto& n1 = nodes[i % 300];
            const auto& n2 = nodes[(i % 300 + step(gen)) % 300];
            const double dx = n1->pos.x - n2->pos.x, dy = n1->pos.y - n2->pos.y;
            auto p = std::make_shared<Pipe>(n1, n2, std::sqrt(dx * dx + dy * dy));
            p->health = p->max_health;
            p->complete = true;
            p->current_n1_to_n2 = (i % 7) - 3.0;
            pipes.push_back(p);
        }
    }
    std::vector<std::shared_ptr<Node>> nodes;
    std::vector<std::shared_ptr<Pipe>> pipes;
};

// range(0): 1 draws every popup as well, 0 only the pipes and nodes.
void BM_Draw_Network(benchmark::State& state) {
    if (!Ready(state)) return;
    Flush_Draw_Obj_Cache();
    Big_Network net;
    SurfaceType map = SurfaceType::Create_Opaque(1080, 1080);
    for (auto _ : state) {
        for (auto& p : net.pipes) {
            p->Frame_Advance(1.0 / 35);
            Draw(*p, map);
        }
        for (auto& n : net.nodes) Draw(*n, map);
        if (state.range(0) != 0) {
            for (auto& p : net.pipes) benchmark::DoNotOptimize(Draw_Popup(*p, map));
            for (auto& n : net.nodes) benchmark::DoNotOptimize(Draw_Popup(*n, map));
        }
        Next_Frame();
    }
}
BENCHMARK(BM_Draw_Network)->ArgName("popups")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
