// The quiet season: holds the place of a season while nothing happens.
#include "seasons/quiet_season.h"

#include <algorithm>

namespace tolvane {

double Acting_Strength(double strength) {
    if (!(strength > 0.0)) return 0.0;
    return std::min(strength, MAX_SEASON_STRENGTH);
}

Quiet_Season::Quiet_Season(Network& network) : net(&network), name("Quiet") {}

void Quiet_Season::Per_Frame(double /*frame_time*/) {}

void Quiet_Season::Per_Period() {}

}  // namespace tolvane
