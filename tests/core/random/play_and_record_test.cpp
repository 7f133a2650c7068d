// Tests of the recording source: record, playback and play-through, packets, and damaged recordings.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <stdexcept>

#include "core/random/recording_test_support.h"
#include "random/game_random.h"

namespace tolvane {
namespace {

using namespace testing;

class PlayAndRecordTest : public Scratch_Dir_Test {};

Bytes U32(std::uint32_t v) {
    Bytes out;
    Append_U32(out, v);
    return out;
}

// Bounds first, then the drawn value: three int32 fields, 12 bytes in all. Playback compares the
// bounds with those the caller asks for and then checks that the value lies between them.
Bytes Randint_Payload(std::int32_t a, std::int32_t b, std::int32_t x) {
    Bytes out;
    Append_I32(out, a);
    Append_I32(out, b);
    Append_I32(out, x);
    return out;
}

Bytes Doubles(std::initializer_list<double> values) {
    Bytes out;
    for (const double d : values) Append_Double(out, d);
    return out;
}

// Three doubles and three counts make 3 * 8 + 3 * 4 = 36 bytes. The counts announce how many W, N
// and P packets follow the time stamp, so a payload with non-zero counts needs those packets after
// it.
Bytes Ts_Payload(double time, double supply, double demand, std::uint32_t wells, std::uint32_t nodes,
                 std::uint32_t pipes) {
    Bytes out = Doubles({time, supply, demand});
    Append_U32(out, wells);
    Append_U32(out, nodes);
    Append_U32(out, pipes);
    return out;
}

// The layout is 3 + 4 + 8 = 15 bytes. The tests below expect kind 1 for a fixture node whose flag
// is true and 2 for one whose flag is false.
Bytes N_Payload(std::uint8_t x, std::uint8_t y, std::uint8_t kind, std::int32_t health, double charge) {
    Bytes out{x, y, kind};
    Append_I32(out, health);
    Append_Double(out, charge);
    return out;
}

// A small network with its lists out of order, so that the time stamp must sort them.
Fixture_State Sample_State() {
    // Sorting goes by x and then by y: the wells must come out as (3, 4), (30, 5), (30, 22). Two
    // wells share x = 30 so that the second key matters. The values -0.0 and 1e-300 would expose a
    // writer that loses the sign of zero or rounds tiny numbers away.
    Fixture_State g;
    g.time = 3.5;
    g.supply = 12.25;
    g.demand = 0.1;
    g.wells = {{30, 22}, {3, 4}, {30, 5}};
    g.nodes = {{{30, 22}, true, 7, 0.125}, {{25, 25}, false, 100, 12.5}, {{3, 4}, false, 1, -0.0}};
    g.pipes = {{{30, 22}, {25, 25}, -0.5}, {{3, 4}, {25, 25}, 1e-300}, {{25, 25}, {3, 4}, 2.0}};
    return g;
}

struct Script_Result {
    std::vector<double> randoms;
    std::vector<int> ints;
    std::vector<std::vector<std::string>> shuffles;
    std::vector<double> hyps;
    std::optional<int> ended_on_frame;  // the frame whose action replay met the end of playback
    // The comparison covers ended_on_frame too, so a recording run, which leaves it empty, never
    // equals a playback run that met the end, even when all draws agree.
    bool operator==(const Script_Result&) const = default;
};

constexpr int SCRIPT_FRAMES = 3;

// A small game against the source: a warm-up steam step, then frames of a time stamp, draws,
// a steam step and the actions. With a live player the actions of frame 0 are made by the
// script and noted in expected; otherwise they come from the recording.
Script_Result Run_Script(Play_and_Record& source, Action_Log& log, bool live,
                         Action_Log* expected = nullptr) {
    Script_Result r;
    Fixture_State g = Sample_State();
    // Empty lists give a lone ST packet with no n packets after it. It comes before the first time
    // stamp, so the recording also holds a packet that belongs to no frame.
    source.Steam({}, 1.0, 2.0, 50.0, {});
    for (int frame = 0; frame < SCRIPT_FRAMES; ++frame) {
        // Time and charge change on each frame, so a time stamp checked against the wrong frame
        // fails. The charge rises before the stamp: frame 0 already shows 12.5 + 0.5 = 13.0.
        // Recording and playback must go through the same changes, because playback compares this
        // state with the recorded one.
        g.time = 3.5 + frame / 35.0;
        g.nodes[1].charge += 0.5;
        source.timestamp(g);
        r.randoms.push_back(source.random());
        r.ints.push_back(source.randint(-10, 10));
        std::vector<std::string> list{"A", "B", "C", "D"};
        // Shuffling four entries writes the length and then three draws, one for each entry after
        // the first. These are the SHUFFLE and three RANDINT packets in the expected frame.
        source.shuffle(list);
        r.shuffles.push_back(list);
        r.hyps.push_back(source.hypot(3.0 + frame, 0.25));
        // Both lists must have the same length. Two entries in each give one ST packet followed by
        // two n packets.
        source.Steam({0.5, 1.5}, 10.0, 20.0 + frame, 50.0, {0.0, -1.25});
        // In playback this replays the actions recorded for the frame, and it is where the end of
        // the recording is noticed. With no playback running it returns without doing anything, so
        // the live branches below supply the actions instead.
        try {
            source.do_user_actions(log, log);
        } catch (const PlaybackEOF&) {
            r.ended_on_frame = frame;
            return r;
        }
        // The actions come after do_user_actions, at the same point of the frame where playback
        // will replay them. Frame 2 gets none, so its last n packet is followed directly by the
        // end record.
        if (live && frame == 0) {
            source.Action("Add_Pipe", {{25, 25}, {30, 22}});
            source.Action("Unselect", {});
            source.Special_Action("ADVANCE", log);
            // The expected log is filled by hand with the form playback delivers: positions
            // flattened to x, y, x, y. The live log cannot serve, since it receives only the
            // special action.
            if (expected) {
                expected->Playback_Action("Add_Pipe", {25, 25, 30, 22});
                expected->Playback_Action("Unselect", {});
                expected->Special_Action("ADVANCE");
            }
        }
        if (live && frame == 1) {
            source.Action("Build_Node", {{40, 41}});
            if (expected) expected->Playback_Action("Build_Node", {40, 41});
        }
    }
    return r;
}

std::vector<std::string> Names_Of(const std::vector<Packet>& packets) {
    std::vector<std::string> names;
    for (const Packet& p : packets) names.push_back(p.name);
    return names;
}

TEST_F(PlayAndRecordTest, EveryPacketTypeRoundTripsThroughRecordAndPlayback) {
    const std::string path = Path("game.rec");
    Action_Log live_log, expected;
    // Declared outside the block because the source must be destroyed before the file is read: its
    // destructor writes the end record and closes the stream.
    Script_Result recorded;
    {
        Play_and_Record source;
        source.begin_write(path, MenuCommand::EXPERT);
        recorded = Run_Script(source, live_log, true, &expected);
    }
    EXPECT_FALSE(recorded.ended_on_frame);

    const std::vector<Packet> packets = Packets_Of(path);
    // Every packet has its fixed payload size.
    const std::map<std::string, std::size_t> sizes{{"GAME", 4},
                                                   {"SEED", 8},
                                                   {"RANDOM", 8},
                                                   {"RANDINT", 12},
                                                   {"SHUFFLE", 4},
                                                   {"HYP", 24},
                                                   {"TS", 36},
                                                   {"W", 2},
                                                   {"N", 15},
                                                   {"P", 12},
                                                   {"ST", 28},
                                                   {"n", 16},
                                                   {"ACTION_Add_Pipe", 4},
                                                   {"ACTION_Unselect", 0},
                                                   {"ACTION_SPECIAL_ADVANCE", 0},
                                                   {"ACTION_Build_Node", 2},
                                                   {"END", 13}};
    // The name is looked up first, so an unknown packet type stops the test with its name instead
    // of throwing from at().
    for (const Packet& p : packets) {
        ASSERT_TRUE(sizes.contains(p.name)) << p.name;
        EXPECT_EQ(p.payload.size(), sizes.at(p.name)) << p.name;
    }
    // The order within a frame is part of the format. Playback reads packets in the order the game
    // makes its calls, so a reordered call breaks existing recordings even when every value stays
    // the same.
    const std::vector<std::string> frame = {
        "TS",     "W",       "W",       "W",       "N",       "N",       "N",   "P",  "P", "P",
        "RANDOM", "RANDINT", "SHUFFLE", "RANDINT", "RANDINT", "RANDINT", "HYP", "ST", "n", "n"};
    std::vector<std::string> names{"GAME", "SEED", "ST"};
    names.insert(names.end(), frame.begin(), frame.end());
    names.insert(names.end(), {"ACTION_Add_Pipe", "ACTION_Unselect", "ACTION_SPECIAL_ADVANCE"});
    names.insert(names.end(), frame.begin(), frame.end());
    names.push_back("ACTION_Build_Node");
    names.insert(names.end(), frame.begin(), frame.end());
    names.push_back("END");
    EXPECT_EQ(Names_Of(packets), names);
    // The game still ran when the recording was finished, after its third frame.
    EXPECT_EQ(Decode_Recording_End(packets.back().payload),
              (Recording_End{Recorded_Outcome::RUNNING, SCRIPT_FRAMES, 3.5 + (SCRIPT_FRAMES - 1) / 35.0}));
    EXPECT_EQ(packets[0].payload, U32(READ_HEADER_NUMBER));
    // The SEED payload is the seed in bytes 0 to 3 and the challenge in bytes 4 to 7, here 213 for
    // EXPERT. The seed is drawn afresh for each recording, so only the second half can be compared
    // with a constant.
    EXPECT_EQ(Bytes(packets[1].payload.begin() + 4, packets[1].payload.end()), U32(213));
    // The time stamp's lists in their sort order.
    EXPECT_EQ(packets[3].payload, Ts_Payload(3.5, 12.25, 0.1, 3, 3, 3));
    EXPECT_EQ(packets[4].payload, (Bytes{3, 4}));
    EXPECT_EQ(packets[5].payload, (Bytes{30, 5}));
    EXPECT_EQ(packets[6].payload, (Bytes{30, 22}));
    // Payloads are compared as bytes, so the sign of -0.0 counts here, which it would not in a
    // comparison of doubles. Packets 7 to 9 are the nodes sorted by position.
    EXPECT_EQ(packets[7].payload, N_Payload(3, 4, 2, 1, -0.0));
    EXPECT_EQ(packets[8].payload, N_Payload(25, 25, 2, 100, 13.0));
    EXPECT_EQ(packets[9].payload, N_Payload(30, 22, 1, 7, 0.125));
    // Pipes sort by their first end: (3, 4), (25, 25), (30, 22). The payload is four coordinate
    // bytes and one double, and the direction is kept, so (3, 4) to (25, 25) and its reverse
    // remain two separate pipes.
    EXPECT_EQ(packets[10].payload, Concat({Bytes{3, 4, 25, 25}, Doubles({1e-300})}));
    EXPECT_EQ(packets[11].payload, Concat({Bytes{25, 25, 3, 4}, Doubles({2.0})}));
    EXPECT_EQ(packets[12].payload, Concat({Bytes{30, 22, 25, 25}, Doubles({-0.5})}));

    Action_Log replayed;
    Play_and_Record player;
    EXPECT_EQ(player.begin_read(path), MenuCommand::EXPERT);
    const Script_Result played = Run_Script(player, replayed, false);
    // Playback completes all draws of frame 2 and meets the end only when it asks for that frame's
    // actions.
    EXPECT_EQ(played.ended_on_frame, SCRIPT_FRAMES - 1);
    Script_Result expected_result = recorded;
    // The recording run ended without an exception, so the field is set by hand before the two
    // results are compared as a whole.
    expected_result.ended_on_frame = SCRIPT_FRAMES - 1;
    EXPECT_EQ(played, expected_result);
    EXPECT_EQ(replayed.entries, expected.entries);
}

TEST_F(PlayAndRecordTest, PlayThroughCopiesEveryValueUnderAFreshSeed) {
    const std::string first = Path("first.rec"), second = Path("second.rec");
    Action_Log ignored, expected;
    Script_Result recorded;
    {
        Play_and_Record source;
        source.begin_write(first, MenuCommand::PEACEFUL);
        recorded = Run_Script(source, ignored, true, &expected);
    }
    Action_Log replayed;
    Script_Result through;
    {
        Play_and_Record source;
        const MenuCommand challenge = source.begin_read(first);
        EXPECT_EQ(challenge, MenuCommand::PEACEFUL);
        // Reading must begin first, since the challenge for the new header comes from the old
        // recording. From here on both streams are open: each value is taken from the first file
        // and written to the second.
        source.begin_write(second, challenge);
        through = Run_Script(source, replayed, false);
    }
    // The lists are compared one by one because ended_on_frame differs: it is empty for the live
    // run and 2 for the play-through.
    EXPECT_EQ(through.randoms, recorded.randoms);
    EXPECT_EQ(through.ints, recorded.ints);
    EXPECT_EQ(through.shuffles, recorded.shuffles);
    EXPECT_EQ(through.hyps, recorded.hyps);
    EXPECT_EQ(replayed.entries, expected.entries);

    std::vector<Packet> a = Packets_Of(first), b = Packets_Of(second);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_GE(a.size(), 2u);
    // Same challenge, another seed (equal only by a 1 in 2^31 chance).
    EXPECT_EQ(Bytes(a[1].payload.begin() + 4, a[1].payload.end()),
              Bytes(b[1].payload.begin() + 4, b[1].payload.end()));
    EXPECT_NE(Bytes(a[1].payload.begin(), a[1].payload.begin() + 4),
              Bytes(b[1].payload.begin(), b[1].payload.begin() + 4));
    // The SEED packet is the only one allowed to differ, so it is removed from both lists. What
    // remains, the end record included, must match byte for byte.
    a.erase(a.begin() + 1);
    b.erase(b.begin() + 1);
    EXPECT_EQ(a, b);

    // The copy plays back like the original.
    Action_Log again;
    Play_and_Record player;
    player.begin_read(second);
    const Script_Result played = Run_Script(player, again, false);
    EXPECT_EQ(played.randoms, recorded.randoms);
    EXPECT_EQ(again.entries, expected.entries);
}

TEST_F(PlayAndRecordTest, PlaybackUsesTheRecordedDrawsNotTheGenerator) {
    const std::string path = Path("drawn.rec");
    // The values are chosen by hand so that a generated draw could hardly pass for them. The
    // hypotenuse differs from the computed 5 by 5e-13, inside the tolerance of 1e-12, and the
    // recorded number must be returned unrounded, or later steps of a replay would drift from the
    // recorded game.
    Write_Compressed(path, Concat({Header_Bytes(), Packet_Bytes("RANDOM", Doubles({0.25})),
                                   Packet_Bytes("RANDINT", Randint_Payload(0, 9, 7)),
                                   Packet_Bytes("HYP", Doubles({3, 4, 5 + 5e-13}))}));
    Play_and_Record source;
    source.begin_read(path);
    EXPECT_EQ(source.random(), 0.25);
    EXPECT_EQ(source.randint(0, 9), 7);
    EXPECT_EQ(source.hypot(3, 4), 5 + 5e-13) << "a hypotenuse within 1e-12 is taken as recorded";
    EXPECT_THROW(source.random(), PlaybackEOF);
}

TEST_F(PlayAndRecordTest, BeginReadSeedsTheGeneratorWithTheRecordedSeed) {
    const std::string path = Path("seeded.rec");
    // The header ends at offset 24 and no packets follow, so no draw can come from the file.
    Write_Compressed(path, Header_Bytes(READ_HEADER_NUMBER, 1234, 206));
    Play_and_Record source;
    EXPECT_EQ(source.begin_read(path), MenuCommand::TUTORIAL);
    // Once the streams are closed, draws come from the generator, which still has the seed taken
    // from the header. Without this call random() would look for a packet and meet the end.
    source.Close_Streams();
    Game_Random same(1234);
    // Both generators must be asked for the same draws in the same order, since each draw moves
    // the state on.
    EXPECT_EQ(source.random(), same.random());
    EXPECT_EQ(source.randint(0, 1000), same.randint(0, 1000));
}

TEST_F(PlayAndRecordTest, BeginWriteStartsWithTheHeaderAndSeedsTheGeneratorWithIt) {
    const std::string path = Path("new.rec");
    double first_draw = 0;
    {
        // The value 5 given at construction must not show in the result: begin_write seeds the
        // generator again with the number it stores in the header, as the last check of this test
        // confirms.
        Play_and_Record source(5);
        source.begin_write(path, MenuCommand::INTERMEDIATE);
        first_draw = source.random();
    }
    const std::vector<Packet> packets = Packets_Of(path);
    ASSERT_EQ(packets.size(), 4u) << "with the end record";
    EXPECT_EQ(packets[0], (Packet{"GAME", U32(20210307)}));
    EXPECT_EQ(packets[1].name, "SEED");
    const auto seed = Decode_Payload(std::array<Field, 2>{UINT32_FIELD, UINT32_FIELD}, packets[1].payload);
    ASSERT_TRUE(seed);
    const std::int64_t seed_value = std::get<std::int64_t>((*seed)[0]);
    EXPECT_GE(seed_value, 1);
    // The upper bound is 2^31, one above the largest int32, which is why the seed is decoded as an
    // unsigned field.
    EXPECT_LE(seed_value, 2147483648);
    EXPECT_EQ(std::get<std::int64_t>((*seed)[1]), 212);
    EXPECT_EQ(packets[2], (Packet{"RANDOM", Doubles({first_draw})}));
    EXPECT_EQ(first_draw, Game_Random(static_cast<std::uint64_t>(seed_value)).random());
}

TEST_F(PlayAndRecordTest, ShuffleOfThreeWithDrawsZeroAndOne) {
    const std::string path = Path("shuffle.rec"), copy = Path("copy.rec");
    // Traced from A, B, C: the draw from 0 to 1 gives 0 and swaps entries 1 and 0, giving B, A, C.
    // The draw from 0 to 2 gives 1 and swaps entries 2 and 1, giving B, C, A. Each recorded upper
    // bound is therefore the index of the entry being placed, and changing the direction of the
    // loop would break old recordings.
    const Bytes draws =
        Concat({Packet_Bytes("SHUFFLE", U32(3)), Packet_Bytes("RANDINT", Randint_Payload(0, 1, 0)),
                Packet_Bytes("RANDINT", Randint_Payload(0, 2, 1))});
    Write_Compressed(path, Concat({Header_Bytes(), draws}));
    std::vector<std::string> list{"A", "B", "C"};
    {
        Play_and_Record source;
        source.begin_read(path);
        source.begin_write(copy, MenuCommand::BEGINNER);
        source.shuffle(list);
        // All three packets are used up, so one more draw meets the end. The packet count below
        // shows that the failed draw left nothing in the copy.
        EXPECT_THROW(source.random(), PlaybackEOF);
    }
    EXPECT_EQ(list, (std::vector<std::string>{"B", "C", "A"}));
    const std::vector<Packet> packets = Packets_Of(copy);
    // GAME, SEED, SHUFFLE, two RANDINT and END.
    ASSERT_EQ(packets.size(), 6u) << "with the end record";
    EXPECT_EQ(Concat({Packet_Bytes(packets[2].name, packets[2].payload),
                      Packet_Bytes(packets[3].name, packets[3].payload),
                      Packet_Bytes(packets[4].name, packets[4].payload)}),
              draws);
}

TEST_F(PlayAndRecordTest, ShortListsWriteTheirLengthAndNoDraws) {
    const std::string path = Path("short.rec");
    {
        Play_and_Record source;
        source.begin_write(path, MenuCommand::BEGINNER);
        // Draws begin with the second entry, so lists of length 0 and 1 need none. The length is
        // still written, which lets playback notice a list that has grown or shrunk.
        std::vector<int> empty, one{1};
        source.shuffle(empty);
        source.shuffle(one);
    }
    const std::vector<Packet> packets = Packets_Of(path);
    ASSERT_EQ(packets.size(), 5u) << "with the end record";
    EXPECT_EQ(packets[2], (Packet{"SHUFFLE", U32(0)}));
    EXPECT_EQ(packets[3], (Packet{"SHUFFLE", U32(1)}));
}

TEST_F(PlayAndRecordTest, ActionsWriteOneBytePerCoordinate) {
    const std::string path = Path("actions.rec");
    {
        Play_and_Record source;
        source.begin_write(path, MenuCommand::BEGINNER);
        source.Action("Add_Pipe", {{25, 25}, {30, 22}});
        source.Action("Unselect", {});
        source.Action("Upgrade", {{0, 49}});
    }
    // The raw stream is examined here, not parsed packets, to pin down the framing itself: one
    // byte for the name length, one for the payload length, then the name and the payload.
    const Bytes all = Decompress_File(path);
    const Bytes expected =
        Concat({Packet_Bytes("ACTION_Add_Pipe", {25, 25, 30, 22}), Packet_Bytes("ACTION_Unselect", {}),
                Packet_Bytes("ACTION_Upgrade", {0, 49}), Packet_Bytes("END", Bytes(13))});
    ASSERT_GE(all.size(), 24u);
    // The header takes 24 bytes: GAME is 2 + 4 + 4 = 10 and SEED is 2 + 4 + 8 = 14. The end record
    // is 13 zero bytes because no frame was stamped: outcome 0, frame count 0, day 0.0.
    EXPECT_EQ(Bytes(all.begin() + 24, all.end()), expected);
    // ACTION_Add_Pipe has 15 characters, and its two positions take 4 bytes.
    EXPECT_EQ(expected[0], 15);
    EXPECT_EQ(expected[1], 4);
}

TEST_F(PlayAndRecordTest, ActionsThatCannotBeStoredAreRefused) {
    Play_and_Record source;
    source.begin_write(Path("refused.rec"), MenuCommand::BEGINNER);
    // A coordinate is stored in one byte, so 256 and -1 have no encoding and are refused rather
    // than wrapped to 0 and 255.
    EXPECT_THROW(source.Action("Select", {{256, 0}}), std::invalid_argument);
    EXPECT_THROW(source.Action("Select", {{-1, 0}}), std::invalid_argument);
    // Lengths are single bytes too. 128 positions need 256 bytes, one too many, while 127 need 254
    // and fit. The name limit includes the prefix ACTION_: 7 + 249 = 256.
    EXPECT_THROW(source.Action("Many", std::vector<GridPosition>(128)), std::invalid_argument);
    EXPECT_THROW(source.Action(std::string(249, 'x'), {}), std::invalid_argument) << "name over 255 bytes";
    EXPECT_NO_THROW(source.Action("Most", std::vector<GridPosition>(127)));
    // The two lists are written pairwise, so one entry against none is refused.
    EXPECT_THROW(source.Steam({1.0}, 0, 0, 0, {}), std::invalid_argument);
}

TEST_F(PlayAndRecordTest, DoUserActionsReplaysAConsecutiveRunOfActionsInOneFrame) {
    const std::string path = Path("run.rec");
    const Fixture_State empty_state;
    Write_Compressed(
        path,
        Concat({Header_Bytes(), Packet_Bytes("TS", Ts_Payload(0, 0, 0, 0, 0, 0)),
                Packet_Bytes("ACTION_Build_Node", {10, 11}), Packet_Bytes("ACTION_SPECIAL_SCREENSHOT", {}),
                Packet_Bytes("ACTION_Destroy", {10, 11}), Packet_Bytes("ACTION_Unselect", {}),
                Packet_Bytes("TS", Ts_Payload(0, 0, 0, 0, 0, 0))}));
    Play_and_Record source;
    source.begin_read(path);
    Action_Log log;
    // A call made ahead of the time stamp performs nothing and must leave that packet unread, or
    // the timestamp call that follows would find the wrong name.
    source.do_user_actions(log, log);
    EXPECT_TRUE(log.entries.empty()) << "the next packet is a time stamp";
    source.timestamp(empty_state);
    // The run ends at the first packet that is not an action. The four actions are performed in
    // recorded order, and the prefix ACTION_SPECIAL_ decides which of them go through
    // Special_Action.
    source.do_user_actions(log, log);
    const std::vector<Action_Log::Entry> expected{{"Build_Node", {10, 11}, false},
                                                  {"SCREENSHOT", {}, true},
                                                  {"Destroy", {10, 11}, false},
                                                  {"Unselect", {}, false}};
    EXPECT_EQ(log.entries, expected);
    source.do_user_actions(log, log);
    EXPECT_EQ(log.entries.size(), expected.size()) << "nothing more before the next time stamp";
    source.timestamp(empty_state);
    // The end of the file right after a time stamp is reported as the end of playback, not as an
    // empty list of actions, so a game loop can tell a finished recording from a frame without
    // actions.
    EXPECT_THROW(source.do_user_actions(log, log), PlaybackEOF);
}

TEST_F(PlayAndRecordTest, SpecialActionIsRecordedThenPerformed) {
    const std::string path = Path("special.rec");
    Action_Log log;
    {
        Play_and_Record source;
        source.begin_write(path, MenuCommand::BEGINNER);
        source.Special_Action("SCREENSHOT", log);
    }
    // The single entry shows that the action is performed once, by Special_Action itself; the
    // caller must not perform it again.
    EXPECT_EQ(log.entries, (std::vector<Action_Log::Entry>{{"SCREENSHOT", {}, true}}));
    const std::vector<Packet> packets = Packets_Of(path);
    ASSERT_EQ(packets.size(), 4u) << "with the end record";
    EXPECT_EQ(packets[2], (Packet{"ACTION_SPECIAL_SCREENSHOT", {}}));
}

TEST_F(PlayAndRecordTest, ARecordingEndsCleanlyAfterACompletePacket) {
    const std::string path = Path("clean.rec");
    Write_Compressed(path, Concat({Header_Bytes(), Packet_Bytes("RANDOM", Doubles({0.5}))}));
    Play_and_Record source;
    source.begin_read(path);
    EXPECT_EQ(source.random(), 0.5);
    // Ending on a packet boundary raises PlaybackEOF, both when peeking and when reading. Ending
    // within a packet is damage and gives an unexpected EOF message, as the cases further down
    // show.
    EXPECT_THROW(source.peek_any(), PlaybackEOF);
    EXPECT_THROW(source.read_any(), PlaybackEOF);
}

TEST_F(PlayAndRecordTest, PeekLeavesThePacketForTheNextRead) {
    const std::string path = Path("peek.rec");
    Write_Compressed(path, Concat({Header_Bytes(), Packet_Bytes("X", {1}), Packet_Bytes("Y", {})}));
    Play_and_Record source;
    source.begin_read(path);
    // Peeking twice returns the same packet, and the read after it returns that packet again
    // before moving on to Y. do_user_actions depends on this to look at a packet it may not want.
    EXPECT_EQ(source.peek_any(), (Packet{"X", {1}}));
    EXPECT_EQ(source.peek_any(), (Packet{"X", {1}}));
    EXPECT_EQ(source.read_any(), (Packet{"X", {1}}));
    EXPECT_EQ(source.read_specific("Y", {}), Packet_Values{});
}

// One way to damage a recording. The act runs after begin_read, so cases whose header is already
// wrong use an empty act and must fail before reaching it. The message is compared in full, offset
// included.
struct Damage_Case {
    const char* what;
    Bytes content;  // decompressed
    std::function<void(Play_and_Record&)> act;
    std::string message;
};

TEST_F(PlayAndRecordTest, DamagedRecordingsFailWithTheirExactMessage) {
    const auto nothing = [](Play_and_Record&) {};
    // Offsets count decompressed bytes, and "before" names the position just after what was read.
    // The header ends at 0x18 (24). A RANDINT packet adds 2 + 7 + 12 = 21 bytes, so a fault in its
    // contents is reported before 0x2d (45). Changing a name or payload in a case moves its
    // offset.
    Fixture_State one_node;
    // The matching node for the health case: the game has 100 where the recording says 99. The
    // lambda refers to this object, so it must live as long as the cases.
    one_node.nodes = {{{25, 25}, false, 100, 12.5}};
    const Damage_Case cases[] = {
        {"cut after the first byte of a header", Concat({Header_Bytes(), Bytes{6}}),
         [](Play_and_Record& s) { s.random(); }, "When reading packet header before 0x19 - unexpected EOF"},
        {"RANDINT with an 11-byte payload", Concat({Header_Bytes(), Packet_Bytes("RANDINT", Bytes(11))}),
         [](Play_and_Record& s) { s.randint(0, 5); },
         "When reading packet at 0x2c, name 'RANDINT' matched, but payload was not decoded"},
        {"node health differs by one",
         Concat({Header_Bytes(), Packet_Bytes("TS", Ts_Payload(0, 0, 0, 0, 1, 0)),
                 Packet_Bytes("N", N_Payload(25, 25, 2, 99, 12.5))}),
         [&](Play_and_Record& s) { s.timestamp(one_node); },
         "When reading packet before 0x52, name 'N' matched, but data did not:\n"
         "expected data (25, 25, 2, 100, 12.5)\n"
         "actually read (25, 25, 2, 99, 12.5)\n"},
        {"wrong header number", Header_Bytes(20210308), nothing,
         "When reading packet before 0xa, header number 20210308 is not 20210307: "
         "this is not a recording that this version can play"},
        {"first packet not GAME", Packet_Bytes("SEED", Bytes(8)), nothing,
         "When reading packet before 0xe, name did not match:\nexpected name 'GAME'\nactually read 'SEED'\n"},
        {"challenge that names no command", Header_Bytes(READ_HEADER_NUMBER, 1, 999), nothing,
         "When reading packet before 0x18, challenge 999 names no command"},
        {"challenge that is a command but no level", Header_Bytes(READ_HEADER_NUMBER, 1, 204), nothing,
         "When reading packet before 0x18, challenge 204 (QUIT) is not a level"},
        {"challenge that is the next command after the levels", Header_Bytes(READ_HEADER_NUMBER, 1, 221),
         nothing, "When reading packet before 0x18, challenge 221 (FAST_FORWARD) is not a level"},
        {"wrong name", Concat({Header_Bytes(), Packet_Bytes("RANDOM", Doubles({0.5}))}),
         [](Play_and_Record& s) { s.randint(0, 5); },
         "When reading packet before 0x28, name did not match:\nexpected name 'RANDINT'\nactually read "
         "'RANDOM'\n"},
        {"payload cut short", Concat({Header_Bytes(), Bytes{6, 8, 'R', 'A', 'N', 'D', 'O', 'M', 1, 2, 3}}),
         [](Play_and_Record& s) { s.random(); }, "When reading packet payload before 0x23 - unexpected EOF"},
        {"cut inside the name", Concat({Header_Bytes(), Bytes{7, 12, 'R', 'A', 'N', 'D'}}),
         [](Play_and_Record& s) { s.randint(0, 5); },
         "When reading packet payload before 0x1e - unexpected EOF"},
        {"name cut short with an empty payload", Concat({Header_Bytes(), Bytes{7, 0, 'A', 'C', 'T'}}),
         [](Play_and_Record& s) { s.Action("Unselect", {}); },
         "When reading packet before 0x1d, name did not match:\nexpected name 'ACTION_Unselect'\nactually "
         "read 'ACT'\n"},
        {"name not UTF-8", Concat({Header_Bytes(), Packet_Bytes("\xff\xfe", {})}),
         [](Play_and_Record& s) { s.random(); },
         "When reading packet name before 0x1c - the name is not valid UTF-8"},
        {"RANDINT bounds differ", Concat({Header_Bytes(), Packet_Bytes("RANDINT", Randint_Payload(0, 6, 3))}),
         [](Play_and_Record& s) { s.randint(0, 5); },
         "When reading packet before 0x2d, name 'RANDINT' matched, but its bounds did not:\n"
         "expected bounds (0, 5)\nactually read (0, 6, 3)\n"},
        {"RANDINT value out of bounds",
         Concat({Header_Bytes(), Packet_Bytes("RANDINT", Randint_Payload(0, 5, 6))}),
         [](Play_and_Record& s) { s.randint(0, 5); },
         "When reading packet before 0x2d, name 'RANDINT' matched, but its value 6 lies outside 0 to 5"},
        {"HYP result outside the tolerance",
         Concat({Header_Bytes(), Packet_Bytes("HYP", Doubles({3, 4, 5 + 2e-12}))}),
         [](Play_and_Record& s) { s.hypot(3, 4); },
         "When reading packet before 0x35, name 'HYP' matched, but data differed by 1e-12 or more:\n"
         "expected data (3, 4, 5)\nactually read (3, 4, 5.0000000000020002)\n"},
        {"HYP argument outside the tolerance",
         Concat({Header_Bytes(), Packet_Bytes("HYP", Doubles({3, 4.5, 5}))}),
         [](Play_and_Record& s) { s.hypot(3, 4); },
         "When reading packet before 0x35, name 'HYP' matched, but data differed by 1e-12 or more:\n"
         "expected data (3, 4, 5)\nactually read (3, 4.5, 5)\n"},
        {"RANDOM of 1", Concat({Header_Bytes(), Packet_Bytes("RANDOM", Doubles({1.0}))}),
         [](Play_and_Record& s) { s.random(); },
         "When reading packet before 0x28, name 'RANDOM' matched, but its value 1 lies outside [0, 1)"},
        {"SHUFFLE of another length", Concat({Header_Bytes(), Packet_Bytes("SHUFFLE", U32(4))}),
         [](Play_and_Record& s) {
             // Playback compares the length of the caller's list, 3, with the recorded 4 before it
             // uses any draw.
             std::vector<int> list{1, 2, 3};
             s.shuffle(list);
         },
         "When reading packet before 0x25, name 'SHUFFLE' matched, but data did not:\n"
         "expected data (3)\nactually read (4)\n"},
        {"action on another square", Concat({Header_Bytes(), Packet_Bytes("ACTION_Select", {1, 2})}),
         [](Play_and_Record& s) {
             // While a recording plays, Action checks the next packet instead of writing one: the
             // caller's square (1, 3) must equal the recorded (1, 2).
             s.Action("Select", {{1, 3}});
         },
         "When reading packet before 0x29, name 'ACTION_Select' matched, but data did not:\n"
         "expected data (1, 3)\nactually read (1, 2)\n"},
        {"steam trace differs",
         Concat({Header_Bytes(), Packet_Bytes("ST", Concat({U32(0), Doubles({1, 2, 3})}))}),
         [](Play_and_Record& s) { s.Steam({}, 1, 2, 3.5, {}); },
         "When reading packet before 0x38, name 'ST' matched, but data did not:\n"
         "expected data (0, 1, 2, 3.5)\nactually read (0, 1, 2, 3)\n"},
    };
    for (const Damage_Case& c : cases) {
        const std::string path = Path("damaged.rec");
        Write_Compressed(path, c.content);
        // A new source for each case, so that no stream or offset is carried over from the failure
        // before it.
        Play_and_Record source;
        try {
            source.begin_read(path);
            c.act(source);
            // Reached only when neither call threw, which is a failure too: the damage went
            // unnoticed.
            ADD_FAILURE() << c.what << ": no error";
        } catch (const PlaybackError& e) {
            EXPECT_EQ(e.what(), c.message) << c.what;
        }
    }
}

TEST_F(PlayAndRecordTest, FilesThatAreNotRecordingsFailClearly) {
    Write_File(Path("text.rec"), Bytes{'n', 'o', 't', ' ', 'b', 'z', 'i', 'p'});
    Write_File(Path("empty.rec"), {});
    Write_Compressed(Path("good.rec"), Concat({Header_Bytes(), Bytes(200, 0)}));
    const Bytes good = Read_File(Path("good.rec"));
    // Half of the compressed file does not hold a whole bzip2 block. A block is decompressed as a
    // unit, so no byte comes out and the error is reported at offset 0x0.
    Write_File(Path("half.rec"),
               Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2)));
    // Dropping 5 bytes cuts only the trailer that closes the bzip2 stream. The data block is
    // whole, so all 24 + 200 = 224 bytes (0xe0) can be read before the fault shows.
    Write_File(Path("end-cut.rec"), Bytes(good.begin(), good.end() - 5));
    struct Case {
        const char* what;
        std::string file;
        std::string message;
    };
    // The 200 zero bytes after the header read as 100 empty packets, so reading runs to 0xe0.
    const Case cases[] = {
        {"not bzip2", Path("text.rec"),
         "When reading the recording at 0x0 - not a bzip2 file (it does not start with the bzip2 signature "
         "\"BZh\")"},
        {"compressed data cut in half", Path("half.rec"),
         "When reading the recording at 0x0 - the compressed data ends before the end of the bzip2 stream"},
        {"end marker cut", Path("end-cut.rec"),
         "When reading the recording at 0xe0 - the compressed data ends before the end of the bzip2 stream"},
        {"missing", Path("missing.rec"),
         "Cannot open recording file '" + Path("missing.rec") + "': No such file or directory"},
    };
    for (const Case& c : cases) {
        Play_and_Record source;
        try {
            source.begin_read(c.file);
            // More reads than the 100 empty packets in the file, so the loop is sure to run into
            // the fault at the end of the stream.
            for (int i = 0; i < 1000; ++i) source.read_any();
            ADD_FAILURE() << c.what << ": no error";
        } catch (const PlaybackError& e) {
            EXPECT_EQ(e.what(), c.message) << c.what;
        }
    }
    Play_and_Record source;
    // A file of 0 bytes has no bzip2 signature either, yet it counts as an ended recording and not
    // as a foreign file.
    EXPECT_THROW(source.begin_read(Path("empty.rec")), PlaybackEOF) << "an empty recording has already ended";
}

