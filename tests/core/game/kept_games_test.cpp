// The kept games: their folder, recordings that go on through saves or start from a state
// (played back bit for bit), the list with its index, damaged and foreign files, the limits,
// and folders and disks that refuse the writes.
#include "game/kept_games.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/app_test_support.h"
#include "core/game/recording_tools.h"
#include "core/game/scratch_home.h"
#include "game/driver.h"
#include "game/film.h"
#include "game/save_game.h"
#include "game/scripted_player.h"
#include "game/seek.h"
#include "game/snapshot.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;
using testing_support::Read_Packets;
using testing_support::Scratch_Home;

// Encodes a game to bytes so that two games can be compared with a single equality. It clears
// sysinfo in the game passed in, so that its contents take no part in the comparison. That changes
// the game, so both sides of a comparison have to go through here.
std::vector<std::uint8_t> State_Of(Game_Data& g) {
    g.sysinfo.clear();
    return Encode_Snapshot(g);
}

// A kept game recorded by the driver and the scripted builder for `days`, then finished
// as the play screen finishes it. With `save_on_day` the game is saved into slot 0 that day.
struct Kept_Run {
    std::string file;
    long frames = 0;
    std::vector<std::uint8_t> state;
    std::vector<Historical_Record> history;
};

Kept_Run Record_Kept(const std::string& file, MenuCommand level, double days, std::uint32_t seed,
                     std::optional<double> save_on_day = std::nullopt,
                     std::vector<std::uint8_t> start_state = {}) {
    Driver_Options options;
    options.level = level;
    options.mode = PlayMode::RECORD;
    options.record_file = file;
    options.seed = seed;
    options.kept = true;
    // A state that is not empty makes the recording begin from that game instead of a new one.
    // From here on the parameter has been moved from, which is why the origin below is chosen by
    // looking at options.start_state.
    options.start_state = std::move(start_state);
    options.origin = options.start_state.empty() ? "" : "Restored game";
    Driver driver(options);
    Builder_Script builder;
    // std::ref hands over a reference instead of a copy, so builder must stay alive for as long as
    // the driver runs frames.
    driver.Set_Script(std::ref(builder));
    // The time is checked before each frame, so the run stops after the first frame that reaches
    // `days`. With `days` at 0.0 no frame is run at all, which the test of a game left at once
    // relies on.
    while (driver.Running() && driver.Game().game_time.time() < days) {
        driver.Frame();
        if (save_on_day && driver.Game().game_time.time() >= *save_on_day) {
            // Cleared before the save because the condition above would hold again on each later
            // frame; this way the game is saved once.
            save_on_day.reset();
            EXPECT_EQ(Save_Game(driver.Game(), driver.Demo(), MenuCommand::SAVE0, "label"), std::nullopt);
            EXPECT_TRUE(Is_Kept(driver.Demo())) << "the save ended the kept recording";
        }
    }
    Kept_Run run;
    run.file = file;
    // The frame count, state and history are read before the recording is finished, so they
    // describe the game as its last frame left it. A playback has to arrive at these same values.
    run.frames = driver.Frames_Run();
    run.state = State_Of(driver.Game());
    run.history = driver.Game().historian;
    Finish_Kept_Game(*driver.Recorder(), driver.Game());
    return run;
}

// Plays a recording back straight to its end; the final state and the frames played.
struct Played {
    std::vector<std::uint8_t> state;
    long frames = 0;
    std::vector<Historical_Record> history;
};

// A playback stops in one of two ways. Either the game itself ends and driver.Running() turns
// false, or the packets run out and a frame throws PlaybackEOF, as with a game that was stopped
// while still running.
Played Play_To_End(const std::string& file) {
    Driver_Options options;
    options.mode = PlayMode::PLAYBACK;
    options.playback_file = file;
    Driver driver(options);
    Played played;
    try {
        while (driver.Running()) {
            driver.Frame();
            ++played.frames;
        }
        // When the game ended by itself, nothing may be left to read. EXPECT_THROW catches the
        // exception itself, so the handler below is not entered and no extra frame is counted.
        EXPECT_THROW(driver.Recorder()->peek_any(), PlaybackEOF) << "packets left after the game ended";
    } catch (const PlaybackEOF&) {
        // The frame that met the end of the packets threw before the increment in the loop, so it
        // is counted here. The tests hold this total equal to the recorder's Frames_Run(). A
        // recording with no frame in it would give 1, not 0.
        ++played.frames;
    }
    played.state = State_Of(driver.Game());
    played.history = driver.Game().historian;
    return played;
}

