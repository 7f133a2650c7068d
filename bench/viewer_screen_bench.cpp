// Opening a long recording in the viewer: the time to its first frame with and without the
// end record, against counting the recording through as opening once did; and how long the
// count then takes when it runs in the slices that the viewer gives it at the game's pace.
// One 5,000-day Peaceful game, recorded in the set-up (TOLVANE_FILM_DAYS sets another length;
// TOLVANE_FILM_FILE names one recorded already, e.g. by `tolvane-soak --one-game 5000 FILE`).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "game/film.h"
#include "game/seek.h"
#include "game/soak.h"
#include "play/viewer.h"
#include "random/bzip2_stream.h"

namespace {

using namespace tolvane;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

std::string Scratch_File(const std::string& name) {
    std::random_device device;
    return (fs::temp_directory_path() / ("tolvane-viewer-bench-" + std::to_string(device()) + "-" + name))
        .string();
}

// The long recording with its end record, and a copy without it (one stream, as an older
// recording is written): both made once.
struct Recordings {
    std::string with_end;
    std::string without_end;
};

const Recordings& Long_Recordings() {
    static const Recordings made = [] {
        Recordings r;
        const char* given = std::getenv("TOLVANE_FILM_FILE");
        if (given && fs::exists(given)) {
            r.with_end = given;
        } else {
            r.with_end = Scratch_File("long.rec");
            const char* days = std::getenv("TOLVANE_FILM_DAYS");
            const auto start = Clock::now();
            const Soak_Report report = Record_Long_Game(days ? std::atof(days) : 5000.0, r.with_end);
            std::fprintf(stderr, "Recorded %.0f days (%ld frames) in %.1f s\n", report.days, report.frames,
                         std::chrono::duration<double>(Clock::now() - start).count());
        }
        // The packets, less the last (the END), compressed again as one stream.
        Bzip2_Reader reader(r.with_end);
        std::vector<std::uint8_t> bytes;
        std::uint8_t buffer[65536];
        while (const std::size_t n = reader.Read(buffer, sizeof buffer))
            bytes.insert(bytes.end(), buffer, buffer + n);
        std::size_t at = 0, last = 0;
        while (at + 2 <= bytes.size()) {
            last = at;
            at += 2 + bytes[at] + bytes[at + 1];
        }
        bytes.resize(last);
        r.without_end = Scratch_File("long-no-end.rec");
        Bzip2_Writer writer(r.without_end);
        writer.Write(bytes.data(), bytes.size());
        writer.Finish();
        std::fprintf(stderr, "%s: %.1f MB; without its end: %.1f MB\n", r.with_end.c_str(),
                     static_cast<double>(fs::file_size(r.with_end)) / 1e6,
                     static_cast<double>(fs::file_size(r.without_end)) / 1e6);
        return r;
    }();
    return made;
}

// Keeps the viewer's lines on standard output out of the benchmark's table.
class Quiet {
  public:
    Quiet() : kept_(std::cout.rdbuf(nullptr)) {}
    ~Quiet() {
        std::cout.rdbuf(kept_);
        std::cout.clear();
    }
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;

  private:
    std::streambuf* kept_;
};

// The play screen as the viewer sees it, its game set up from the recording.
class Bench_Host : public Viewer_Host {
  public:
    explicit Bench_Host(const std::string& file) {
        Driver_Options options;
        options.mode = PlayMode::PLAYBACK;
        options.playback_file = file;
        shown = std::make_unique<Driver>(options);
    }
    const Game_Data& Viewed_Game() const override { return shown->Game(); }
    void Adopt_Jump(Driver::Handover, bool) override {}
    bool Close_Asked() override { return false; }
    void Open_End_Menu() override {}
    void Silence_Alarm() override {}
    Menu* Shown_Menu() override { return nullptr; }
    void Take_Over() override {}
    void Open_Watch_Menu() override {}
    int Map_Side() const override { return 1080; }

    std::unique_ptr<Driver> shown;
};

// From nothing to the first frame: the shown game set up from the recording and the viewer
// opened on it (arg 1: with the end record, 0: without).
void BM_Viewer_First_Frame(benchmark::State& bench) {
    const std::string& file = bench.range(0) ? Long_Recordings().with_end : Long_Recordings().without_end;
    bool counting = false;
    const Quiet quiet;
    for (auto _ : bench) {
        Bench_Host host(file);
        Viewer viewer(host, file);
        benchmark::DoNotOptimize(viewer.Strip_View());
        counting = viewer.Counting();
    }
    bench.counters["counting"] = counting ? 1 : 0;
}
BENCHMARK(BM_Viewer_First_Frame)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// What opening a recording without its end cost when it was counted through first.
void BM_Count_Through_At_Open(benchmark::State& bench) {
    const std::string& file = Long_Recordings().without_end;
    for (auto _ : bench) benchmark::DoNotOptimize(Recording_Frames(file));
}
BENCHMARK(BM_Count_Through_At_Open)->Unit(benchmark::kMillisecond)->Iterations(1);

// The count as the viewer runs it at the game's pace: one frame's slice after another. The
// CPU the slices take, and the wall time they stand for at 35 frames a second.
void BM_Count_In_Slices(benchmark::State& bench) {
    const std::string& file = Long_Recordings().without_end;
    long slices = 0;
    const Quiet quiet;
    for (auto _ : bench) {
        Bench_Host host(file);
        Viewer viewer(host, file);
        slices = 0;
        while (viewer.Counting()) {
            viewer.Prepare();
            ++slices;
        }
    }
    bench.counters["slices"] = static_cast<double>(slices);
    bench.counters["minutes at 35 a second"] = static_cast<double>(slices) / 35 / 60;
}
BENCHMARK(BM_Count_In_Slices)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
