// The quiet season: holds the place of a season while nothing happens.
#include "seasons/quiet_season.h"

namespace tolvane {

Quiet_Season::Quiet_Season(Network& network) : net(&network), name("Quiet") {}

void Quiet_Season::Per_Frame(double /*frame_time*/) {}

void Quiet_Season::Per_Period() {}

}  // namespace tolvane