TEST(Kept_Games_Folder, FollowsXdgDataHomeThenHome) {
    struct Case {
        std::optional<std::string> xdg, home;
        std::string want;
    };
    // An absolute XDG_DATA_HOME wins over HOME. An empty one counts as unset and falls back to
    // .local/share under HOME. With neither variable the folder is a relative one.
    const std::vector<Case> cases = {
        {"/data/x", "/home/u", "/data/x/tolvane/games"},
        {"", "/home/u", "/home/u/.local/share/tolvane/games"},
        {std::nullopt, "/home/u", "/home/u/.local/share/tolvane/games"},
        // A relative value is not a base directory.
        {"relative/dir", "/home/u", "/home/u/.local/share/tolvane/games"},
        {std::nullopt, std::nullopt, "tolvane-games"},
    };
    for (const Case& c : cases) {
        testing::EnvGuard xdg("XDG_DATA_HOME", c.xdg);
        testing::EnvGuard home("HOME", c.home);
        // APPDATA is given no value in each case, so that the result depends on the other two
        // variables alone.
        testing::EnvGuard appdata("APPDATA", std::nullopt);
        EXPECT_EQ(Kept_Games_Folder(), c.want) << c.xdg.value_or("(unset)");
    }
}

TEST(Kept_Recording, NewGameIsListedAndPlaysBackWithItsMapSeed) {
    testing::TempDir dir;
    // Two nested levels, neither made beforehand, so that beginning a game has to create the
    // parents as well.
    const std::string folder = (dir.path() / "a" / "games").string();
    Kept_Recording kept = Begin_Kept_Game(MenuCommand::BEGINNER, 4242u, folder);
    ASSERT_FALSE(kept.error) << *kept.error;
    ASSERT_TRUE(kept.demo);
    EXPECT_EQ(fs::path(kept.file).parent_path(), fs::path(folder));
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    // The mask drops the file type bits from st_mode and leaves the permissions: full access for
    // the owner and none for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    std::unique_ptr<Game_Data> g = New_Game(kept.demo, MenuCommand::BEGINNER, true);
    EXPECT_EQ(g->map_seed, 4242u);
    Frame_State frame;
    // 700 passes through the per-frame steps, made by hand without a Driver. Advance_Clock is
    // handed the recording, and the steps after it share the same Frame_State, so they follow it
    // within a pass.
    for (int i = 0; i < 35 * 20; ++i) {
        g->Advance_Clock(frame, false, *kept.demo);
        g->Check_Pressure(frame, false);
        g->Season_Frame(false);
        g->Run_Timers(frame, false);
        g->Sample_History(frame, false);
    }
    Finish_Kept_Game(*kept.demo, *g);
    // Finishing also ends the kept status, so a finished recording is no longer taken for one in
    // progress.
    EXPECT_FALSE(Is_Kept(*kept.demo));

    const std::vector<Kept_Game> list = List_Kept_Games(folder);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].file, kept.file);
    EXPECT_EQ(list[0].level, MenuCommand::BEGINNER);
    // The outcome speaks of the game, not of the file. This recording was closed properly, but its
    // game was neither won nor lost. A recording cut off before its end record is listed with the
    // same value.
    EXPECT_EQ(list[0].outcome, Kept_Outcome::UNFINISHED);
    EXPECT_EQ(list[0].map_seed, 4242u);
    EXPECT_EQ(list[0].origin, "");
    EXPECT_DOUBLE_EQ(list[0].days, g->game_time.time());
    // The start is wall-clock time in seconds, so it is compared with now, give or take ten
    // minutes, which leaves room for a slow machine.
    EXPECT_NEAR(static_cast<double>(list[0].started), static_cast<double>(std::time(nullptr)), 600.0);

    // The same seed at the same level builds the same map.
    Driver_Options again;
    again.level = MenuCommand::BEGINNER;
    again.seed = *list[0].map_seed;
    Driver fresh(again);
    Driver_Options replay;
    replay.mode = PlayMode::PLAYBACK;
    replay.playback_file = kept.file;
    Driver played(replay);
    // Neither driver has run a frame, so the maps are compared just as they were built: one from
    // the seed in the list, the other from the recording.
    EXPECT_EQ(fresh.Game().Well_Positions(), played.Game().Well_Positions());
    // Reduces the nodes to their positions, since the layout is what the seed must reproduce here.
    const auto nodes = [](const Game_Data& d) {
        std::vector<GridPosition> at;
        for (const Recorded_Node& n : d.Node_States()) at.push_back(n.pos);
        return at;
    };
    EXPECT_EQ(nodes(fresh.Game()), nodes(played.Game()));
    EXPECT_EQ(fresh.Game().map_seed, 4242u);
}

