// The quake season: a fault line every 30 days that cuts pipes and shakes nodes, and the
// shared helper that lays a straight line across the map beside the City.
#pragma once

#include <array>
#include <vector>

#include "seasons/quiet_season.h"

namespace tolvane {

class Game_Random;
class Persisting_Sound;

// A straight line from `off` squares beyond one edge of the map to `off` beyond the opposite
// edge that never crosses the diagonals of the 15 x 15 block around the City. Draws from
// `demo` until it finds one: randint(0, 1) for the direction, then the two free coordinates.
std::array<GridPosition, 2> Make_Quake_SF_Points(Game_Random& demo, int off);

class Quake_Season : public Quiet_Season {
  public:
    // The named states of the 15-step cycle (one step every 2 days).
    static constexpr int START = 0;
    static constexpr int QUAKE_WARNING = 2;
    static constexpr int QUAKE = 5;
    static constexpr int QUAKE_DAMAGE = 6;
    static constexpr int QUAKE_AFTERMATH = 7;
    static constexpr int RESET = 15;

    Quake_Season(Network& network, double quake_difficulty);

    Season_Kind Kind() const override { return Season_Kind::QUAKE; }
    int Get_Period() const override { return 2; }
    void Per_Period() override;
    void Per_Frame(double frame_time) override;
    std::vector<StatTuple> Get_Extra_Info() const override;
    bool Is_Shaking() const override { return state == QUAKE || state == QUAKE_DAMAGE; }
    // True in the states in which the fault line is drawn (5, 6 and 7).
    bool Shows_Fault_Line() const { return state >= QUAKE && state <= QUAKE_AFTERMATH; }

    int state = START;
    // The vertices of the current fault line, in map squares; `unfurling` of them, from the
    // first, are drawn.
    std::vector<FloatGridPosition> fault_lines;
    int unfurling = 0;
    double damage;

  private:
    void Generate_Quake();
    void Apply_Damage();
};

// Makes the module-wide rumble; the core keeps it alive for the whole run.
void Init_Quakes();
Persisting_Sound& Quake_Sound();

}  // namespace tolvane
