// The soak run: chained expert games with the scripted builder, checking that everything a
// game made is freed with it.
#include "game/soak.h"

#include <fstream>
#include <memory>
#include <stdexcept>
#include <vector>

#include "game/driver.h"
#include "game/kept_games.h"
#include "game/scripted_player.h"
#include "world/network.h"

namespace tolvane {

// Headless games are played frame by frame through a Driver whose moves come from a
// Builder_Script, while the game clock is watched to decide when to stop. Run_Soak chains Expert
// games, adding each one's final day to a running total, and holds weak references to sampled
// items to see which outlive their game. Record_Long_Game plays a single game from seed 1 and
// closes its recording before looking for a write failure, which it throws. Both take their memory
// figures from Resident_Memory_KB.
Soak_Report Record_Long_Game(double days, const std::string& record_file, MenuCommand level,
                             const std::function<void(double, long)>& progress) {
    Soak_Report report;
    Driver_Options options;
    options.level = level;
    options.seed = 1;
    options.mode = PlayMode::RECORD;
    options.record_file = record_file;
    options.kept = true;
    Driver driver(options);
    Builder_Script builder;
    driver.Set_Script(std::ref(builder));
    const Game_Data& g = driver.Game();
    double next_progress = 500.0;
    while (driver.Running() && g.game_time.time() < days) {
        driver.Frame();
        ++report.frames;
        if (progress && g.game_time.time() >= next_progress) {
            progress(g.game_time.time(), Resident_Memory_KB());
            next_progress += 500.0;
        }
    }
    Finish_Kept_Game(*driver.Recorder(), driver.Game());
    if (std::optional<std::string> failure = driver.Recorder()->Take_Write_Failure()) {
        throw std::runtime_error(*failure);
    }
    report.days = g.game_time.time();
    report.games = 1;
    report.last_rss_kb = Resident_Memory_KB();
    return report;
}

long Resident_Memory_KB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    if (!(statm >> pages >> resident)) return 0;
    // The second field of statm counts resident pages, taken here as 4 KB each, so 1000 pages give
    // 4000.
    return resident * 4;
}

Soak_Report Run_Soak(double days, const std::string& record_file,
                     const std::function<void(double, long)>& progress) {
    Soak_Report report;
    double next_progress = 0.0;
    // Weak references, so that watching an item does not itself keep it alive.
    std::vector<std::weak_ptr<Item>> made;
    std::uint64_t seed = 1;
    while (report.days < days) {
        {
            Driver_Options options;
            options.level = MenuCommand::EXPERT;
            options.seed = seed++;
            if (!record_file.empty()) {
                options.mode = PlayMode::RECORD;
                options.record_file = record_file;
            }
            Driver driver(options);
            Builder_Script builder;
            driver.Set_Script(std::ref(builder));
            const Game_Data& g = driver.Game();
            // The total covers finished games only, so the running clock is added: with 1000 days
            // asked and 400 played, this game stops at its day 600.
            while (driver.Running() && report.days + g.game_time.time() < days) {
                driver.Frame();
                ++report.frames;
                // Keep an eye on every item the game makes, to see that it is freed later.
                if (report.frames % 35 == 0) {
                    for (const auto& node : g.net->node_list) made.push_back(node);
                    for (const auto& pipe : g.net->pipe_list) made.push_back(pipe);
                }
                if (progress && report.days + g.game_time.time() >= next_progress) {
                    progress(report.days + g.game_time.time(), Resident_Memory_KB());
                    next_progress += 500.0;
                }
            }
            // Read inside the block, because g refers to the driver's game and the driver is
            // destroyed at the closing brace.
            report.days += g.game_time.time();
            ++report.games;
        }
        // Must come after the block: until the driver has gone, its network still holds the items
        // and they would not have expired.
        std::erase_if(made, [](const std::weak_ptr<Item>& item) { return item.expired(); });
        report.items_left += made.size();
        made.clear();
        if (report.games == 1) report.first_rss_kb = Resident_Memory_KB();
    }
    report.last_rss_kb = Resident_Memory_KB();
    return report;
}

}  // namespace tolvane