TEST(Kept_Recording, SavedGameGoesOnBeingRecordedAndPlaysBackBitForBit) {
    Scratch_Home home;
    const std::string file = (home.dir.path() / "saved.rec").string();
    // The save falls on day 40 of 130, so some 90 days are recorded after it. Had the save ended
    // or disturbed the recording, the playback would stop early or reach another state.
    const Kept_Run run = Record_Kept(file, MenuCommand::EXPERT, 130.0, 11u, 40.0);
    ASSERT_TRUE(fs::exists(home.Slot_File(0)));
    const Played played = Play_To_End(file);
    EXPECT_EQ(played.frames, run.frames);
    EXPECT_EQ(played.state, run.state);
    EXPECT_EQ(played.history, run.history);
    // The playback's length is what the END says, and a film knows it without replaying.
    const std::optional<Recording_End> end = Read_Recording_End(file, true);
    ASSERT_TRUE(end);
    EXPECT_EQ(end->frames, played.frames);
    EXPECT_EQ(end->frames, Recording_Frames(file));
    // The run was stopped by the test at day 130 and not by a win or a loss, so the end record
    // says the game was still running.
    EXPECT_EQ(end->outcome, Recorded_Outcome::RUNNING);
}

TEST(Kept_Recording, PlainRecordingStillEndsAtASave) {
    Scratch_Home home;
    const std::string file = (home.dir.path() / "plain.rec").string();
    Driver_Options options;
    options.level = MenuCommand::BEGINNER;
    options.mode = PlayMode::RECORD;
    options.record_file = file;
    options.seed = 5;
    Driver driver(options);
    driver.Run(35 * 5);
    // options.kept was left unset, unlike in Record_Kept. The same Save_Game call then ends the
    // recording instead of letting it go on.
    ASSERT_EQ(Save_Game(driver.Game(), driver.Demo(), MenuCommand::SAVE1, "x"), std::nullopt);
    EXPECT_FALSE(driver.Recorder()->Is_Recording());
}

TEST(Kept_Recording, GameFromAStatePlaysBackFromThatState) {
    Scratch_Home home;
    // A game played a while, as a save would hold it.
    Driver_Options first;
    first.level = MenuCommand::INTERMEDIATE;
    first.seed = 77;
    Driver original(first);
    Builder_Script builder;
    original.Set_Script(std::ref(builder));
    original.Run_Until_Day(150.0);
    // Encoded directly, without State_Of, so sysinfo stays in it. These exact bytes are later
    // expected back from the recording's header.
    const std::vector<std::uint8_t> saved = Encode_Snapshot(original.Game());
    // The map seed has to survive encoding and decoding, because a game that goes on from a state
    // still belongs to its original map.
    ASSERT_EQ(Decode_Snapshot(saved)->map_seed, 77u);

    const std::string file = (home.dir.path() / "restored.rec").string();
    // The game goes on from day 150 to day 300 with a save at day 220, so this also covers a save
    // inside a recording that began from a state. The seed 3 given here differs from the state's
    // 77, and the header checked below must carry 77.
    const Kept_Run run = Record_Kept(file, MenuCommand::INTERMEDIATE, 300.0, 3u, 220.0, saved);
    const Played played = Play_To_End(file);
    EXPECT_EQ(played.frames, run.frames);
    EXPECT_EQ(played.state, run.state);
    EXPECT_EQ(played.history, run.history);

    Play_and_Record reader;
    reader.begin_read(file);
    EXPECT_EQ(reader.Header().state, saved);
    EXPECT_EQ(reader.Header().origin, "Restored game");
    EXPECT_EQ(reader.Header().map_seed, 77u);
    // The state is split over packets that fit a packet's payload.
    const std::vector<Packet> packets = Read_Packets(file);
    std::size_t state_packets = 0;
    for (const Packet& p : packets) {
        if (p.name != "STATE") continue;
        ++state_packets;
        EXPECT_LE(p.payload.size(), MAX_PACKET_PART);
    }
    // Division rounded up: a state of exactly MAX_PACKET_PART bytes takes one packet, and one byte
    // more takes two. The split may therefore leave no packet empty and none needlessly short.
    EXPECT_EQ(state_packets, (saved.size() + MAX_PACKET_PART - 1) / MAX_PACKET_PART);

    // A play-through copies the state, and its copy plays back the same.
    const std::string copy = (home.dir.path() / "copy.rec").string();
    {
        Driver_Options through;
        through.mode = PlayMode::PLAYTHRU;
        through.playback_file = file;
        through.record_file = copy;
        // This driver goes out of scope at the end of the block, before the copy is opened for
        // playback. Running out of packets is the expected end of a play-through here, so the
        // exception is swallowed.
        Driver driver(through);
        try {
            while (driver.Running()) driver.Frame();
        } catch (const PlaybackEOF&) {
        }
    }
    EXPECT_EQ(Play_To_End(copy).state, run.state);
}

