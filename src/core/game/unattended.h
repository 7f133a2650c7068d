// Playing a game on with nobody at the controls, as a restored game is checked: the fuzzer
// and the tests of saved games run it frame by frame and push it through every season.
#pragma once

#include "game/game_data.h"

namespace tolvane {

// One frame in the loop's order (clock, pressure, season, timers, end, history) with no
// player input; an ended game's frames are paused.
void Unattended_Frame(Game_Data& g, Frame_State& frame);

// Plays `days` game days, or until the game ends.
void Play_Unattended(Game_Data& g, Frame_State& frame, double days);

// Forces the next season with the test key's season advance, `seasons` times, playing
// `days_each` days in each, so that every kind of season acts on the game.
void Play_Through_Seasons(Game_Data& g, Frame_State& frame, int seasons, double days_each);

}  // namespace tolvane
