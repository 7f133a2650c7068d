// The replay verifier on good, empty and damaged recordings: its output and exit status.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "core/game/recording_tools.h"

namespace tolvane {
namespace {

using namespace testing_support;

struct Run_Result {
    int status = -1;
    std::string output;
};

Run_Result Run_Replay(const std::string& file) {
    const std::string tool = std::string(TOLVANE_BINARY_DIR) + "/tolvane-replay";
    if (!std::filesystem::exists(tool)) {
        ADD_FAILURE() << "build tolvane-replay first: " << tool;
        return {};
    }
    Run_Result result;
    FILE* pipe = popen(("'" + tool + "' '" + file + "' 2>&1").c_str(), "r");
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) result.output.append(buffer, n);
    const int raw = pclose(pipe);
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return result;
}

std::string Fixture(const std::string& name) {
    return std::string(TOLVANE_SOURCE_DIR) + "/tests/data/recordings/" + name;
}

TEST(Replay_Tool, EndsCleanRecordingsWithEndOfPlayback) {
    for (const char* name : {"lost_expert.rec", "busy_intermediate.rec", "empty/empty.bin"}) {
        const auto result = Run_Replay(Fixture(name));
        EXPECT_EQ(result.status, 0) << name << ": " << result.output;
        EXPECT_EQ(result.output, "End of playback\n") << name;
    }
}

struct Damage {
    const char* what;
    std::function<std::vector<std::uint8_t>(std::vector<Packet>)> make;
    const char* message;  // a part of the error's text
};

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
             const Packet cut = p[i];
             p.resize(i);
             auto bytes = Packet_Bytes(p);
             // The header and name of a time stamp and 5 of its 36 payload bytes.
             auto whole = Packet_Bytes({cut});
             bytes.insert(bytes.end(), whole.begin(), whole.begin() + 2 + 2 + 5);
             return bytes;
         },
         "When reading packet payload before 0x"},
        {"cut after a header's first byte",
         [](std::vector<Packet> p) {
             p.resize(p.size() / 2);
             auto bytes = Packet_Bytes(p);
             bytes.push_back(2);
             return bytes;
         },
         "When reading packet header before 0x"},
        {"a node's health changed",
         [](std::vector<Packet> p) {
             const auto i = Find(p, "N", p.size() / 3);
             p[i].payload[3] ^= 1;
             return Packet_Bytes(p);
         },
         "name 'N' matched, but data did not:"},
        {"a destroy of an empty square",
         [](std::vector<Packet> p) {
             const auto i = Find(p, "TS", p.size() / 3);
             p.insert(p.begin() + static_cast<std::ptrdiff_t>(i), Packet{"ACTION_Destroy", {1, 1}});
             return Packet_Bytes(p);
         },
         "Destroy must always reference a valid selection: got (1, 1)"},
        {"an upgrade of a pipe from an empty square",
         [](std::vector<Packet> p) {
             const auto i = Find(p, "TS", p.size() / 3);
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
             p.push_back(p[Find(p, "TS")]);
             return Packet_Bytes(p);
         },
         "The game ended on day"},
        {"a wrong header number",
         [](std::vector<Packet> p) {
             p[0].payload[0] ^= 0xFF;
             return Packet_Bytes(p);
         },
         "this is not a recording"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = Scratch_File(std::string("damaged-") + std::to_string(&c - cases) + ".rec");
        Write_Raw(file, c.make(good));
        const auto result = Run_Replay(file);
        EXPECT_EQ(result.status, 1) << result.output;
        EXPECT_NE(result.output.find(c.message), std::string::npos) << result.output;
        EXPECT_EQ(result.output.find("End of playback"), std::string::npos);
    }
}

TEST(Replay_Tool, AFileThatIsNotARecordingFails) {
    const std::string file = Scratch_File("not-a-recording.rec");
    std::ofstream(file) << "this is not bzip2\n";
    const auto result = Run_Replay(file);
    EXPECT_EQ(result.status, 1);
    EXPECT_FALSE(result.output.empty());
    EXPECT_EQ(Run_Replay(Scratch_File("no-such-file.rec")).status, 1);
}

}  // namespace
}  // namespace tolvane