// A game taken over waits for Space; left at once, its recording holds the state and the end
// record and no frame. Its playback ends before its first frame, on the state it began from.
TEST(Kept_Recording, AGameFromAStateLeftBeforeItsFirstFramePlaysBackToThatState) {
    Scratch_Home home;
    Driver_Options first;
    first.seed = 78;
    Driver original(first);
    original.Run_Until_Day(12.0);
    const std::vector<std::uint8_t> saved = Encode_Snapshot(original.Game());

    const std::string file = (home.dir.path() / "left-at-once.rec").string();
    // With `days` at 0.0 Record_Kept runs no frame and goes straight to finishing the recording.
    const Kept_Run run = Record_Kept(file, MenuCommand::BEGINNER, 0.0, 3u, std::nullopt, saved);
    ASSERT_EQ(run.frames, 0);
    ASSERT_EQ(Read_Packets(file).back().name, END_PACKET);

    Driver_Options options;
    options.mode = PlayMode::PLAYBACK;
    options.playback_file = file;
    Driver played(options);
    // Frame() is called directly because Play_To_End would count the throwing frame as one played.
    EXPECT_THROW(played.Frame(), PlaybackEOF);
    // Compared with run.state and not with `saved`: both sides here went through State_Of, while
    // `saved` was encoded with sysinfo still in it.
    EXPECT_EQ(State_Of(played.Game()), run.state);
    EXPECT_EQ(played.Game().historian, run.history);
}

TEST(Kept_Recording, RestoreFinishesTheKeptRecordingOfTheGameLeft) {
    Scratch_Home home;
    const std::string folder = (home.dir.path() / "games").string();
    Driver_Options options;
    options.level = MenuCommand::BEGINNER;
    options.seed = 9;
    Driver saved_game(options);
    saved_game.Run(35 * 3);
    // Save writes the slot from the game alone and takes no recording, so this driver only
    // supplies a slot to restore from.
    ASSERT_EQ(Save(saved_game.Game(), MenuCommand::SAVE2, "x"), std::nullopt);

    Kept_Recording kept = Begin_Kept_Game(MenuCommand::EXPERT, 1u, folder);
    ASSERT_TRUE(kept.demo);
    std::unique_ptr<Game_Data> g = New_Game(kept.demo, MenuCommand::EXPERT, true);
    // Restore_Game gets the game being left and its recording, and has to close that recording
    // with an end record before the player moves on to the loaded game.
    Load_Result restored = Restore_Game(*g, *kept.demo, MenuCommand::SAVE2);
    ASSERT_TRUE(restored.data);
    EXPECT_FALSE(kept.demo->Is_Recording());
    ASSERT_TRUE(Read_Recording_End(kept.file));

    // The restored game's own kept recording starts from its state.
    Kept_Recording next = Begin_Kept_From_State(*restored.data, "Restored game", folder);
    ASSERT_TRUE(next.demo);
    // Beginning from a state also attaches the new recording to the game. Without this the
    // restored game would go on with another recording, or none.
    EXPECT_EQ(restored.data->net->demo, next.demo);
    const std::vector<std::uint8_t> state = Encode_Snapshot(*restored.data);
    Finish_Kept_Game(*next.demo, *restored.data);
    Driver_Options replay;
    replay.mode = PlayMode::PLAYBACK;
    replay.playback_file = next.file;
    Driver played(replay);
    // No frame was recorded or played, so the state must be there as soon as the playback driver
    // is constructed.
    EXPECT_EQ(Encode_Snapshot(played.Game()), state);
    // The recording of the game left and that of the restored game are separate files, and both
    // are listed.
    EXPECT_EQ(List_Kept_Games(folder).size(), 2u);
}

