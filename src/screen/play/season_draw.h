// How the seasons look on the map: storms, aliens with their laser, the fault line while it
// unfurls (the quiet season shows nothing), and the storm frames made for each screen height.
#pragma once

#include <vector>

#include "base/game_types.h"
#include "canvas/surface.h"
#include "seasons/alien_invasion.h"
#include "seasons/quakes.h"
#include "seasons/quiet_season.h"
#include "seasons/storms.h"

namespace tolvane {

// The storm module's part of the screen-height notification: makes new storm frames at the
// current drawing size, and the storm sound at the first call. `height` is not used.
void Set_Storm_Screen_Height(int height);
// Connects Set_Storm_Screen_Height to its place in the screen-height notification.
void Join_Storm_Screen_Height();
// The storm frames; empty before the first notification.
const std::vector<SurfaceType>& Storm_Graphics();

// Draws the season's effects onto the map surface and reports every rectangle drawn on.
void Draw_Season(const Quiet_Season& season, SurfaceType& output, const UpdateAreaMethod& update_area);

void Draw(const Storm& storm, SurfaceType& output, const UpdateAreaMethod& update_area);
void Draw(const Alien& alien, SurfaceType& output, const UpdateAreaMethod& update_area);
void Draw_Fault_Line(const Quake_Season& season, SurfaceType& output, const UpdateAreaMethod& update_area);

}  // namespace tolvane
