// The replay verifier on good, empty and damaged recordings: its output and exit status.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/game/recording_tools.h"

namespace tolvane {
namespace {

using namespace testing_support;

// These tests run the replay tool as a child process on a recording file and compare its exit
// status and printed text with what the file should give. Kept recordings are played as they are.
// For the failing cases Read_Packets unpacks a kept recording, a copy is edited, and Write_Raw
// packs it into a scratch file that Run_Replay then hands to the tool. The places to edit are
// found by packet name and position, not by fixed byte offsets. The tool must have been built
// beforehand.
struct Run_Result {
    // Stays -1 when the tool is missing, so it matches neither the 0 nor the 1 that tests expect.
    int status = -1;
    std::string output;
};

// Reads the tool's output to its end before asking for the status. A missing tool is reported here
// without ending the caller, whose own checks then fail as well.
Run_Result Run_Replay(const std::string& file) {
    const std::string tool = std::string(TOLVANE_BINARY_DIR) + "/tolvane-replay";
    if (!std::filesystem::exists(tool)) {
        ADD_FAILURE() << "build tolvane-replay first: " << tool;
        return {};
    }
    Run_Result result;
    // The shell joins stderr to stdout, so errors and normal output arrive in one string; the
    // quotes keep paths with spaces whole.
    FILE* pipe = popen(("'" + tool + "' '" + file + "' 2>&1").c_str(), "r");
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) result.output.append(buffer, n);
    const int raw = pclose(pipe);
    // pclose gives a wait status, not an exit code: an exit with 1 must be unpacked to 1, and an
    // end by a signal has no exit code and becomes -1.
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return result;
}

// Kept recordings lie in the source tree and are only read; edited copies go to Scratch_File.
std::string Fixture(const std::string& name) {
    return std::string(TOLVANE_SOURCE_DIR) + "/tests/data/recordings/" + name;
}

TEST(Replay_Tool, EndsCleanRecordingsWithEndOfPlayback) {
    for (const char* name : {"lost_expert.rec", "busy_intermediate.rec", "seasons_beginner.rec",
                             "window_beginner.rec", "empty/empty.bin"}) {
        const auto result = Run_Replay(Fixture(name));
        EXPECT_EQ(result.status, 0) << name << ": " << result.output;
        // Compared whole, so an extra warning fails the test even when the status is 0.
        EXPECT_EQ(result.output, "End of playback\n") << name;
    }
}

// `make` takes the packets by value, so a case can edit them without affecting the next. It
// returns bytes because a cut inside a packet cannot be expressed as a list of packets.
struct Damage {
    const char* what;
    std::function<std::vector<std::uint8_t>(std::vector<Packet>)> make;
    const char* message;  // a part of the error's text
};

// The search skips the first two packets unless told otherwise. Finding nothing throws, so a case
// cannot go on with an undamaged recording.
std::size_t Find(const std::vector<Packet>& packets, const std::string& name, std::size_t from = 2) {
    for (std::size_t i = from; i < packets.size(); ++i)
        if (packets[i].name == name) return i;
    throw std::logic_error("no packet " + name);
}

TEST(Replay_Tool, DamagedRecordingsFailWithTheirMessage) {
    const auto good = Read_Packets(Fixture("lost_expert.rec"));
    ASSERT_GT(good.size(), 100u);
    const Damage cases[] = {
        {"cut inside a payload",
         [](std::vector<Packet> p) {
             const auto i = Find(p, "TS", p.size() / 2);
             // Copied first, because the resize below removes this packet from the list.
             const Packet cut = p[i];
             p.resize(i);
             auto bytes = Packet_Bytes(p);
             // The header and name of a time stamp and 5 of its 36 payload bytes.
             auto whole = Packet_Bytes({cut});
             // Keeps 9 of the packet's 40 bytes: 2 of header, 2 of name and 5 of payload, so the
             // header promises more than follows.
             bytes.insert(bytes.end(), whole.begin(), whole.begin() + 2 + 2 + 5);
             return bytes;
         },
         "When reading packet payload before 0x"},
        {"cut after a header's first byte",
         [](std::vector<Packet> p) {
             p.resize(p.size() / 2);
             auto bytes = Packet_Bytes(p);
             // A lone name length, without the payload length that belongs after it.
             bytes.push_back(2);
             return bytes;
         },
         "When reading packet header before 0x"},
        {"a node's health changed",
         [](std::vector<Packet> p) {
             const auto i = Find(p, "N", p.size() / 3);
             // Flipping a bit changes the byte whatever it held, while name and length stay right,
             // so only the comparison of data can object.
             p[i].payload[3] ^= 1;
             return Packet_Bytes(p);
         },
         "name 'N' matched, but data did not:"},
        {"a destroy of an empty square",
         [](std::vector<Packet> p) {
             const auto i = Find(p, "TS", p.size() / 3);
             // A time stamp opens a frame, so an action put just before it is read among the
             // actions of the frame before.
             p.insert(p.begin() + static_cast<std::ptrdiff_t>(i), Packet{"ACTION_Destroy", {1, 1}});
             return Packet_Bytes(p);
         },
         "Destroy must always reference a valid selection: got (1, 1)"},
        {"an upgrade of a pipe from an empty square",
         [](std::vector<Packet> p) {
             const auto i = Find(p, "TS", p.size() / 3);
             // Only the first end is bad: (25, 25) is the City's square.
             p.insert(p.begin() + static_cast<std::ptrdiff_t>(i), Packet{"ACTION_Upgrade", {1, 1, 25, 25}});
             return Packet_Bytes(p);
         },
         "Upgrade must always reference a valid selection: got (1, 1, 25, 25)"},
        {"a node built on the City",
         [](std::vector<Packet> p) {
             const auto i = Find(p, "TS", p.size() / 3);
             p.insert(p.begin() + static_cast<std::ptrdiff_t>(i), Packet{"ACTION_Build_Node", {25, 25}});
             return Packet_Bytes(p);
         },
         "does not fit the map"},
        {"packets after the end of the game",
         [](std::vector<Packet> p) {
             // The extra packet is a well-formed copy of an earlier time stamp, so its place after
             // the end is what is wrong.
             p.push_back(p[Find(p, "TS")]);
             return Packet_Bytes(p);
         },
         "recorded game: went on after frame"},
        {"a wrong header number",
         [](std::vector<Packet> p) {
             p[0].payload[0] ^= 0xFF;
             return Packet_Bytes(p);
         },
         "this is not a recording"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The case's index in the array keeps the files apart: damaged-0.rec, damaged-1.rec and so
        // on.
        const std::string file = Scratch_File(std::string("damaged-") + std::to_string(&c - cases) + ".rec");
        Write_Raw(file, c.make(good));
        const auto result = Run_Replay(file);
        EXPECT_EQ(result.status, 1) << result.output;
        EXPECT_NE(result.output.find(c.message), std::string::npos) << result.output;
        EXPECT_EQ(result.output.find("End of playback"), std::string::npos);
    }
}

// Builds a 13-byte payload: the outcome, four bytes of frame count with the lowest first, and the
// time as the machine stores a double. 300 frames become 2C 01 00 00. The cases below use outcome
// 0 for still running, 1 for won and 2 for lost.
std::vector<std::uint8_t> End_Record(std::uint8_t outcome, std::uint32_t frames, double time) {
    std::vector<std::uint8_t> payload{outcome};
    for (int i = 0; i < 4; ++i) payload.push_back(static_cast<std::uint8_t>(frames >> (8 * i)));
    std::uint8_t bytes[8];
    std::memcpy(bytes, &time, sizeof bytes);
    payload.insert(payload.end(), bytes, bytes + 8);
    return payload;
}

// The game time of a time stamp.
double Stamp_Time(const Packet& ts) {
    double time = 0;
    // The time is the first 8 bytes of the payload; memcpy reads them without needing alignment.
    std::memcpy(&time, ts.payload.data(), sizeof time);
    return time;
}

// The kept lost game (recorded before end records) with an end record added or cut short:
// the verifier fails, naming both ends, whenever the played-back game ends otherwise.
TEST(Replay_Tool, FailsWhenThePlayedBackGameEndsDifferently) {
    const auto good = Read_Packets(Fixture("lost_expert.rec"));
    std::vector<std::size_t> stamps;
    for (std::size_t i = 0; i < good.size(); ++i)
        if (good[i].name == "TS") stamps.push_back(i);
    // Also guards the index size() - 2 below, which would wrap around with fewer than two stamps.
    ASSERT_GT(stamps.size(), 10u);
    // Each frame has one time stamp, so their count is the number of the last frame.
    const auto frames = static_cast<std::uint32_t>(stamps.size());
    const double end_day = Stamp_Time(good[stamps.back()]);
    const double day_before = Stamp_Time(good[stamps[stamps.size() - 2]]);
    struct Case {
        const char* what;
        std::vector<Packet> packets;
        std::string message;  // empty: a clean end
    };
    auto with_end = [&](std::uint8_t outcome, std::uint32_t at_frame, double day) {
        std::vector<Packet> p = good;
        p.push_back({"END", End_Record(outcome, at_frame, day)});
        return p;
    };
    // Cut before the frame in which the game was lost, keeping the end record: the played-back
    // game still runs where the recorded one was lost.
    std::vector<Packet> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(stamps.back()));
    cut.push_back({"END", End_Record(2, frames, end_day)});
    // Cut there with an end record that agrees: a game left while it ran.
    std::vector<Packet> left(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(stamps.back()));
    // With 500 stamps, dropping the last leaves 499 frames, and the end day must be that of stamp
    // 499.
    left.push_back({"END", End_Record(0, frames - 1, day_before)});
    const Case cases[] = {
        {"its own end", with_end(2, frames, end_day), ""},
        {"left while running", left, ""},
        {"recorded as won", with_end(1, frames, end_day), "recorded game: won on day"},
        {"recorded as still running", with_end(0, frames, end_day), "recorded game: still running on day"},
        {"recorded a frame later", with_end(2, frames + 1, end_day),
         "(frame " + std::to_string(frames + 1) + ")"},
        {"cut before the loss", cut, "played-back game: still running on day"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = Scratch_File(std::string("end-") + std::to_string(&c - cases) + ".rec");
        Write_Raw(file, Packet_Bytes(c.packets));
        const auto result = Run_Replay(file);
        // A clean end has no difference to report, so the failure checks below are skipped.
        if (c.message.empty()) {
            EXPECT_EQ(result.status, 0) << result.output;
            EXPECT_EQ(result.output, "End of playback\n");
            continue;
        }
        EXPECT_EQ(result.status, 1) << result.output;
        EXPECT_NE(result.output.find("The played-back game ends differently from the recorded one:"),
                  std::string::npos)
            << result.output;
        EXPECT_NE(result.output.find(c.message), std::string::npos) << result.output;
        // The case's message may name only the recorded end; this makes sure the played-back end
        // is printed too.
        EXPECT_NE(result.output.find("played-back game: "), std::string::npos) << result.output;
    }
}

TEST(Replay_Tool, AFileThatIsNotARecordingFails) {
    const std::string file = Scratch_File("not-a-recording.rec");
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // tool starts.
    std::ofstream(file) << "this is not bzip2\n";
    const auto result = Run_Replay(file);
    EXPECT_EQ(result.status, 1);
    EXPECT_FALSE(result.output.empty());
    // Scratch_File creates the folder but not the file, so the tool gets a path where nothing
    // exists.
    EXPECT_EQ(Run_Replay(Scratch_File("no-such-file.rec")).status, 1);
}

}  // namespace
}  // namespace tolvane