// Kept recordings made directly, each begun at a given time, for the list and the limits.
std::string Write_Kept(const fs::path& folder, const std::string& name, std::int64_t started,
                       std::size_t padding = 0, bool with_end = true) {
    const std::string file = (folder / name).string();
    Play_and_Record demo;
    Recording_Header header;
    header.challenge = MenuCommand::INTERMEDIATE;
    header.seed = 99;
    header.started = started;
    header.origin = "note " + name;
    demo.begin_write_kept(file, header);
    // A stand-still game: a fixed time of 12.5 days and an empty map, enough to write a time stamp
    // without building a real game.
    struct Day_12 : Timestamp_Source {
        double Game_Time() const override { return 12.5; }
        double City_Supply() const override { return 1.0; }
        double City_Demand() const override { return 1.0; }
        std::vector<GridPosition> Well_Positions() const override { return {}; }
        std::vector<Recorded_Node> Node_States() const override { return {}; }
        std::vector<Recorded_Pipe> Pipe_States() const override { return {}; }
    } day_12;
    // This packet carries the 12.5 days. It stays in the file when the end record is removed, so a
    // cut recording can still be listed with its days.
    demo.timestamp(day_12);
    // Incompressible bytes, to give the file a size.
    std::uint32_t x = static_cast<std::uint32_t>(started) * 2654435761u + 1;
    // The padding is written in packets of 200 bytes and rounded up: 0 writes none, 300 writes two
    // packets (400 bytes) and 20000 writes a hundred.
    for (std::size_t i = 0; i < padding; i += 200) {
        std::vector<std::uint8_t> bytes(200);
        for (auto& b : bytes) {
            x = x * 1664525u + 1013904223u;
            // The top byte is taken because the low bits of such a generator repeat after short
            // periods and would compress well, leaving the file smaller than asked for.
            b = static_cast<std::uint8_t>(x >> 24);
        }
        const std::array<Field, 1> raw{Raw_Field(bytes.size())};
        demo.write_specific("PAD", raw, {bytes});
    }
    // Writes the end record and closes the recording, so the file can be read back below while
    // `demo` still exists.
    demo.Game_Ended(Recorded_Outcome::LOST);
    if (!with_end) {
        // As a crash leaves it: everything but the end record.
        std::vector<Packet> packets = Read_Packets(file);
        // The end record is the last packet, so dropping that one and writing the others back
        // gives a well-formed stream that merely lacks its end.
        packets.pop_back();
        testing_support::Write_Raw(file, testing_support::Packet_Bytes(packets));
    }
    return file;
}

// Replaces what the file held before, byte for byte and without newline translation. The stream
// closes on return, so the next reader sees the whole content.
void Write_Bytes(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary);
    out << bytes;
}

