// Storms: their paths, their damage to pipes and nodes, and the season that sends them.
#include "seasons/storms.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/feedback.h"
#include "random/game_random.h"
#include "seasons/quakes.h"
#include "seasons/season_world.h"

namespace tolvane {

namespace {

// Sends storms across the map and turns their passage into damage. The season adds a storm each
// period and runs Think() on all of them every frame; a storm settles its path, speed and travel
// time when it is made. Think() first hits the squares around the storm and then moves it,
// destroying broken items through the network and raising the shared storm sound.
constexpr double FAR_OFF_MAP = 1e6;

}  // namespace

Storm::Storm(Network& network, double storm_difficulty) : net(&network), difficulty(storm_difficulty) {
    Game_Random& demo = Season_Random(network);
    auto ends = Make_Quake_SF_Points(demo, 5);
    GridPosition a = ends[0];
    GridPosition b = ends[1];
    // The toss decides which end the storm starts from. It must come before dx and dy, which point
    // from a to b.
    if (demo.randint(0, 1) == 0) std::swap(a, b);
    pos = To_Float(a);
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    // With strength 1, a draw of 0.6 gives 0.6 * 1.5 + 0.6 = 1.5 squares a day, so a path 60
    // squares long gets a countdown of 40 days.
    const double speed = (demo.random() * 1.5 + 0.6) * Acting_Strength(difficulty);
    const double distance = demo.hypot(dx, dy);
    velocity = {(dx * speed) / distance, (dy * speed) / distance};
    countdown = distance / speed;
    storm_frame = 0;
}

void Storm::Think(double frame_time) {
    // Far off the map there is nothing to hit, and the square would not fit an int.
    const bool near = std::fabs(pos.x) < FAR_OFF_MAP && std::fabs(pos.y) < FAR_OFF_MAP;
    const int cx = near ? static_cast<int>(pos.x) : -10;
    const int cy = near ? static_cast<int>(pos.y) : -10;
    // Dealt once per frame and square, whatever frame_time is: a pipe listed in several of the
    // nine squares is hit for each while it stands.
    const double dmg = STORM_DAMAGE * Acting_Strength(difficulty);
    for (int x = cx - 1; x <= cx + 1 && near; ++x) {
        for (int y = cy - 1; y <= cy + 1; ++y) {
            const GridPosition square{x, y};
            // A copy: destroying a pipe may tidy the grid's list for this square.
            const auto pipes = Storm_Pipes_At(*net, square);
            for (const auto& pipe : pipes) {
                if (pipe->Is_Destroyed()) continue;
                if (pipe->Take_Damage(dmg)) {
                    Destroy_Item(*net, pipe, "storms");
                    Storm_Sound().Set(1.0);
                } else {
                    Note_Damage(*net, pipe, "storms");
                }
            }
            if (auto item = Ground_Item_At(*net, square)) {
                if (item->Is_Destroyed()) continue;
                if (item->Take_Damage(dmg)) {
                    Destroy_Item(*net, item, "storms");
                    Storm_Sound().Set(1.0);
                } else {
                    Note_Damage(*net, item, "storms");
                }
            }
        }
    }
    pos = {pos.x + velocity.x * frame_time, pos.y + velocity.y * frame_time};
    storm_frame = (storm_frame + 1) % STORM_FRAME_COUNT;
    countdown = countdown - frame_time;
}

Storm_Season::Storm_Season(Network& network, double difficulty)
    : Quiet_Season(network), storm_difficulty(difficulty) {
    name = "Storm";
}

void Storm_Season::Per_Period() {
    storms.emplace_back(*net, storm_difficulty);
    // Storms are removed only here, so one past its finish point keeps moving until the next
    // period.
    std::erase_if(storms, [](const Storm& storm) { return storm.Is_Offscreen(); });
}

void Storm_Season::Per_Frame(double frame_time) {
    for (auto& storm : storms) storm.Think(frame_time);
}

Persisting_Sound& Storm_Sound() {
    static Persisting_Sound sound(Sounds::stormdmg, Sounds::stormbeeps);
    return sound;
}

void Init_Storm_Sound() { Storm_Sound(); }

}  // namespace tolvane
