// tolvane-screenshot-game FILE: records, headless, the game whose playback in the window
// makes the play screen's published screenshot. On a seeded Beginner map it joins the wells
// nearest the City with steam makers and pipes, lets the City build them, takes the
// screenshot (the F7 test key) when the aliens have come, and wins (the F6 test key).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <memory>
#include <stdexcept>
#include <vector>

#include "game/driver.h"
#include "world/map_items.h"
#include "world/network.h"

namespace {

using namespace tolvane;

constexpr std::uint32_t SEED = 4242;
constexpr GridPosition CITY{25, 25};
constexpr std::size_t STEAM_MAKERS = 5;
// In the first alien wave: the alien season follows the quiet opening of 120 days.
constexpr double SCREENSHOT_DAY = 131;

bool Has_Node_At(Network& net, GridPosition p) {
    auto it = net.ground_grid.find(p);
    return it != net.ground_grid.end() && it->second->Is_Node();
}

bool Has_Pipe(Network& net, GridPosition a, GridPosition b) {
    return std::any_of(net.pipe_list.begin(), net.pipe_list.end(), [&](const auto& p) {
        return (p->n1->pos == a && p->n2->pos == b) || (p->n1->pos == b && p->n2->pos == a);
    });
}

double Distance(GridPosition a, GridPosition b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Steam makers on the free wells nearest the City, each piped straight to it; a well whose
// pipe would cross another is given up again.
void Build_Network(Driver& d) {
    Network& net = *d.Game().net;
    std::vector<GridPosition> wells;
    for (const auto& w : net.well_list) {
        if (!Has_Node_At(net, w->pos)) wells.push_back(w->pos);
    }
    std::sort(wells.begin(), wells.end(),
              [](GridPosition a, GridPosition b) { return Distance(a, CITY) < Distance(b, CITY); });
    std::size_t built = 0;
    for (GridPosition well : wells) {
        if (built == STEAM_MAKERS) break;
        d.Click(MenuCommand::BUILD_NODE, well);
        if (!Has_Node_At(net, well)) continue;
        d.Click(MenuCommand::BUILD_PIPE, CITY);
        d.Click(MenuCommand::BUILD_PIPE, well);
        if (Has_Pipe(net, CITY, well)) {
            ++built;
        } else {
            d.Click(MenuCommand::DESTROY, well);
        }
    }
    if (built == 0) throw std::runtime_error("no well could be joined to the City");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    try {
        Driver_Options options;
        options.level = MenuCommand::BEGINNER;
        options.mode = PlayMode::RECORD;
        options.record_file = argv[1];
        options.seed = SEED;
        options.test_mode = true;
        Driver d(options);
        // The player's part runs where the loop handles input, so that the recording holds
        // each action at the frame it was taken in.
        enum class Stage { BUILD, SCREENSHOT, WIN, DONE } stage = Stage::BUILD;
        d.Set_Script([&](Driver& player) {
            const double day = player.Game().game_time.time();
            if (stage == Stage::BUILD) {
                Build_Network(player);
                stage = Stage::SCREENSHOT;
            } else if (stage == Stage::SCREENSHOT && day >= SCREENSHOT_DAY) {
                std::printf("screenshot on day %d in the %s season\n", static_cast<int>(day),
                            player.Game().season_fx->name.c_str());
                player.Special_Key("SCREENSHOT");
                stage = Stage::WIN;
            } else if (stage == Stage::WIN && day >= SCREENSHOT_DAY + 1) {
                player.Special_Key("WIN");
                stage = Stage::DONE;
            }
        });
        d.Run(35 * 200);
        if (stage != Stage::DONE || d.Running()) throw std::runtime_error("the game did not go as planned");
        d.Finish_Recording();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
        return 1;
    }
    return 0;
}
