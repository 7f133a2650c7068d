// The storm season: storms that cross the map in straight lines and wreck what lies under them.
#pragma once

#include <vector>

#include "seasons/quiet_season.h"

namespace tolvane {

class Persisting_Sound;

// Sprite frames of a storm's animation; a storm steps through them once per frame.
inline constexpr int STORM_FRAME_COUNT = 80;

class Storm {
  public:
    // Lays the storm's path and speed; draws from the network's random source.
    Storm(Network& network, double difficulty);

    // One frame: damage to the 3 x 3 squares under the storm, then the move.
    void Think(double frame_time);
    bool Is_Offscreen() const { return countdown < 0; }

    Network* net;
    double difficulty;
    int storm_frame = 0;
    FloatGridPosition pos;
    // Squares per day along x and y.
    FloatGridPosition velocity;
    // Days until the storm reaches its finish point.
    double countdown = 0.0;
};

class Storm_Season : public Quiet_Season {
  public:
    Storm_Season(Network& network, double storm_difficulty);

    Season_Kind Kind() const override { return Season_Kind::STORM; }
    int Get_Period() const override { return 20; }
    void Per_Period() override;
    void Per_Frame(double frame_time) override;

    std::vector<Storm> storms;
    double storm_difficulty;
};

// The storm's damage sound (stormdmg, then stormbeeps); made once, at the first screen height.
void Init_Storm_Sound();
Persisting_Sound& Storm_Sound();

}  // namespace tolvane
