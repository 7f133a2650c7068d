// The statistics history: one sample of the network and the City, taken during play.
#pragma once

namespace tolvane {

class Game_Data;

struct Historical_Record {
    int day = 0;
    double supply = 0.0;
    double demand = 0.0;
    int num_nodes = 0;
    // Pipes of the pipe list that are not destroyed.
    int num_pipes = 0;
    int tech_level = 0;
    int work_units_used = 0;
    int work_units_avail = 0;
    double city_pressure = 0.0;

    bool operator==(const Historical_Record&) const = default;
};

// A new sample taken from the game data now; the caller appends it to the history.
Historical_Record Analyse_Network(const Game_Data& game_object);

}  // namespace tolvane
