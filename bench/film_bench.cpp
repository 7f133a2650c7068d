// Watching a long kept game as a film: how soon its first frame shows, how long preparing
// the whole film takes, and a jump into a stretch already passed, on one 5,000-day Peaceful
// game recorded in the set-up (TOLVANE_FILM_DAYS sets another length; TOLVANE_FILM_FILE names
// one recorded already, for example by `tolvane-soak --one-game 5000 FILE`). Also the longest
// frame while recording, with the kept recording's background compression and without it.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "game/driver.h"
#include "game/film.h"
#include "game/scripted_player.h"
#include "game/soak.h"

namespace {

using namespace tolvane;
using Clock = std::chrono::steady_clock;

// This thread's CPU time in milliseconds: on a loaded machine the wall time of one jump or
// frame also holds the time the thread waited for a core, which this leaves out.
double Thread_CPU_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

std::string Scratch_File(const std::string& name) {
    std::random_device device;
    return (std::filesystem::temp_directory_path() /
            ("tolvane-film-bench-" + std::to_string(device()) + "-" + name))
        .string();
}

double Film_Days() {
    const char* days = std::getenv("TOLVANE_FILM_DAYS");
    return days ? std::atof(days) : 5000.0;
}

const std::string& Long_Recording() {
    static const std::string file = []() -> std::string {
        if (const char* given = std::getenv("TOLVANE_FILM_FILE"); given && std::filesystem::exists(given))
            return given;
        const std::string path = Scratch_File("long.rec");
        const auto start = Clock::now();
        const Soak_Report report = Record_Long_Game(Film_Days(), path);
        std::fprintf(stderr, "Recorded %.0f days (%ld frames) in %.1f s: %.1f MB\n", report.days,
                     report.frames, std::chrono::duration<double>(Clock::now() - start).count(),
                     static_cast<double>(std::filesystem::file_size(path)) / 1e6);
        std::atexit([] { std::filesystem::remove(Long_Recording()); });
        return path;
    }();
    return file;
}

// The film's first frame: the header, the set-up and the END read from the file's tail.
void BM_Film_First_Frame(benchmark::State& bench) {
    const std::string& file = Long_Recording();
    for (auto _ : bench) {
        Film film(file);
        benchmark::DoNotOptimize(film.Last_Frame());
    }
}
BENCHMARK(BM_Film_First_Frame)->Unit(benchmark::kMillisecond);

// Preparing the whole film in steps of 20 ms, as the viewer does between its frames.
void BM_Film_Prepare(benchmark::State& bench) {
    const std::string& file = Long_Recording();
    std::size_t bytes = 0, count = 0;
    for (auto _ : bench) {
        Film film(file);
        while (!film.Prepared()) film.Work(std::chrono::milliseconds(20));
        bytes = film.Snapshot_Bytes();
        count = film.Snapshot_Count();
    }
    bench.counters["snapshots"] = static_cast<double>(count);
    bench.counters["snapshot MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_Film_Prepare)->Unit(benchmark::kMillisecond)->Iterations(1);

// A jump to a random frame of a film prepared once; the longest jump is reported too.
void BM_Film_Jump_Passed(benchmark::State& bench) {
    const std::string& file = Long_Recording();
    static const std::unique_ptr<Film> film = [&] {
        auto f = std::make_unique<Film>(file);
        while (!f->Prepared()) f->Work(std::chrono::milliseconds(50));
        return f;
    }();
    std::mt19937 pick(7);
    std::uniform_int_distribution<long> frame(0, *film->Last_Frame());
    double longest = 0, longest_cpu = 0;
    for (auto _ : bench) {
        const auto start = Clock::now();
        const double cpu_start = Thread_CPU_ms();
        film->Seek(frame(pick));
        while (film->Work(std::chrono::seconds(1))) {
        }
        longest = std::max(longest, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        longest_cpu = std::max(longest_cpu, Thread_CPU_ms() - cpu_start);
    }
    bench.counters["longest ms"] = longest;
    bench.counters["longest CPU ms"] = longest_cpu;
}
BENCHMARK(BM_Film_Jump_Passed)->Unit(benchmark::kMillisecond)->Iterations(200);

// The longest frame of a recorded 300-day Expert game: a kept recording compresses on its
// own thread, a plain one in the frame that fills a block.
void BM_Longest_Recorded_Frame(benchmark::State& bench) {
    const bool kept = bench.range(0) != 0;
    const std::string path = Scratch_File(kept ? "kept.rec" : "plain.rec");
    double longest = 0, total = 0, longest_cpu = 0;
    long frames = 0;
    for (auto _ : bench) {
        Driver_Options options;
        options.level = MenuCommand::EXPERT;
        options.seed = 3;
        options.mode = PlayMode::RECORD;
        options.record_file = path;
        options.kept = kept;
        Driver driver(options);
        Builder_Script builder;
        driver.Set_Script(std::ref(builder));
        while (driver.Running() && driver.Game().game_time.time() < 300.0) {
            const auto start = Clock::now();
            const double cpu_start = Thread_CPU_ms();
            driver.Frame();
            longest_cpu = std::max(longest_cpu, Thread_CPU_ms() - cpu_start);
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            longest = std::max(longest, ms);
            total += ms;
            ++frames;
        }
        driver.Finish_Recording();
    }
    std::filesystem::remove(path);
    bench.counters["longest frame ms"] = longest;
    bench.counters["longest frame CPU ms"] = longest_cpu;
    bench.counters["mean frame ms"] = total / static_cast<double>(std::max(frames, 1L));
}
BENCHMARK(BM_Longest_Recorded_Frame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
