// Helpers for the recording tests: scratch files, hand-made packet streams and their decoding.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "random/bzip2_stream.h"
#include "random/game_random.h"

namespace tolvane::testing {

using Bytes = std::vector<std::uint8_t>;

// A scratch directory of its own for each test, removed afterwards.
class Scratch_Dir_Test : public ::testing::Test {
  protected:
    void SetUp() override {
        // Two random numbers in the name keep tests running at the same time from sharing a
        // directory.
        std::random_device device;
        dir = std::filesystem::temp_directory_path() /
              ("tolvane-random-test-" + std::to_string(device()) + "-" + std::to_string(device()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        // The error_code overload reports a failed removal instead of throwing, so leftover files
        // can't fail a test.
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    // Only builds the path and creates no file. `dir` is set in SetUp, so a derived fixture with
    // its own SetUp must call this one first.
    std::string Path(std::string_view name) const { return (dir / name).string(); }

    std::filesystem::path dir;
};

// Least significant byte first, whatever the host's byte order: 1234 (0x04D2) becomes D2 04 00 00.
inline void Append_U32(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// The cast keeps the two's complement bits, so -2 becomes FE FF FF FF.
inline void Append_I32(Bytes& out, std::int32_t v) { Append_U32(out, static_cast<std::uint32_t>(v)); }

inline void Append_Double(Bytes& out, double d) {
    std::uint64_t v;
    // Shifts need an integer, so the bits are copied over unchanged; 1.0 comes out as six zero
    // bytes, then F0 3F.
    std::memcpy(&v, &d, sizeof v);
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// One packet's decompressed bytes: the two lengths, the name and the payload.
inline Bytes Packet_Bytes(std::string_view name, const Bytes& payload) {
    Bytes out(2 + name.size() + payload.size());
    // Each length is a single byte, so the name and the payload may have at most 255 bytes each.
    out[0] = static_cast<std::uint8_t>(name.size());
    out[1] = static_cast<std::uint8_t>(payload.size());
    std::memcpy(out.data() + 2, name.data(), name.size());
    // An empty vector's data() may be null, which memcpy must not be given even for zero bytes.
    if (!payload.empty()) std::memcpy(out.data() + 2 + name.size(), payload.data(), payload.size());
    return out;
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The "GAME" and "SEED" packets a recording starts with: 24 bytes.
inline Bytes Header_Bytes(std::uint32_t number = READ_HEADER_NUMBER, std::uint32_t seed = 1234,
                          std::uint32_t challenge = 211) {
    // GAME takes 2 + 4 + 4 = 10 bytes and SEED 2 + 4 + 8 = 14, the seed coming before the
    // challenge.
    Bytes game, seed_payload;
    Append_U32(game, number);
    Append_U32(seed_payload, seed);
    Append_U32(seed_payload, challenge);
    return Concat({Packet_Bytes("GAME", game), Packet_Bytes("SEED", seed_payload)});
}

// Compresses the bytes into a recording file.
inline void Write_Compressed(const std::string& path, const Bytes& bytes) {
    // The bytes go in as given; a test that wants a full recording has to put Header_Bytes in
    // front itself.
    Bzip2_Writer writer(path);
    writer.Write(bytes.data(), bytes.size());
    writer.Finish();
}

inline Bytes Read_File(const std::string& path) {
    // A file that can't be opened gives an empty result, not an error, so callers should check for
    // that.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void Write_File(const std::string& path, const Bytes& bytes) {
    // Replaces an existing file and doesn't compress. The stream closes on return, so the file can
    // be read back at once.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Every decompressed byte of a recording.
inline Bytes Decompress_File(const std::string& path) {
    Bzip2_Reader reader(path);
    Bytes out;
    std::uint8_t buffer[4096];
    // A read may fill only part of the buffer, so just the `got` bytes are appended; a read of 0
    // ends the loop.
    for (std::size_t got; (got = reader.Read(buffer, sizeof buffer)) > 0;)
        out.insert(out.end(), buffer, buffer + got);
    return out;
}

// Splits decompressed bytes into packets; fails the test on a stream that does not split.
inline std::vector<Packet> Split_Packets(const Bytes& bytes) {
    std::vector<Packet> packets;
    std::size_t at = 0;
    while (at < bytes.size()) {
        EXPECT_LE(at + 2, bytes.size()) << "cut inside a packet header";
        // EXPECT_LE only records the failure and carries on; this break prevents reading past the
        // end. Packets already split are still returned.
        if (at + 2 > bytes.size()) break;
        const std::size_t n = bytes[at], m = bytes[at + 1];
        EXPECT_LE(at + 2 + n + m, bytes.size()) << "cut inside a packet";
        if (at + 2 + n + m > bytes.size()) break;
        Packet p;
        p.name.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at + 2),
                      bytes.begin() + static_cast<std::ptrdiff_t>(at + 2 + n));
        p.payload.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at + 2 + n),
                         bytes.begin() + static_cast<std::ptrdiff_t>(at + 2 + n + m));
        packets.push_back(std::move(p));
        // Moves on by at least 2 even when both lengths are 0, so the loop always ends.
        at += 2 + n + m;
    }
    return packets;
}

inline std::vector<Packet> Packets_Of(const std::string& path) {
    return Split_Packets(Decompress_File(path));
}

// A game state for time stamps.
struct Fixture_State : Timestamp_Source {
    // Plain fields, so a test can change the state between two time stamps.
    double time = 0, supply = 0, demand = 0;
    std::vector<GridPosition> wells;
    std::vector<Recorded_Node> nodes;
    std::vector<Recorded_Pipe> pipes;

    double Game_Time() const override { return time; }
    double City_Supply() const override { return supply; }
    double City_Demand() const override { return demand; }
    std::vector<GridPosition> Well_Positions() const override { return wells; }
    std::vector<Recorded_Node> Node_States() const override { return nodes; }
    std::vector<Recorded_Pipe> Pipe_States() const override { return pipes; }
};

// Notes every replayed action, map and special alike, in order.
struct Action_Log : Action_Player, Special_Action_Target {
    struct Entry {
        std::string name;
        Bytes values;
        bool special = false;
        // Compares name, values and the special flag, so a test can check a whole log against an
        // expected list at once.
        bool operator==(const Entry&) const = default;
    };
    // Both callbacks append here, which keeps the order between map and special actions.
    std::vector<Entry> entries;

    void Playback_Action(std::string_view name, const std::vector<std::uint8_t>& values) override {
        entries.push_back({std::string(name), values, false});
    }
    // Special actions carry no values, so the flag is what tells them from a map action with an
    // empty list.
    void Special_Action(std::string_view name) override { entries.push_back({std::string(name), {}, true}); }
};

}  // namespace tolvane::testing