TEST(Kept_List, ListsGoodDamagedAndForeignFilesNewestFirst) {
    testing::TempDir dir;
    const fs::path folder = dir.path();
    Write_Kept(folder, "old.rec", 1000);
    Write_Kept(folder, "new.rec", 3000);
    Write_Kept(folder, "cut.rec", 2000, 0, false);
    {
        // A recording made with --record: not one of the history's.
        Play_and_Record demo;
        demo.begin_write((folder / "foreign.rec").string(), MenuCommand::EXPERT, 1u);
        demo.Close_Streams();
    }
    Write_Bytes(folder / "garbage.rec", "this is not a recording at all");
    Write_Bytes(folder / "empty.rec", "");
    // A recording cut inside its header's bzip2 stream.
    {
        const std::string whole = (folder / "new.rec").string();
        std::ifstream in(whole, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Write_Bytes(folder / "truncated.rec", bytes.substr(0, 20));
    }
    Write_Bytes(folder / "notes.txt", "not listed");
    // A directory with the right extension must be passed over, since the list is of files.
    fs::create_directory(folder / "a-folder.rec");

    const std::vector<Kept_Game> list = List_Kept_Games(folder.string());
    std::map<std::string, Kept_Game> by_name;
    std::vector<std::string> order;
    for (const Kept_Game& g : list) {
        by_name[fs::path(g.file).filename().string()] = g;
        order.push_back(fs::path(g.file).filename().string());
    }
    // Three kept recordings and four damaged or foreign files. The text file, the directory and
    // the index are left out.
    ASSERT_EQ(list.size(), 7u);
    // Start times 3000, 2000 and 1000 give this order. The four files that could not be read come
    // after them, and their order among themselves is left open.
    EXPECT_EQ(order[0], "new.rec");
    EXPECT_EQ(order[1], "cut.rec");
    EXPECT_EQ(order[2], "old.rec");

    struct Want {
        std::string name;
        Kept_Outcome outcome;
        double days;
    };
    const std::vector<Want> wants = {
        {"new.rec", Kept_Outcome::LOST, 12.5},       {"old.rec", Kept_Outcome::LOST, 12.5},
        {"cut.rec", Kept_Outcome::UNFINISHED, 12.5}, {"foreign.rec", Kept_Outcome::DAMAGED, 0},
        {"garbage.rec", Kept_Outcome::DAMAGED, 0},   {"empty.rec", Kept_Outcome::DAMAGED, 0},
        {"truncated.rec", Kept_Outcome::DAMAGED, 0},
    };
    for (const Want& w : wants) {
        SCOPED_TRACE(w.name);
        // Stops the test on a missing name. Otherwise the lookup with [] below would add an empty
        // entry and the checks would run on that.
        ASSERT_TRUE(by_name.count(w.name));
        const Kept_Game& g = by_name[w.name];
        EXPECT_EQ(g.outcome, w.outcome);
        EXPECT_DOUBLE_EQ(g.days, w.days);
        if (w.outcome == Kept_Outcome::DAMAGED) {
            EXPECT_FALSE(g.error.empty());
        } else {
            EXPECT_EQ(g.origin, "note " + w.name);
            EXPECT_EQ(g.map_seed, 99u);
            EXPECT_GT(g.bytes, 0u);
        }
    }
}

TEST(Kept_List, IndexIsUsedAndRebuiltWhenMissingOrDamaged) {
    testing::TempDir dir;
    const fs::path folder = dir.path();
    Write_Kept(folder, "a.rec", 1000);
    Write_Kept(folder, "b.rec", 2000);
    // The first listing reads the recordings and leaves the index behind. Its result is the
    // reference for each rebuild below.
    const std::vector<Kept_Game> first = List_Kept_Games(folder.string());
    const fs::path index = folder / std::string(KEPT_INDEX_NAME);
    ASSERT_TRUE(fs::exists(index));

    auto read_index = [&] {
        std::ifstream in(index, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    // The list reads the index, not the recordings: an entry changed in it shows.
    std::string text = read_index();
    const std::size_t at = text.find("note a.rec");
    ASSERT_NE(at, std::string::npos);
    // The new text has the same ten characters in length, so nothing but the origin changes and
    // the index stays well formed.
    text.replace(at, 10, "note A.REC");
    Write_Bytes(index, text);
    // a.rec began at 1000 and b.rec at 2000, so with the newest first a.rec is at position 1.
    EXPECT_EQ(List_Kept_Games(folder.string())[1].origin, "note A.REC");

    // Compares a listing with `first`, taken before the index was edited. The origin must
    // therefore be "note a.rec" again, which shows that it came from the recording. The size is
    // asserted first so that the loop cannot run past the shorter list.
    auto same = [&](const std::vector<Kept_Game>& got) {
        ASSERT_EQ(got.size(), first.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].file, first[i].file);
            EXPECT_EQ(got[i].origin, first[i].origin);
            EXPECT_EQ(got[i].days, first[i].days);
            EXPECT_EQ(got[i].outcome, first[i].outcome);
            EXPECT_EQ(got[i].started, first[i].started);
        }
    };
    // An empty index, one without the heading, one with an entry short of fields, one cut in half,
    // and one with bytes that are not text. None of them may lose a game or change an entry.
    const std::vector<std::string> damages = {"", "garbage\n", "tolvane kept games 1\na.rec\t1\t2\n",
                                              text.substr(0, text.size() / 2),
                                              "tolvane kept games 1\n\xff\xfe\t\t\t\n"};
    for (const std::string& damage : damages) {
        SCOPED_TRACE(damage);
        Write_Bytes(index, damage);
        same(List_Kept_Games(folder.string()));
        EXPECT_NE(read_index(), damage) << "the damaged index was not rebuilt";
    }
    fs::remove(index);
    same(List_Kept_Games(folder.string()));
    EXPECT_TRUE(fs::exists(index));

    // A recording replaced since it was indexed is read again; one deleted leaves the list.
    Write_Kept(folder, "a.rec", 500, 300);
    ASSERT_EQ(Delete_Kept_Game((folder / "b.rec").string()), std::nullopt);
    const std::vector<Kept_Game> after = List_Kept_Games(folder.string());
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].started, 500);
    // Deleting returns an error text, or nullopt on success. The file is already gone, so a second
    // delete has to report an error.
    EXPECT_TRUE(Delete_Kept_Game((folder / "b.rec").string()));
}

