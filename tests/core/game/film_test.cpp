// The film: its jumps land on exactly the state of a straight playback and go on from there
// as it does, in kept and older recordings alike; and a game taken over at any frame is the
// recorded game at that frame, and its new recording plays back bit for bit.
#include "game/film.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/app_test_support.h"
#include "core/game/recording_tools.h"
#include "game/scripted_player.h"
#include "game/seek.h"
#include "game/snapshot.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::vector<std::uint8_t> State_Of(Game_Data& g) {
    g.sysinfo.clear();
    return Encode_Snapshot(g);
}

// A kept game at Beginner played by the builder, with the seasons pushed on by the test key
// so that aliens, quakes and storms all come within `days`. Recorded once for all tests.
struct Recorded {
    std::string file;
    // The season at each frame, for picking frames in every kind of season.
    std::vector<Season> season_at;
};

const Recorded& Kept_Recording_With_Seasons() {
    static const Recorded recorded = [] {
        Recorded r;
        r.file = testing_support::Scratch_File("film-seasons.rec");
        Driver_Options options;
        options.level = MenuCommand::BEGINNER;
        options.mode = PlayMode::RECORD;
        options.record_file = r.file;
        options.seed = 21;
        options.kept = true;
        Driver driver(options);
        Builder_Script builder;
        driver.Set_Script(std::ref(builder));
        r.season_at.push_back(driver.Game().season);
        while (driver.Running() && driver.Game().game_time.time() < 200.0) {
            // A new season every 40 days.
            if (driver.Frames_Run() > 0 && driver.Frames_Run() % (40 * FRAME_RATE) == 0) driver.Special_Key("ADVANCE");
            driver.Frame();
            r.season_at.push_back(driver.Game().season);
        }
        Finish_Kept_Game(*driver.Recorder(), driver.Game());
        return r;
    }();
    return recorded;
}

// The snapshots of a straight playback after the frames asked for.
std::map<long, std::vector<std::uint8_t>> Straight(const std::string& file, const std::vector<long>& frames) {
    std::map<long, std::vector<std::uint8_t>> out;
    Driver_Options options;
    options.mode = PlayMode::PLAYBACK;
    options.playback_file = file;
    Driver driver(options);
    long frame = 0;
    auto keep = [&] {
        for (long f : frames)
            if (f == frame) out[f] = State_Of(driver.Game());
    };
    keep();
    try {
        while (driver.Running()) {
            ++frame;
            driver.Frame();
            keep();
        }
    } catch (const PlaybackEOF&) {
        keep();
    }
    return out;
}

void Prepare(Film& film) {
    while (!film.Prepared()) film.Work(50ms);
}

void Jump(Film& film, long target) {
    film.Seek(target);
    while (film.Work(50ms)) {
    }
}

::testing::AssertionResult Same(const std::vector<std::uint8_t>& got, const std::vector<std::uint8_t>& want) {
    if (got == want) return ::testing::AssertionSuccess();
    std::size_t at = 0;
    while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
    return ::testing::AssertionFailure() << "snapshots of " << got.size() << " and " << want.size()
                                         << " bytes first differ at byte " << at;
}

TEST(Film, OpensAtFrameZeroAndKnowsTheLengthFromTheEnd) {
    const Recorded& r = Kept_Recording_With_Seasons();
    Film film(r.file);
    EXPECT_EQ(film.Frame(), 0);
    ASSERT_TRUE(film.Last_Frame());
    EXPECT_EQ(*film.Last_Frame(), Recording_Frames(r.file));
    EXPECT_FALSE(film.Prepared());
    EXPECT_EQ(Same(State_Of(film.Shown().Game()), Straight(r.file, {0})[0]), ::testing::AssertionSuccess());
}

TEST(Film, JumpsLandOnTheStraightPlaybackAndGoOnAsItDoes) {
    const Recorded& r = Kept_Recording_With_Seasons();
    const long last = Recording_Frames(r.file);
    // Forward and back, into stretches passed and not yet passed, on and off the snapshots.
    const std::vector<long> jumps = {3000, 175, 5 * FRAME_RATE * 7 + 1, last - 1, 10, 4321, 0, last, 2 * last};
    std::vector<long> wanted;
    for (long j : jumps) {
        const long t = std::min(j, last);
        wanted.push_back(t);
        wanted.push_back(std::min(t + 40, last));
    }
    const auto straight = Straight(r.file, wanted);
    Film film(r.file);
    bool prepared_once = false;
    for (long j : jumps) {
        SCOPED_TRACE(j);
        const long t = std::min(j, last);
        Jump(film, j);
        ASSERT_EQ(film.Frame(), t);
        EXPECT_TRUE(Same(State_Of(film.Shown().Game()), straight.at(t)));
        for (int i = 0; i < 40; ++i) film.Step();
        EXPECT_EQ(film.Frame(), std::min(t + 40, last));
        EXPECT_TRUE(Same(State_Of(film.Shown().Game()), straight.at(std::min(t + 40, last))));
        EXPECT_EQ(film.At_End(), film.Frame() == last);
        EXPECT_FALSE(film.Error());
        if (!prepared_once) {
            Prepare(film);
            prepared_once = true;
            EXPECT_EQ(film.Last_Frame(), last);
            EXPECT_GT(film.Snapshot_Count(), 10u);
            EXPECT_LE(film.Snapshot_Bytes(), FILM_SNAPSHOT_BUDGET);
        }
    }
}