TEST_F(PlayAndRecordTest, TheRecordingIsCompleteWhenAnErrorUnwindsTheGame) {
    const std::string path = Path("unwound.rec");
    try {
        Play_and_Record source;
        source.begin_write(path, MenuCommand::BEGINNER);
        source.randint(1, 6);
        // The source is destroyed while the exception unwinds, and its destructor still has to
        // write the end record and close the file. The draw made just before the throw must be in
        // the file as well.
        throw std::runtime_error("the game failed");
    } catch (const std::runtime_error&) {
    }
    const std::vector<Packet> packets = Packets_Of(path);
    EXPECT_EQ(Names_Of(packets), (std::vector<std::string>{"GAME", "SEED", "RANDINT", "END"}));
}

TEST_F(PlayAndRecordTest, TheRecordingIsCompleteWhenTheProgramExits) {
    const std::string path = Path("exited.rec");
    // The statement runs in a child process, and the file it leaves behind is read by the parent.
    // std::exit does not destroy local objects, so the destructor of source does not run: the
    // packets must still reach the file in full, but there is no END packet after them.
    EXPECT_EXIT(
        {
            Play_and_Record source;
            source.begin_write(path, MenuCommand::BEGINNER);
            source.random();
            std::exit(1);
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(Names_Of(Packets_Of(path)), (std::vector<std::string>{"GAME", "SEED", "RANDOM"}));
}

TEST_F(PlayAndRecordTest, SavingEndsTheRecordingAndTheGameGoesOnUnrecorded) {
    const std::string path = Path("saved.rec");
    Play_and_Record source;
    source.begin_write(path, MenuCommand::BEGINNER);
    source.random();
    // Saving finishes the file with its end record and gives up the generator. Draws are possible
    // again only after Post_Load, which provides a generator but does not reopen the recording.
    source.Pre_Save();
    EXPECT_FALSE(source.Is_Recording());
    EXPECT_FALSE(source.Has_Generator());
    source.Post_Load();
    EXPECT_TRUE(source.Has_Generator());
    source.random();
    source.Action("Unselect", {});
    // The file is read while the source is still alive, so Pre_Save itself must have closed it.
    // The draw and the action made afterwards leave no trace.
    EXPECT_EQ(Names_Of(Packets_Of(path)), (std::vector<std::string>{"GAME", "SEED", "RANDOM", "END"}));
}

TEST_F(PlayAndRecordTest, SavingEndsAPlaybackToo) {
    const std::string path = Path("played.rec");
    Write_Compressed(path, Concat({Header_Bytes(), Packet_Bytes("RANDOM", Doubles({0.5}))}));
    Play_and_Record source;
    source.begin_read(path);
    source.Pre_Save();
    EXPECT_FALSE(source.Is_Playing());
    source.Post_Load();
    Action_Log log;
    // With playback ended this returns quietly. If the stream were still open, the waiting RANDOM
    // packet would be found next.
    source.do_user_actions(log, log);
    const double x = source.random();
    // The value now comes from the new generator, whose seed is not known here, so only its range
    // can be checked.
    EXPECT_TRUE(x >= 0.0 && x < 1.0);
}

// One byte for the outcome, four for the number of frames and eight for the day: 13 bytes. The
// outcome is a plain byte so that tests can also store a number that stands for no outcome, such
// as 3.
Bytes End_Payload(std::uint8_t outcome, std::uint32_t frames, double time) {
    Bytes out{outcome};
    Append_U32(out, frames);
    Append_Double(out, time);
    return out;
}

// Two frames at days 0.5 and 1.0, then however the recording is finished.
TEST_F(PlayAndRecordTest, EveryFinishedRecordingEndsWithItsEndRecord) {
    struct Case {
        const char* how;
        std::function<void(Play_and_Record&)> finish;
        std::uint8_t outcome;
    };
    // Closing, saving and dropping the source all record outcome 0, a game still running; only
    // Game_Ended stores 1 or 2. The dropped case has no function to call and relies on the
    // destructor.
    const Case cases[] = {
        {"closed", [](Play_and_Record& s) { s.Close_Streams(); }, 0},
        {"saved", [](Play_and_Record& s) { s.Pre_Save(); }, 0},
        {"won", [](Play_and_Record& s) { s.Game_Ended(Recorded_Outcome::WON); }, 1},
        {"lost", [](Play_and_Record& s) { s.Game_Ended(Recorded_Outcome::LOST); }, 2},
        {"dropped", nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        const std::string path = Path(std::string("end-") + c.how + ".rec");
        {
            Play_and_Record source;
            source.begin_write(path, MenuCommand::BEGINNER);
            Fixture_State g;
            g.time = 0.5;
            source.timestamp(g);
            g.time = 1.0;
            source.timestamp(g);
            EXPECT_EQ(source.Frames_Stamped(), 2u);
            // An empty std::function throws when called, so the dropped case must skip this block
            // and let the end of the scope finish the recording.
            if (c.finish) {
                c.finish(source);
                // Written once, as the last packet: nothing follows it, however the game goes on.
                source.Action("Unselect", {});
                source.Close_Streams();
            }
        }
        const std::vector<Packet> packets = Packets_Of(path);
        // GAME, SEED, two time stamps and END. The default state has empty lists, so no W, N or P
        // packets follow the stamps, and a second end record or a late action would raise the
        // count.
        ASSERT_EQ(packets.size(), 5u);
        EXPECT_EQ(packets.back(), (Packet{"END", End_Payload(c.outcome, 2, 1.0)}));
        const std::optional<Recording_End> end = Decode_Recording_End(packets.back().payload);
        ASSERT_TRUE(end);
        // The day is that of the last stamp, 1.0, and the frame count is the number of stamps, 2.
        EXPECT_EQ(*end, (Recording_End{static_cast<Recorded_Outcome>(c.outcome), 2, 1.0}));
    }
    // Decoding checks the meaning as well as the size: 13 bytes with outcome 3 give no value, and
    // neither do 12 bytes.
    EXPECT_FALSE(Decode_Recording_End(End_Payload(3, 2, 1.0))) << "no such outcome";
    EXPECT_FALSE(Decode_Recording_End(Bytes(12))) << "a payload one byte short";
}

// A playback checks the played-back game's end against the end record: the outcome, the
// frame and the day must all agree, and a difference names both ends.
TEST_F(PlayAndRecordTest, APlaybackFailsWhenItsGameEndsDifferently) {
    const Fixture_State g;  // at day 0
    struct Case {
        const char* what;
        Bytes after_frame;  // what the recording holds after its one frame (and its actions)
        std::optional<Recorded_Outcome> ended;  // how the played-back game ends, or none (running)
        const char* failure;                    // none: a clean end
    };
    // The frame count in these records is 1, for the single stamp made below. Days print with four
    // decimals unless that would hide the difference: 0 and 1e-9 would both show as 0.0000, so
    // that case expects them in full. When the recorded game went on, the end record is looked for
    // beyond the next time stamp, so the message can still name the recorded end at frame 2.
    const Case cases[] = {
        {"running, as recorded", Packet_Bytes("END", End_Payload(0, 1, 0.0)), std::nullopt, nullptr},
        {"won, as recorded", Packet_Bytes("END", End_Payload(1, 1, 0.0)), Recorded_Outcome::WON, nullptr},
        {"lost, as recorded", Packet_Bytes("END", End_Payload(2, 1, 0.0)), Recorded_Outcome::LOST, nullptr},
        {"an old recording without an end", {}, Recorded_Outcome::LOST, nullptr},
        {"recorded lost, played back running", Packet_Bytes("END", End_Payload(2, 1, 0.0)), std::nullopt,
         "recorded game: lost on day 0.0000 (frame 1)\nplayed-back game: still running on day 0.0000 (frame "
         "1)"},
        {"recorded running, played back won", Packet_Bytes("END", End_Payload(0, 1, 0.0)),
         Recorded_Outcome::WON,
         "recorded game: still running on day 0.0000 (frame 1)\nplayed-back game: won on day 0.0000 (frame "
         "1)"},
        {"recorded won, played back lost", Packet_Bytes("END", End_Payload(1, 1, 0.0)),
         Recorded_Outcome::LOST, "recorded game: won on day"},
        {"a later frame", Packet_Bytes("END", End_Payload(0, 2, 0.0)), std::nullopt,
         "recorded game: still running on day 0.0000 (frame 2)"},
        {"a day apart by a hair", Packet_Bytes("END", End_Payload(0, 1, 1e-9)), std::nullopt,
         "recorded game: still running on day 1.0000000000000001e-09 (frame 1)\n"
         "played-back game: still running on day 0 (frame 1)"},
        {"the recorded game went on",
         Concat(
             {Packet_Bytes("TS", Ts_Payload(0, 0, 0, 0, 0, 0)), Packet_Bytes("END", End_Payload(0, 2, 0.0))}),
         Recorded_Outcome::LOST,
         "recorded game: still running on day 0.0000 (frame 2)\nplayed-back game: lost on day 0.0000 (frame "
         "1)"},
        {"the recorded game went on, no end record", Packet_Bytes("TS", Ts_Payload(0, 0, 0, 0, 0, 0)),
         Recorded_Outcome::WON, "recorded game: went on after frame 1 (the recording has no end record)"},
        {"a damaged end record", Packet_Bytes("END", Bytes(3)), Recorded_Outcome::WON,
         "name 'END' matched, but payload was not decoded"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = Path("ends.rec");
        // A running game's frame may end with actions; an ended game's ends with its end.
        const Bytes actions = c.ended ? Bytes{} : Packet_Bytes("ACTION_Unselect", {});
        Write_Compressed(path, Concat({Header_Bytes(), Packet_Bytes("TS", Ts_Payload(0, 0, 0, 0, 0, 0)),
                                       actions, c.after_frame}));
        Play_and_Record source;
        source.begin_read(path);
        source.timestamp(g);
        Action_Log log;
        // The two ways a played-back game reaches the end of its recording: it ends by itself and
        // reports its outcome, or it is still running when do_user_actions meets the end record.
        const auto finish = [&] {
            if (c.ended) {
                source.Game_Ended(*c.ended);
            } else {
                source.do_user_actions(log, log);
            }
        };
        if (!c.failure) {
            if (c.ended) {
                // A matching outcome returns normally, so the game can finish in its usual way.
                // The old recording without an end record passes as well, because there is nothing
                // to compare with.
                EXPECT_NO_THROW(finish());
                EXPECT_THROW(source.peek_any(), PlaybackEOF) << "the end record is consumed";
            } else {
                // For a running game a matching end record is the normal end of playback, so it
                // raises PlaybackEOF just as a file without an end record does.
                EXPECT_THROW(finish(), PlaybackEOF);
                EXPECT_EQ(log.entries.size(), 1u) << "the frame's actions come first";
            }
            continue;
        }
        try {
            finish();
            ADD_FAILURE() << "no failure";
        } catch (const PlaybackError& e) {
            const std::string text = e.what();
            // Only part of the message is compared, so the cases can leave out the text around the
            // two ends.
            EXPECT_NE(text.find(c.failure), std::string::npos) << text;
        }
    }
}

}  // namespace
}  // namespace tolvane
