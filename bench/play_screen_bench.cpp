// The drawing work of one play screen frame (map view, stats, control and City panels,
// messages; no presenting) of a busy mid-game at a 1440 x 1080 area, with a storm season or
// an alien wave on the map. Reads the data directory the build makes.
#include <SDL_ttf.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "canvas/draw_obj.h"
#include "canvas/mail.h"
#include "canvas/resource.h"
#include "canvas/screen_height.h"
#include "game/driver.h"
#include "play/season_draw.h"
#include "play_screen.h"
#include "seasons/alien_invasion.h"
#include "seasons/storms.h"
#include "world/map_items.h"
#include "world/network.h"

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
        if (TTF_WasInit() == 0) TTF_Init();
        Set_DATA_DIR(DATA);
        Resources().Set_Preferred_Files(DATA / "Vera_ttf", DATA / "absent-icon");
        Resources().No_Sound();
        Resources().Load();
        Initialise_Mail();
        Install_Mail();
        Join_Storm_Screen_Height();
        loaded = true;
    }
    return true;
}

struct Mail_Hooks : Frame_Hooks {
    void Set_Day(int day) override { Set_Mail_Day(day); }
    void Expire_Messages() override { tolvane::Expire_Messages(); }
    void Initialise_Messages() override { Initialise_Mail(); }
    void Next_Frame() override { tolvane::Next_Frame(); }
};

void Finish(Building& b) {
    b.health = b.max_health;
    b.complete = true;
    b.was_once_complete = true;
}

// A new game with a lattice of finished junctions every four squares (about 150 nodes) joined
// to their neighbours right, down and on alternate diagonals (about 300 pipes).
void Add_Lattice(Network& net) {
    std::map<GridPosition, std::shared_ptr<Node>> at;
    for (int y = 2; y < 50; y += 4) {
        for (int x = 1; x < 50; x += 4) {
            auto node = std::make_shared<Node>(GridPosition{x, y});
            if (!net.Add_Grid_Item(node, true)) continue;
            Finish(*node);
            node->draw_obj = node->draw_obj_finished;
            at[node->pos] = node;
        }
    }
    int pipes = 0;
    for (const auto& [pos, node] : at) {
        for (GridPosition step : {GridPosition{4, 0}, GridPosition{0, 4}, GridPosition{4, 4}}) {
            if (step.x == 4 && step.y == 4 && ((pos.x + pos.y) / 4) % 2 == 0) continue;
            const auto other = at.find(GridPosition{pos.x + step.x, pos.y + step.y});
            if (other == at.end() || pipes >= 300) continue;
            if (auto pipe = net.Add_Pipe(node, other->second)) {
                Finish(*pipe);
                pipe->current_n1_to_n2 = (pipes % 7) - 3.0;
                ++pipes;
            }
        }
    }
}

template <class Season_Type>
bool On_Map(const Quiet_Season& s);
template <>
bool On_Map<Storm_Season>(const Quiet_Season& s) {
    const auto* storms = dynamic_cast<const Storm_Season*>(&s);
    if (!storms) return false;
    // A storm over the map, not only on its way in.
    return std::any_of(storms->storms.begin(), storms->storms.end(), [](const Storm& storm) {
        return storm.pos.x > 5 && storm.pos.x < 45 && storm.pos.y > 5 && storm.pos.y < 45;
    });
}
template <>
bool On_Map<Alien_Season>(const Quiet_Season& s) {
    const auto* aliens = dynamic_cast<const Alien_Season*>(&s);
    if (!aliens) return false;
    int in_zone = 0;
    // Aliens flying over the map, not only waiting beyond its edge.
    for (const Alien& a : aliens->alien_list) {
        in_zone +=
            a.shaped && !a.done && a.pos && a.pos->x > 2 && a.pos->x < 48 && a.pos->y > 2 && a.pos->y < 48;
    }
    return in_zone >= 3;
}

template <class Season_Type>
void BM_Play_Frame(benchmark::State& state) {
    if (!Ready(state)) return;
    Set_Screen_Height(1080);
    Mail_Hooks hooks;
    Driver_Options options;
    options.seed = 77;
    options.test_mode = true;
    Driver driver(options, &hooks);
    driver.Run_Until_Day(3);
    Add_Lattice(*driver.Game().net);
    // Through the seasons until this one shows on the map.
    for (int advances = 0; advances < 8 && !On_Map<Season_Type>(*driver.Game().season_fx); ++advances) {
        const Season from = driver.Game().season;
        driver.Special_Key("ADVANCE");
        while (driver.Game().season == from) driver.Frame();
        for (int frame = 0; frame < 35 * 30 && !On_Map<Season_Type>(*driver.Game().season_fx); ++frame) {
            driver.Frame();
        }
    }
    if (!On_Map<Season_Type>(*driver.Game().season_fx)) {
        state.SkipWithError("the season never showed on the map");
        return;
    }
    Offscreen_Play_Screen play(driver.Game(), driver.Demo(), 1440, 1080);
    play.Draw_Frame(driver.Frame_Data(), false);
    for (auto _ : state) {
        play.Draw_Frame(driver.Frame_Data(), false);
        play.ui->Frame_Advance(1.0 / 35);
        Next_Frame();
    }
    state.counters["nodes"] = static_cast<double>(driver.Game().net->node_list.size());
    state.counters["pipes"] = static_cast<double>(driver.Game().net->pipe_list.size());
}
BENCHMARK(BM_Play_Frame<Storm_Season>)->Name("BM_Play_Frame/storm")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Play_Frame<Alien_Season>)->Name("BM_Play_Frame/alien")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
