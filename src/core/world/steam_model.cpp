// The steam store's arithmetic, in the exact order that recordings compare bit for bit.
#include "world/steam_model.h"

#include "random/game_random.h"

namespace tolvane {

void Steam_Model::Bound() {
    if (charge < 0) {
        charge = 0;
    } else if (charge > capacity) {
        charge = capacity;
    }
}

void Steam_Model::Source(double current) {
    const double dq = current * TIME_CONSTANT;
    charge = charge + dq;
    Bound();
}

std::vector<double> Steam_Model::Think(std::span<const Steam_Neighbour> neighbour_list, Game_Random& demo) {
    std::vector<double> currents;
    std::vector<double> resistances;
    Think_Into(neighbour_list, demo, currents, resistances);
    return currents;
}

void Steam_Model::Think_Into(std::span<const Steam_Neighbour> neighbour_list, Game_Random& demo,
                             std::vector<double>& currents, std::vector<double>& resistances) {
    currents.clear();
    resistances.clear();
    // The voltage of the step is taken once: it does not fall as charge leaves.
    voltage = charge / capacitance;
    for (const Steam_Neighbour& entry : neighbour_list) {
        const double dv = voltage - entry.neighbour->voltage;
        if (dv >= NEGLIGIBLE) {
            const double i = dv / entry.resistance;
            const double dq = i * TIME_CONSTANT;
            charge -= dq;
            // The neighbour is bounded at its own next Source or Think.
            entry.neighbour->charge += dq;
            currents.push_back(i);
        } else {
            currents.push_back(0.0);
        }
        resistances.push_back(entry.resistance);
    }
    Bound();
    demo.Steam(resistances, voltage, charge, capacitance, currents);
}

}  // namespace tolvane
