// Helpers for tests of whole recorded games: recording a scripted game, reading a
// recording's packets, writing (damaged) packets back, and playing a recording to its end.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include "game/driver.h"
#include "random/bzip2_stream.h"
#include "random/game_random.h"

namespace tolvane::testing_support {

// A file of this name in a folder of the test process's own: tests run in parallel processes,
// and two that record under one name must not write over each other's file.
inline std::string Scratch_File(const std::string& name) {
    const std::filesystem::path dir = std::filesystem::path(TOLVANE_BINARY_DIR) / "test-recordings" /
                                      ("process-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

// What a game looked like when its recording stopped.
struct Game_Outcome {
    std::string file;
    long frames = 0;
    bool running = true;
    bool won = false;
    std::vector<Historical_Record> history;
    std::vector<Season> seasons;
};

// Records a game at `level` with `script` until it ends or `days` have passed. The seed is
// fixed so the game, and whatever a test expects of it, is the same on every run.
inline Game_Outcome Record_Game(const std::string& name, MenuCommand level, Driver::Script script,
                                double days, std::uint32_t seed) {
    Game_Outcome outcome;
    outcome.file = Scratch_File(name);
    Driver_Options options;
    options.level = level;
    options.seed = seed;
    options.mode = PlayMode::RECORD;
    options.record_file = outcome.file;
    Driver driver(options);
    driver.Set_Script(std::move(script));
    outcome.seasons.push_back(driver.Game().season);
    while (driver.Running() && driver.Game().game_time.time() < days) {
        driver.Frame();
        if (driver.Game().season != outcome.seasons.back()) outcome.seasons.push_back(driver.Game().season);
    }
    driver.Finish_Recording();
    outcome.frames = driver.Frames_Run();
    outcome.running = driver.Running();
    outcome.won = driver.Game().win;
    outcome.history = driver.Game().historian;
    return outcome;
}

// Plays a recording back to its clean end (a PlaybackError fails the test) and reports what
// the played-back game did. `mode` may be PLAYTHRU, with `copy` as the new recording.
inline Game_Outcome Play_Back(const std::string& file, PlayMode mode = PlayMode::PLAYBACK,
                              const std::string& copy = "") {
    Game_Outcome outcome;
    outcome.file = file;
    Driver_Options options;
    options.mode = mode;
    options.playback_file = file;
    options.record_file = copy;
    Driver driver(options);
    outcome.seasons.push_back(driver.Game().season);
    bool ended_cleanly = false;
    try {
        while (true) {
            driver.Frame();
            if (driver.Game().season != outcome.seasons.back())
                outcome.seasons.push_back(driver.Game().season);
            if (!driver.Running()) {
                // Nothing more is read once the game has ended: the recording must end here,
                // with its end record (a game stopped by the tutorial has not read it yet).
                driver.Recorder()->Check_Recorded_End(Outcome_Of(driver.Game()));
                driver.Recorder()->peek_any();
                ADD_FAILURE() << "the game ended with packets left in " << file;
                break;
            }
        }
    } catch (const PlaybackEOF&) {
        ended_cleanly = true;
    }
    EXPECT_TRUE(ended_cleanly);
    driver.Finish_Recording();
    outcome.frames = driver.Frames_Run();
    outcome.running = driver.Running();
    outcome.won = driver.Game().win;
    outcome.history = driver.Game().historian;
    return outcome;
}

// A game recorded and played back must agree. A game still running finds the end of the
// recording in the last recorded frame, where it looks for that frame's actions, after its
// history step: that frame stops there. A game that was won, lost or stopped by the tutorial
// reads nothing after its end, so its playback runs the whole last frame.
inline void Expect_Same_Game(const Game_Outcome& recorded, const Game_Outcome& played) {
    EXPECT_EQ(played.running, recorded.running);
    EXPECT_EQ(played.won, recorded.won);
    EXPECT_EQ(played.seasons, recorded.seasons);
    EXPECT_EQ(played.frames + (recorded.running ? 1 : 0), recorded.frames);
    ASSERT_EQ(played.history.size(), recorded.history.size());
    for (std::size_t i = 0; i < played.history.size(); ++i)
        EXPECT_EQ(played.history[i], recorded.history[i]) << i;
}

inline std::vector<std::uint8_t> Decompress(const std::string& file) {
    Bzip2_Reader reader(file);
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[65536];
    while (std::size_t n = reader.Read(buffer, sizeof buffer)) bytes.insert(bytes.end(), buffer, buffer + n);
    return bytes;
}

inline std::vector<Packet> Read_Packets(const std::string& file) {
    const auto bytes = Decompress(file);
    std::vector<Packet> packets;
    std::size_t at = 0;
    while (at + 2 <= bytes.size()) {
        const std::size_t n = bytes[at], m = bytes[at + 1];
        Packet p;
        p.name.assign(bytes.begin() + at + 2, bytes.begin() + at + 2 + n);
        p.payload.assign(bytes.begin() + at + 2 + n, bytes.begin() + at + 2 + n + m);
        packets.push_back(std::move(p));
        at += 2 + n + m;
    }
    return packets;
}

inline std::vector<std::uint8_t> Packet_Bytes(const std::vector<Packet>& packets) {
    std::vector<std::uint8_t> bytes;
    for (const auto& p : packets) {
        bytes.push_back(static_cast<std::uint8_t>(p.name.size()));
        bytes.push_back(static_cast<std::uint8_t>(p.payload.size()));
        bytes.insert(bytes.end(), p.name.begin(), p.name.end());
        bytes.insert(bytes.end(), p.payload.begin(), p.payload.end());
    }
    return bytes;
}

inline void Write_Raw(const std::string& file, const std::vector<std::uint8_t>& bytes) {
    Bzip2_Writer writer(file);
    if (!bytes.empty()) writer.Write(bytes.data(), bytes.size());
    writer.Finish();
}

// Damages a recording where only playing shows it: the middle one of the recorded actions
// that name squares gets a square off the map. Returns that packet's index.
inline std::size_t Damage_Middle_Action(std::vector<Packet>& packets) {
    std::vector<std::size_t> actions;
    for (std::size_t i = 0; i < packets.size(); ++i) {
        if (packets[i].name.starts_with("ACTION_") && !packets[i].payload.empty()) actions.push_back(i);
    }
    if (actions.empty()) throw std::runtime_error("the recording holds no action to damage");
    const std::size_t damaged_at = actions[actions.size() / 2];
    packets[damaged_at].payload[0] = 200;
    return damaged_at;
}

}  // namespace tolvane::testing_support