TEST(Film, JumpsInAnOlderRecordingWithoutEnd) {
    const std::string file = std::string(TOLVANE_SOURCE_DIR) + "/tests/data/recordings/seasons_beginner.rec";
    const long last = Recording_Frames(file);
    const std::vector<long> jumps = {last / 2, 7, last - 3, last / 3};
    const auto straight = Straight(file, jumps);
    Film film(file);
    EXPECT_FALSE(film.Last_Frame());
    Prepare(film);
    EXPECT_EQ(film.Last_Frame(), last);
    for (long j : jumps) {
        SCOPED_TRACE(j);
        Jump(film, j);
        ASSERT_EQ(film.Frame(), j);
        EXPECT_TRUE(Same(State_Of(film.Shown().Game()), straight.at(j)));
    }
}

TEST(Film, WorkKeepsToItsBudgetWhilePreparing) {
    const Recorded& r = Kept_Recording_With_Seasons();
    Film film(r.file);
    // A jump to the end cannot be done in one short call: it stays pending until done.
    film.Seek(INT_MAX);
    int calls = 0;
    while (film.Work(1ms)) ++calls;
    EXPECT_GT(calls, 1);
    EXPECT_TRUE(film.At_End());
    EXPECT_EQ(film.Frame(), *film.Last_Frame());
}

TEST(Film, TakeOverIsTheRecordedGameInEverySeasonAndPlaysBackAsNewKeptGame) {
    const Recorded& r = Kept_Recording_With_Seasons();
    testing::TempDir dir;
    const std::string folder = (dir.path() / "games").string();
    // A frame in the middle of each kind of season, and a few days of the opening.
    std::map<Season, long> in_season;
    for (long f = 0; f < static_cast<long>(r.season_at.size()); ++f) {
        const Season s = r.season_at[static_cast<std::size_t>(f)];
        if (!in_season.count(s)) in_season[s] = f + 20 * FRAME_RATE;
    }
    std::vector<long> frames = {3 * FRAME_RATE};
    for (const auto& [season, frame] : in_season) {
        if (frame < static_cast<long>(r.season_at.size())) frames.push_back(frame);
    }
    ASSERT_GE(in_season.size(), 4u) << "the recording must pass every kind of season";
    const auto straight = Straight(r.file, frames);

    for (long f : frames) {
        SCOPED_TRACE(f);
        Film film(r.file);
        Jump(film, f);
        Film::Take_Over_Result taken = film.Take_Over(folder);
        ASSERT_FALSE(taken.kept.error) << *taken.kept.error;
        ASSERT_TRUE(taken.game.game);
        EXPECT_TRUE(Same(State_Of(*taken.game.game), straight.at(f)));
        EXPECT_EQ(taken.game.game->net->demo, taken.game.demo);

        // Played on by the builder as a new kept game, which plays back bit for bit.
        Driver driver(std::move(taken.game), PlayMode::RECORD, 0);
        Builder_Script builder;
        driver.Set_Script(std::ref(builder));
        driver.Run(20 * FRAME_RATE);
        const std::vector<std::uint8_t> end_state = State_Of(driver.Game());
        Finish_Kept_Game(*taken.kept.demo, driver.Game());

        Driver_Options replay;
        replay.mode = PlayMode::PLAYBACK;
        replay.playback_file = taken.kept.file;
        Driver played(replay);
        EXPECT_TRUE(played.Recorder()->Header().origin.starts_with("Taken over from the game of "))
            << played.Recorder()->Header().origin;
        EXPECT_EQ(played.Recorder()->Header().map_seed, 21u);
        try {
            while (played.Running()) played.Frame();
        } catch (const PlaybackEOF&) {
        }
        EXPECT_TRUE(Same(State_Of(played.Game()), end_state));
    }
    const std::vector<Kept_Game> list = List_Kept_Games(folder);
    EXPECT_EQ(list.size(), frames.size());
    for (const Kept_Game& g : list) EXPECT_NE(g.outcome, Kept_Outcome::DAMAGED) << g.error;
}

}  // namespace
}  // namespace tolvane
