// Plays back the seed recordings kept for the fuzz target, so they stay real recordings of this format.
#include <gtest/gtest.h>

#include "core/random/recording_test_support.h"
#include "random/game_random.h"

namespace tolvane {
namespace {

using namespace testing;

const std::string CORPUS = std::string(TOLVANE_SOURCE_DIR) + "/fuzz/corpus/recording_fuzz/";

// The game state the seed recording was made from.
struct Seed_State : Timestamp_Source {
    double t = 1;
    double Game_Time() const override { return t; }
    double City_Supply() const override { return 4.5; }
    double City_Demand() const override { return 2.25; }
    std::vector<GridPosition> Well_Positions() const override { return {{30, 22}, {3, 4}}; }
    std::vector<Recorded_Node> Node_States() const override {
        return {{{25, 25}, false, 100, 12.5}, {{30, 22}, true, 7, 0.5}};
    }
    std::vector<Recorded_Pipe> Pipe_States() const override { return {{{25, 25}, {30, 22}, -0.25}}; }
};

// The calls that made the seed recording: a warm-up steam step and two frames; the first
// frame's actions are replayed from the recording.
void Replay_Seed_Game(Play_and_Record& source, Action_Log& log) {
    Seed_State g;
    source.Steam({}, 1, 2, 50, {});
    for (int frame = 0; frame < 2; ++frame) {
        g.t += 1 / 35.0;
        source.timestamp(g);
        source.random();
        source.randint(0, 9);
        std::vector<int> list{1, 2, 3, 4};
        source.shuffle(list);
        source.hypot(3, 4 + frame);
        source.Steam({0.5, 1.5}, 10, 20, 50, {0, -1.25});
        if (frame == 0) source.do_user_actions(log, log);
    }
}

// Seed files start with the fuzz target's mode byte; the rest is the recording.
Bytes Without_Mode_Byte(const std::string& name) {
    Bytes bytes = Read_File(CORPUS + name);
    EXPECT_FALSE(bytes.empty()) << name;
    if (!bytes.empty()) bytes.erase(bytes.begin());
    return bytes;
}

class RecordingCorpusTest : public Scratch_Dir_Test {};

TEST_F(RecordingCorpusTest, TheSeedRecordingPlaysBackToACleanEnd) {
    for (const char* name : {"game-file", "game-playthrough"}) {
        Play_and_Record source;
        Action_Log log;
        EXPECT_EQ(source.begin_read_bytes(Without_Mode_Byte(name)), MenuCommand::BEGINNER) << name;
        Replay_Seed_Game(source, log);
        EXPECT_THROW(source.peek_any(), PlaybackEOF) << name;
        const std::vector<Action_Log::Entry> expected{{"Add_Pipe", {25, 25, 30, 22}, false},
                                                      {"Build_Node", {10, 11}, false},
                                                      {"Unselect", {}, false},
                                                      {"ADVANCE", {}, true}};
        EXPECT_EQ(log.entries, expected) << name;
    }
}

TEST_F(RecordingCorpusTest, ThePacketSeedsAreTheRecordingDecompressed) {
    Write_File(Path("game.rec"), Without_Mode_Byte("game-file"));
    const Bytes packets = Decompress_File(Path("game.rec"));
    EXPECT_EQ(Without_Mode_Byte("game-packets"), packets);
    ASSERT_GE(packets.size(), 24u);
    EXPECT_EQ(Without_Mode_Byte("header-packets"), Bytes(packets.begin(), packets.begin() + 24));
}

}  // namespace
}  // namespace tolvane