TEST(Kept_List, MissingFolderGivesAnEmptyList) {
    testing::TempDir dir;
    EXPECT_TRUE(List_Kept_Games((dir.path() / "none").string()).empty());
}

TEST(Kept_Limits, PruneDeletesTheOldestFirstButNeverTheGamePlayed) {
    struct Case {
        const char* what;
        std::size_t max_games;
        std::uint64_t max_bytes;
        const char* playing;
        std::vector<std::string> left;
    };
    // The padding does not compress, so each file is a little over 20000 bytes. A limit of 50000
    // holds g5 and g4 (about 40 kB) but not g3 as well (about 60 kB). The game being played takes
    // up a place: with two allowed and g1 played, just g5 stays beside it. Limits of 0 still leave
    // the game played.
    const std::vector<Case> cases = {
        {"within both limits", 10, 1u << 30, "", {"g5", "g4", "g3", "g2", "g1"}},
        {"too many games", 3, 1u << 30, "", {"g5", "g4", "g3"}},
        {"too many bytes", 10, 50000, "", {"g5", "g4"}},
        {"the oldest is being played", 2, 1u << 30, "g1", {"g5", "g1"}},
        {"only the game played is left", 0, 0, "g2", {"g2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::TempDir dir;
        for (int i = 1; i <= 5; ++i)
            Write_Kept(dir.path(), "g" + std::to_string(i) + ".rec", 1000 * i, 20000);
        // Tests the first character of the name. Without this an empty name would become the path
        // of a file called ".rec" instead of meaning that no game is being played.
        const std::string playing =
            *c.playing ? (dir.path() / (std::string(c.playing) + ".rec")).string() : "";
        Prune_Kept_Games(dir.path().string(), playing, c.max_games, c.max_bytes);
        std::vector<std::string> left;
        for (const Kept_Game& g : List_Kept_Games(dir.path().string()))
            left.push_back(fs::path(g.file).stem());
        EXPECT_EQ(left, c.left);
    }
}

// The game being written counts towards the byte limit as its file grows on disk: the
// oldest finished games go to make room, never the game itself, and nothing goes while the
// growth since the last look is below the step.
TEST(Kept_Limits, TheGameBeingWrittenCountsAsItGrows) {
    struct Case {
        const char* what;
        std::uint64_t max_bytes;
        // The file's size at each look of the watch.
        std::vector<std::size_t> growth;
        std::vector<std::string> left;
    };
    // Five finished games of about 20 kB; the watch prunes every 10 kB of growth.
    const std::vector<Case> cases = {
        {"within the limit as it grows", 200000, {30000, 60000}, {"playing", "g5", "g4", "g3", "g2", "g1"}},
        {"growing past the limit deletes the oldest", 160000, {30000, 90000},
         {"playing", "g5", "g4", "g3"}},
        {"growth below the step prunes nothing yet", 100000, {5000, 9000},
         {"playing", "g5", "g4", "g3", "g2", "g1"}},
        {"alone past the limit, only it is left", 50000, {20000, 70000}, {"playing"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::TempDir dir;
        for (int i = 1; i <= 5; ++i)
            Write_Kept(dir.path(), "g" + std::to_string(i) + ".rec", 1000 * i, 20000);
        // The game being written: the newest, its recording unfinished (not a whole stream).
        const fs::path playing = dir.path() / "playing.rec";
        // Made before playing.rec exists, so the watch has to cope with a file that is not there
        // yet.
        Kept_Growth_Watch watch(playing.string(), dir.path().string(), 10000, KEPT_MAX_GAMES, c.max_bytes);
        for (const std::size_t size : c.growth) {
            Write_Bytes(playing, std::string(size, 'x'));
            // Each size is held for FRAME_RATE calls, a second of play, so that the watch gets its
            // look at that size before the file grows again.
            for (int frame = 0; frame < FRAME_RATE; ++frame) watch.Check();
        }
        std::vector<std::string> left;
        // The folder is read directly because playing.rec holds filler and not a recording, so the
        // list would show it as damaged. Checking the extension keeps the index out.
        for (const fs::directory_entry& e : fs::directory_iterator(dir.path())) {
            if (e.path().extension() == ".rec") left.push_back(e.path().stem());
        }
        // A directory is iterated in no given order, so the names are sorted to match the cases:
        // "playing" first, then g5 down to g1. When exactly one of the two names is "playing" it
        // goes first, and equal names compare false, as std::sort requires.
        std::sort(left.begin(), left.end(), [](const std::string& a, const std::string& b) {
            return (a == "playing") != (b == "playing") ? a == "playing" : a > b;
        });
        EXPECT_EQ(left, c.left);
    }
    // A recording outside the history's folder (a test's --record) prunes nothing there.
    testing::TempDir dir;
    Write_Kept(dir.path(), "g1.rec", 1000, 20000);
    testing::TempDir elsewhere;
    const fs::path other = elsewhere.path() / "other.rec";
    // With a step of 1 byte and a limit of 0, g1.rec would go at the first look if this file
    // counted towards the folder.
    Kept_Growth_Watch watch(other.string(), dir.path().string(), 1, KEPT_MAX_GAMES, 0);
    Write_Bytes(other, std::string(1000, 'x'));
    for (int frame = 0; frame < 2 * FRAME_RATE; ++frame) watch.Check();
    EXPECT_TRUE(fs::exists(dir.path() / "g1.rec"));
}

TEST(Kept_Failures, UnwritableFolderOrDiskLeavesTheGameUnrecorded) {
    testing::TempDir dir;
    Write_Bytes(dir.path() / "file", "a file where a folder should be");
    // The first path is itself a plain file and the second has a plain file as its parent. This
    // fails for root too, which could write despite missing write permission.
    const std::vector<std::string> folders = {(dir.path() / "file").string(),
                                              (dir.path() / "file" / "games").string()};
    for (const std::string& folder : folders) {
        Kept_Recording kept = Begin_Kept_Game(MenuCommand::BEGINNER, std::nullopt, folder);
        EXPECT_FALSE(kept.demo);
        ASSERT_TRUE(kept.error);
        EXPECT_TRUE(kept.error->starts_with(KEPT_FAILURE)) << *kept.error;
    }
    Driver_Options options;
    options.level = MenuCommand::BEGINNER;
    options.seed = 3;
    Driver driver(options);
    Kept_Recording from_state = Begin_Kept_From_State(driver.Game(), "x", folders[1]);
    EXPECT_FALSE(from_state.demo);
    EXPECT_TRUE(from_state.error);
    // A successful start puts its own recording into the game, so a failed one must leave the old
    // pointer in place. The game then goes on with the recording object it had.
    EXPECT_EQ(driver.Game().net->demo.get(), &driver.Demo()) << "a failed start changed the game";

    // A full disk: the writes fail on the compressing thread; the game plays on and the
    // failure is told once.
    auto demo = std::make_shared<Play_and_Record>();
    Recording_Header header;
    header.challenge = MenuCommand::EXPERT;
    // On Linux /dev/full opens normally and then fails each write with "no space left", so
    // beginning the recording works and the failure comes later.
    demo->begin_write_kept("/dev/full", header);
    std::unique_ptr<Game_Data> g = New_Game(demo, MenuCommand::EXPERT, true);
    Frame_State frame;
    int failures = 0;
    // Up to 7000 frames, so that the recording has enough to write for the failure to show, ending
    // sooner if the game does.
    for (int i = 0; i < 35 * 200 && g->game_running; ++i) {
        g->Advance_Clock(frame, false, *demo);
        g->Check_Pressure(frame, false);
        g->Season_Frame(false);
        g->Run_Timers(frame, false);
        // The failure comes from another thread at no fixed frame, so it is asked for on each one.
        // Taking it also clears it; otherwise the count would rise on every later frame.
        if (demo->Take_Write_Failure()) ++failures;
    }
    Finish_Kept_Game(*demo, *g);
    // Finishing writes out what is still held back, so the failure may not show until now. It must
    // be told once in total, whether during play or here.
    if (demo->Take_Write_Failure()) ++failures;
    EXPECT_EQ(failures, 1);
    EXPECT_FALSE(demo->Is_Recording());
}

}  // namespace
}  // namespace tolvane
