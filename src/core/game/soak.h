// A long headless run for finding leaks and growth: expert games with the scripted builder,
// one after another, until a number of game days have been played.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "base/primitives.h"

namespace tolvane {

struct Soak_Report {
    double days = 0.0;
    long frames = 0;
    int games = 0;
    // Items the networks made that were still alive after their games had gone.
    std::size_t items_left = 0;
    // Resident memory in kilobytes after the first game and at the end (0 where unknown).
    long first_rss_kb = 0;
    long last_rss_kb = 0;
};

// Plays `days` game days of expert games. With a `record_file` every game is recorded
// (each replacing the last). `progress` hears the day count and resident memory now and then.
Soak_Report Run_Soak(double days, const std::string& record_file = "",
                     const std::function<void(double days, long rss_kb)>& progress = {});

// Plays one long game for `days` game days (or until it ends) with the scripted builder,
// recorded into `record_file` as a kept game (with its END), for measuring how a film of a
// long recording opens and jumps. Peaceful by default: no season ends it early.
Soak_Report Record_Long_Game(double days, const std::string& record_file, MenuCommand level = MenuCommand::PEACEFUL,
                             const std::function<void(double days, long rss_kb)>& progress = {});

// This process's resident memory in kilobytes, or 0 where it cannot be read.
long Resident_Memory_KB();

}  // namespace tolvane
