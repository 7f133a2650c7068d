// The steam store of one node: a capacitor whose charge is the node's pressure.
#pragma once

#include <span>
#include <vector>

#include "base/primitives.h"

namespace tolvane {

class Game_Random;
class Steam_Model;

// One entry of a store's neighbour list: the neighbour's store and the resistance of the
// pipe leading to it.
struct Steam_Neighbour {
    Steam_Model* neighbour = nullptr;
    double resistance = 0.0;
};

class Steam_Model {
  public:
    // Charge moved per step is current times this (one step is a tenth of a day).
    static constexpr double TIME_CONSTANT = 0.1;
    // Voltage difference below which no steam moves.
    static constexpr double NEGLIGIBLE = 0.01;

    // Adds steam (positive) or draws it (negative); the store stays within 0..capacity.
    void Source(double current);

    // One steam step: pushes steam to every lower neighbour, reports the step to `demo`
    // and returns one current per neighbour, in order (0.0 where nothing moved).
    std::vector<double> Think(std::span<const Steam_Neighbour> neighbour_list, Game_Random& demo);

    // The same step writing the currents into `currents`; `resistances` is scratch space.
    // Lets the network's steam step run without allocating.
    void Think_Into(std::span<const Steam_Neighbour> neighbour_list, Game_Random& demo,
                    std::vector<double>& currents, std::vector<double>& resistances);

    double Get_Pressure() const { return charge; }
    double Get_Capacity() const { return capacity; }
    void Capacity_Upgrade() { capacity += CAPACITY_UPGRADE; }
    // Empties the store; the voltage keeps its value until the next Think.
    void Lose() { charge = 0.0; }

    double capacitance = 1.0;
    double charge = 0.0;
    // charge / capacitance as of the start of this store's latest Think.
    double voltage = 0.0;
    double capacity = INITIAL_NODE_CAPACITY;

  private:
    void Bound();
};

}  // namespace tolvane
