// Pipes: their length-driven cost, resistance and damage, recorded flow, upgrades and dots.
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <utility>

#include "base/feedback.h"
#include "base/language.h"
#include "random/game_random.h"
#include "world/map_items.h"
#include "world/network.h"

namespace tolvane {

namespace {

// Builds pipes between two nodes and derives midpoint, health and resistance from the recorded
// length. Create also links the new pipe into both nodes, which the constructor alone does not do.
// Flow is one signed number, positive from n1 to n2, set by Flowing_From and then read by
// Frame_Advance to move the dots and by Get_Information for display.
constexpr Colour GREY{128, 128, 128};

// Rounds down for negative sums too: -3 over 2 gives -2, where plain division gives -1.
int Floor_Div(int a, int b) {
    int q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

}  // namespace

std::shared_ptr<Pipe> Pipe::Create(const std::shared_ptr<Node>& n1, const std::shared_ptr<Node>& n2,
                                   Network& net, std::string name) {
    if (!n1 || !n2 || n1 == n2) throw std::invalid_argument("a pipe joins two different nodes");
    // The distance is drawn through the random source so that recordings hold it; the
    // order and signs of the arguments are part of the recording.
    const double length = net.demo->hypot(n1->pos.x - n2->pos.x, n1->pos.y - n2->pos.y);
    auto pipe = std::make_shared<Pipe>(n1, n2, length, std::move(name));
    n1->pipes.push_back(pipe);
    n2->pipes.push_back(pipe);
    return pipe;
}

Pipe::Pipe(std::shared_ptr<Node> n1_, std::shared_ptr<Node> n2_, double length_, std::string name)
    : Building(GridPosition{0, 0}, std::move(name), Item_Kind::PIPE),
      n1(std::move(n1_)),
      n2(std::move(n2_)),
      length(length_) {
    pos = GridPosition{Floor_Div(n1->pos.x + n2->pos.x, 2), Floor_Div(n1->pos.y + n2->pos.y, 2)};
    // The cast truncates before multiplying, so a length of 4.6 gives 5 whole units of health.
    max_health = static_cast<int>(length + 1) * HEALTH_UNIT;
    base_colour = Colour{0, 255, 0};
    resistance = (length + 2.0) * RESISTANCE_FACTOR;
}

void Pipe::Begin_Upgrade() {
    if (tech_level >= PIPE_MAX_TECH_LEVEL) {
        New_Mail(tr("Pipe cannot be upgraded further."));
        FX(Sounds::error);
    } else if (Needs_Work()) {
        New_Mail(tr("Pipe must be operational before an upgrade can begin."));
        FX(Sounds::error);
    } else {
        FX(Sounds::crisp);
        tech_level += 1;
        max_health += static_cast<int>(PIPE_UPGRADE_WORK_FACTOR * length * HEALTH_UNIT);
        complete = false;
        // Compounds with each level and applies at once, before the upgrade work is done.
        resistance = resistance * PIPE_UPGRADE_RESISTANCE_FACTOR;
    }
}

std::vector<std::shared_ptr<Building>> Pipe::Exits() const { return {n1, n2}; }

void Pipe::Flowing_From(const Node& node, double current) {
    // Any node other than n1 is taken to be n2.
    current_n1_to_n2 = (&node == n1.get()) ? current : -current;
}

bool Pipe::Take_Damage(double dmg_level) { return Building::Take_Damage(dmg_level * (length + 1.0)); }

void Pipe::Frame_Advance(double frame_time) {
    // Truncated toward zero, then wrapped by floor modulo; done in double so that no flow,
    // however large, can overflow the phase.
    const double advance = std::trunc(FUTZFACTOR * frame_time * current_n1_to_n2);
    // Converting an infinity or NaN to int is undefined, so the dots stay where they are.
    if (!std::isfinite(advance)) return;
    // The inner fmod shrinks a huge advance first, so the small offset is not lost to rounding in
    // the sum.
    double phase = std::fmod(static_cast<double>(dot_drawing_offset) + std::fmod(advance, SFACTOR), SFACTOR);
    // fmod keeps the sign of its input, so reverse flow can leave -3, which becomes SFACTOR - 3.
    if (phase < 0) phase += SFACTOR;
    dot_drawing_offset = static_cast<int>(phase);
}

std::vector<StatTuple> Pipe::Get_Information() const {
    std::vector<StatTuple> lines = Building::Get_Information();
    lines.push_back({GREY, 15, tr_f("%s km", Local_Number(length, 1).c_str())});
    lines.push_back({GREY, 15, tr_f("Flow rate: %s U", Local_Number(std::fabs(current_n1_to_n2), 1).c_str())});
    return lines;
}

void Pipe::Sound_Effect() const { FX(Sounds::bamboo2); }

const std::shared_ptr<Node>& Pipe::Other_End(const Node& node) const { return (&node == n1.get()) ? n2 : n1; }

}  // namespace tolvane
