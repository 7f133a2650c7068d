// tolvane-soak: the long soak, 5,000 days of expert play by the scripted builder by default,
// reporting resident memory as it goes.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "game/soak.h"

// Runs one of two long headless plays and prints a progress line whenever the run calls back. With
// --one-game first, a single Peaceful game is recorded to the named file; otherwise Run_Soak plays
// the given days, with an optional recording. The exit status is 2 for bad arguments and 1 for an
// exception; a soak also ends with 1 if items outlived their games.
int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--one-game") {
        // One long Peaceful game, recorded as a kept game: a film of it is what the viewer's
        // benchmarks open and jump in.
        const double days = argc > 2 ? std::atof(argv[2]) : 5000.0;
        // Both arguments are required here, so the default of 5000 days never gets past this test.
        // atof gives 0 for text that is no number, which the second half rejects.
        if (argc != 4 || days <= 0) {
            std::fputs("Usage: tolvane-soak --one-game DAYS RECORDING\n", stderr);
            return 2;
        }
        try {
            const auto report = tolvane::Record_Long_Game(days, argv[3], tolvane::MenuCommand::PEACEFUL,
                                                          [](double day, long rss) {
                                                              std::printf("day %6.0f  resident %ld kB\n", day, rss);
                                                              // Piped output is normally buffered in blocks, so
                                                              // without the flush progress would appear late.
                                                              std::fflush(stdout);
                                                          });
            std::printf("%.1f days in one game, %ld frames, recorded in %s\n", report.days, report.frames, argv[3]);
            return 0;
        } catch (const std::exception& error) {
            std::printf("Soak failed: %s\n", error.what());
            return 1;
        }
    }
    // atof reads only the leading number: "12x" means 12 days, while "x" gives 0 and ends in the
    // usage text.
    const double days = argc > 1 ? std::atof(argv[1]) : 5000.0;
    const std::string record = argc > 2 ? argv[2] : "";
    if (days <= 0) {
        std::fputs("Usage: tolvane-soak [DAYS [RECORDING]]\n       tolvane-soak --one-game DAYS RECORDING\n",
                   stderr);
        return 2;
    }
    try {
        const auto report = tolvane::Run_Soak(days, record, [](double day, long rss) {
            std::printf("day %6.0f  resident %ld kB\n", day, rss);
            std::fflush(stdout);
        });
        std::printf(
            "%.1f days in %d games, %ld frames; items left after their games: %zu; "
            "resident memory %ld kB after the first game, %ld kB at the end\n",
            report.days, report.games, report.frames, report.items_left, report.first_rss_kb,
            report.last_rss_kb);
        // Only leftover items decide the result; the memory figures are printed for the reader and
        // do not change the status.
        return report.items_left == 0 ? 0 : 1;
    } catch (const std::exception& error) {
        std::printf("Soak failed: %s\n", error.what());
        return 1;
    }
}
