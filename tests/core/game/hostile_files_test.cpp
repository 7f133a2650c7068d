// Damaged and hostile slot files through the real restore: values no game reaches, NaN and
// infinity, huge fields and texts, cut files, and things that are not regular files; saves
// that honour the umask, write through links, keep the file's mode and clear what interrupted
// saves left; and a save of an alien heading for a building already gone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/app_test_support.h"
#include "base/config.h"
#include "core/base/file_places.h"
#include "core/game/scratch_home.h"
#include "core/seasons/season_fixtures.h"
#include "game/driver.h"
#include "game/save_game.h"
#include "game/scripted_player.h"
#include "game/snapshot.h"
#include "game/unattended.h"
#include "seasons/alien_invasion.h"
#include "seasons/quakes.h"
#include "seasons/storms.h"

namespace tolvane {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::EnvGuard;
using testing::TempDir;
using testing_support::Feedback_Recorder;

using testing_support::Scratch_Home;

// The string is built from a pair of iterators, so zero bytes inside the data are kept and do not
// end it.
void Write_Bytes(const std::filesystem::path& path, const Bytes& bytes) {
    testing::Write_File(path, std::string(bytes.begin(), bytes.end()));
}

// A Beginner game of the scripted builder, pushed on with the test key's season advance
// until it is in `season` and `ready` holds.
std::unique_ptr<Driver> Game_In(Season season, const std::function<bool(const Game_Data&)>& ready) {
    Driver_Options options;
    options.level = MenuCommand::BEGINNER;
    options.seed = 3;
    auto driver = std::make_unique<Driver>(options);
    driver->Set_Script(Builder_Script());
    // The builder gets 30 days first, so that the hostile seasons meet a network with pipes and
    // buildings in it.
    driver->Run_Until_Day(30.0);
    // From the quiet season the farthest one, the storm, is three steps away, so four tries are
    // enough. The loop ends early when the season is reached.
    for (int i = 0; i < 4 && driver->Game().season != season; ++i) {
        driver->Game().Advance_Season_Cheat();
        driver->Frame();
        // Plays 20 days on in each season passed on the way. The wanted season is left at its
        // first frame, so that `ready` is tried from its beginning.
        if (driver->Game().season != season) driver->Run_Until_Day(driver->Game().game_time.time() + 20.0);
    }
    // The wait of 100 days is shorter than a season of 120, so the wanted season cannot end while
    // the loop is still waiting.
    const double give_up = driver->Game().game_time.time() + 100.0;
    while (driver->Running() && !ready(driver->Game()) && driver->Game().game_time.time() < give_up)
        driver->Frame();
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
    // return a driver.
    EXPECT_TRUE(ready(driver->Game())) << "the game never got ready";
    return driver;
}

// Gives null in any other season. The kind is tested before the static_cast, which makes no check
// of its own.
const Alien_Season* Aliens(const Game_Data& g) {
    return g.season_fx->Kind() == Season_Kind::ALIEN ? static_cast<const Alien_Season*>(g.season_fx.get())
                                                     : nullptr;
}

// The null test comes first, so this can be asked in any season. An alien season without an alien
// is not ready, as the value cases change the last alien in the list.
bool Aliens_Out(const Game_Data& g) { return Aliens(g) && !Aliens(g)->alien_list.empty(); }
bool Storms_Out(const Game_Data& g) {
    return g.season_fx->Kind() == Season_Kind::STORM &&
           !static_cast<const Storm_Season&>(*g.season_fx).storms.empty();
}
// Holds from the first frame of the season, as the quake cases change fields of the season itself
// and need nothing in a list.
bool Quaking(const Game_Data& g) { return g.season_fx->Kind() == Season_Kind::QUAKE; }

// The snapshot of a real game in each hostile season, taken once.
const Bytes& Snapshot_In(Season season) {
    // Playing a game as far as a hostile season is slow, so each is played once and its bytes are
    // kept. The references returned stay valid when another season is added, because a std::map
    // does not move its elements.
    static std::map<Season, Bytes> made;
    auto found = made.find(season);
    if (found != made.end()) return found->second;
    // Any season other than alien and storm is taken for a quake, so asking for a quiet one would
    // fail the readiness check in Game_In.
    auto driver = season == Season::ALIEN   ? Game_In(season, Aliens_Out)
                  : season == Season::STORM ? Game_In(season, Storms_Out)
                                            : Game_In(season, Quaking);
    // The generator has to be dropped before encoding, as for a real save.
    driver->Game().Pre_Save();
    return made[season] = Encode_Snapshot(driver->Game());
}

// Lays out the bytes as a slot file has them, the label first and the snapshot after it. The label
// takes HEADER_SIZE bytes, so an offset into the snapshot has to be added to that.
Bytes Slot_File_Of(const Bytes& snapshot) {
    const std::string label = Make_Label("");
    Bytes file(label.begin(), label.end());
    file.insert(file.end(), snapshot.begin(), snapshot.end());
    return file;
}

// The slot file of the saved game in `season` with `change` made to it first.
Bytes Changed(Season season, const std::function<void(Game_Data&)>& change) {
    // Decodes a new game on each call, so the kept snapshot stays as it was and the changes of two
    // cases cannot add up. The file goes through the real encoder, so it is well formed apart from
    // the value changed.
    std::unique_ptr<Game_Data> g = Decode_Snapshot(Snapshot_In(season));
    change(*g);
    return Slot_File_Of(Encode_Snapshot(*g));
}

// This and the two below cast without a check. The caller must pass a game in the matching season,
// which is why each change is paired with its season in the list of cases.
Alien_Season& Alien_Season_Of(Game_Data& g) { return static_cast<Alien_Season&>(*g.season_fx); }
Storm_Season& Storm_Season_Of(Game_Data& g) { return static_cast<Storm_Season&>(*g.season_fx); }
Quake_Season& Quake_Season_Of(Game_Data& g) { return static_cast<Quake_Season&>(*g.season_fx); }

// NaN makes every ordered comparison false, so a range check written as x < low || x > high would
// let it pass. It therefore gets cases of its own.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();
// The next double above the bound, the smallest step that leaves the range: Above(1.0) is 1.0 +
// 2^-52. A check that is wrong by any margin at all is caught.
double Above(double bound) { return std::nextafter(bound, INF); }
double Below(double bound) { return std::nextafter(bound, -INF); }

struct Hostile_Case {
    std::string name;
    // Puts the hostile thing in the slot's place.
    std::function<void(const std::filesystem::path&)> make;
    // A part of the message after the restore error.
    std::string expected;
};

// A row whose slot file is the saved game in `season` after `change`.
Hostile_Case Value_Case(std::string name, Season season, std::function<void(Game_Data&)> change,
                        std::string expected) {
    // The file is made when the row is tried, not when the list is built. The season and the
    // change are captured by value, as the parameters are gone by then.
    return {
        std::move(name),
        [season, change](const std::filesystem::path& slot) { Write_Bytes(slot, Changed(season, change)); },
        std::move(expected)};
}

// Each row damages one thing in an otherwise good save and names the message expected for it. A
// save refused for some other reason therefore fails its row.
std::vector<Hostile_Case> Hostile_Cases() {
    std::vector<Hostile_Case> cases;
    const Season A = Season::ALIEN, S = Season::STORM, Q = Season::QUAKE;
    // Six values are put into six strength fields, 36 rows in all. The first two miss the allowed
    // range by one step at either end, and the rest lie far outside or are not numbers.
    const struct {
        const char* name;
        double value;
    } strengths[] = {{"just beyond the top", Above(MAX_SEASON_STRENGTH)},
                     {"just below the start", Below(SAVED_MIN_STRENGTH)},
                     {"3e9", 3e9},
                     {"NaN", NaN},
                     {"infinite", INF},
                     {"negative", -1.0}};
    for (const auto& v : strengths) {
        // Copied out of the table, because the changes run after this function has returned and
        // the table is gone.
        const double x = v.value;
        const std::string at = std::string(" ") + v.name;
        cases.push_back(Value_Case(
            "difficulty level" + at, A, [x](Game_Data& g) { g.difficulty_level = x; }, "difficulty level"));
        cases.push_back(Value_Case(
            "alien season level" + at, A, [x](Game_Data& g) { Alien_Season_Of(g).alien_tech_level = x; },
            "alien season level"));
        // back() needs at least one alien, which holds because the alien snapshot is taken when
        // the first ones are out. The storm cases below rely on the same rule.
        cases.push_back(Value_Case(
            "an alien's tech level" + at, A,
            [x](Game_Data& g) { Alien_Season_Of(g).alien_list.back().alien_tech_level = x; },
            "alien tech level"));
        cases.push_back(Value_Case(
            "storm season strength" + at, S, [x](Game_Data& g) { Storm_Season_Of(g).storm_difficulty = x; },
            "storm season strength"));
        cases.push_back(Value_Case(
            "a storm's strength" + at, S,
            [x](Game_Data& g) { Storm_Season_Of(g).storms.back().difficulty = x; }, "storm strength"));
        cases.push_back(Value_Case(
            "quake strength" + at, Q, [x](Game_Data& g) { Quake_Season_Of(g).damage = x; },
            "quake strength"));
    }
    // Four values for five times of the game, 20 rows. A time may not be negative, so here the
    // lower end is tried with a plain -0.5.
    const struct {
        const char* name;
        double value;
    } times[] = {{"just beyond the last", Above(SAVED_MAX_TIMER)},
                 {"negative", -0.5},
                 {"NaN", NaN},
                 {"infinite", INF}};
    for (const auto& v : times) {
        const double x = v.value;
        const std::string at = std::string(" ") + v.name;
        cases.push_back(Value_Case(
            "season end" + at, Q, [x](Game_Data& g) { g.season_ends = x; }, "season end"));
        cases.push_back(Value_Case(
            "season effect" + at, Q, [x](Game_Data& g) { g.season_effect = x; }, "season effect time"));
        cases.push_back(Value_Case(
            "work timer" + at, Q, [x](Game_Data& g) { g.work_timer = x; }, "work timer"));
        // The game may have no end time set. This change gives it one, so the value is there to be
        // checked.
        cases.push_back(Value_Case(
            "game end" + at, Q, [x](Game_Data& g) { g.game_ends_at = x; }, "game end time"));
        cases.push_back(Value_Case(
            "history time" + at, Q, [x](Game_Data& g) { g.historian_time = x; }, "history time"));
    }
    // The clock has a bound of its own, SAVED_MAX_DAY, apart from the SAVED_MAX_TIMER of the times
    // above.
    cases.push_back(Value_Case(
        "game clock just beyond the last day", Q,
        [](Game_Data& g) { g.game_time = Game_Time(Above(SAVED_MAX_DAY)); }, "game clock"));
    cases.push_back(Value_Case(
        "game clock negative", Q, [](Game_Data& g) { g.game_time = Game_Time(-1.0); }, "game clock"));
    cases.push_back(Value_Case(
        "steam charge just beyond", Q,
        [](Game_Data& g) { g.net->hub->steam.charge = Above(SAVED_MAX_STEAM); }, "steam charge"));
    cases.push_back(Value_Case(
        "steam voltage NaN", Q, [](Game_Data& g) { g.net->hub->steam.voltage = NaN; }, "steam voltage"));
    // A charge may be negative, down to -SAVED_MAX_STEAM, as the test of the bounds shows. A
    // capacity may not.
    cases.push_back(Value_Case(
        "steam capacity negative", Q, [](Game_Data& g) { g.net->hub->steam.capacity = -1.0; },
        "steam capacity"));
    cases.push_back(Value_Case(
        "steam capacitance just below", Q,
        [](Game_Data& g) { g.net->hub->steam.capacitance = Below(SAVED_MIN_CAPACITANCE); },
        "steam capacitance"));
    // Zero itself is refused here, not just values below it.
    cases.push_back(Value_Case(
        "pipe resistance zero", Q, [](Game_Data& g) { g.net->pipe_list.front()->resistance = 0.0; },
        "pipe resistance"));
    cases.push_back(Value_Case(
        "alien speed just beyond the top", A,
        [](Game_Data& g) {
            Alien_Season_Of(g).alien_list.back().speed = Above(Alien::MAX_DISTANCE_PER_SECOND);
        },
        "alien speed"));
    // A Beginner City wins at tech level 9.
    cases.push_back(Value_Case(
        "City beyond its level's last tech level", Q, [](Game_Data& g) { g.net->hub->tech_level = 10; },
        "City tech level"));
    cases.push_back(Value_Case(
        "pipe beyond its last tech level", Q,
        [](Game_Data& g) { g.net->pipe_list.front()->tech_level = PIPE_MAX_TECH_LEVEL + 1; }, "tech level"));

    // Texts hold what the game writes: a season's and an item's name are their kind's, and
    // the system text is bounded; a huge one would cripple the game it restores.
    cases.push_back(Value_Case(
        "a season name of a megabyte", S, [](Game_Data& g) { g.season_fx->name = std::string(1 << 20, 'S'); },
        "text too long: season name"));
    // "Quake" is a name the game does write, but this is a storm season. The name has to fit the
    // kind of season and not merely be a known one.
    cases.push_back(Value_Case(
        "another kind's season name", S, [](Game_Data& g) { g.season_fx->name = "Quake"; },
        "unknown season name"));
    cases.push_back(Value_Case(
        "a City named after a node", Q, [](Game_Data& g) { g.net->hub->name_type = "Node"; },
        "unknown item name"));
    // Refused for its length and not as an unknown name, so the message differs from the one for
    // the City above.
    cases.push_back(Value_Case(
        "a pipe name of a megabyte", Q,
        [](Game_Data& g) { g.net->pipe_list.front()->name_type = std::string(1 << 20, 'P'); },
        "text too long: item name"));
    // One byte too many; a text of exactly MAX_SYSTEM_INFO_BYTES still loads.
    cases.push_back(Value_Case(
        "a system text just beyond its bound", Q,
        [](Game_Data& g) { g.sysinfo = std::string(config::MAX_SYSTEM_INFO_BYTES + 1, 'i'); },
        "text too long: system text"));
    // A City holds one work unit per tech level, and one more while it is upgraded.
    cases.push_back(Value_Case(
        "City work units beyond its tech level", Q,
        [](Game_Data& g) { g.net->hub->avail_work_units = g.net->hub->tech_level + 2; }, "City work units"));
    // A value far outside the range besides the near miss above, since a count this large would
    // also be costly if it were taken at its word.
    cases.push_back(Value_Case(
        "City work units 2^26", Q, [](Game_Data& g) { g.net->hub->avail_work_units = 1 << 26; },
        "City work units"));
    // The range has a lower end too: a City has at least one unit.
    cases.push_back(Value_Case(
        "no City work units", Q, [](Game_Data& g) { g.net->hub->avail_work_units = 0; }, "City work units"));
    // This limit is not fixed but depends on another field of the same save, the units the City
    // has.
    cases.push_back(Value_Case(
        "more work units used than the City has", Q,
        [](Game_Data& g) { g.work_units_used = g.net->hub->avail_work_units + 1; }, "work units used"));
    // A number in an old history sample is checked like the City's own and is refused with the
    // same message.
    cases.push_back(Value_Case(
        "a history sample with 2^26 work units", Q,
        [](Game_Data& g) { g.historian.back().work_units_avail = 1 << 26; }, "City work units"));
    cases.push_back(Value_Case(
        "negative unused work units", Q, [](Game_Data& g) { g.wu_integral = -1; }, "unused work units"));

    // The cases from here on damage the bytes or the file itself, which a change to the game data
    // could not bring about.
    const Bytes real = Slot_File_Of(Snapshot_In(Season::QUAKE));
    // Four length bytes of 0xFF claim far more text than the file holds. The count must be
    // compared with the bytes left before it is used to read or to make room.
    Bytes huge_length = real;
    // The system information's length, right after the magic and the version.
    for (int k = 0; k < 4; ++k) huge_length[HEADER_SIZE + 16 + k] = 0xFF;
    cases.push_back({"a huge length field",
                     [huge_length](const auto& slot) { Write_Bytes(slot, huge_length); },
                     "count larger than the data left"});
    // Cut within the last field.
    const Bytes cut(real.begin(), real.end() - 1);
    cases.push_back({"a truncated file", [cut](const auto& slot) { Write_Bytes(slot, cut); }, "cut short"});
    // Opening a FIFO for reading waits until someone writes to it. If the kind of file were not
    // checked first, the restore would hang here instead of failing.
    cases.push_back({"a FIFO",
                     [](const std::filesystem::path& slot) { ASSERT_EQ(::mkfifo(slot.c_str(), 0600), 0); },
                     "is not a regular file"});
    cases.push_back({"a directory",
                     [](const std::filesystem::path& slot) { std::filesystem::create_directory(slot); },
                     "is not a regular file"});
    // /dev/zero gives bytes without end. The link is followed and the kind of its target decides,
    // so a link to a regular file is still accepted further down.
    cases.push_back(
        {"a link to a device",
         [](const std::filesystem::path& slot) { std::filesystem::create_symlink("/dev/zero", slot); },
         "is not a regular file"});
    cases.push_back({"a file over the cap",
                     [real](const std::filesystem::path& slot) {
                         // The file begins with a whole, valid save and is then stretched to one
                         // byte over the cap, so its size is the one thing wrong with it.
                         Write_Bytes(slot, real);
                         std::filesystem::resize_file(slot, MAX_SAVE_BYTES + 1);
                     },
                     "is larger than"});
    return cases;
}

TEST(Hostile_Saves, EachIsRefusedWholeThroughTheRestoreAndTheGameGoesOnUntouched) {
    Scratch_Home home;
    Feedback_Recorder quiet;
    // An Expert game, while the damaged saves are of Beginner games, so values that leaked from a
    // refused file into the current game would change its snapshot.
    Game_Data current(std::make_shared<Game_Random>(1), MenuCommand::EXPERT);
    Game_Random demo(2);
    const Bytes before = Encode_Snapshot(current);
    const std::filesystem::path slot = home.Slot_File(3);
    for (const Hostile_Case& c : Hostile_Cases()) {
        SCOPED_TRACE(c.name);
        // The last row may have left a file, a FIFO, a directory or a link. remove_all clears any
        // of these, and takes away a link without touching its target.
        std::filesystem::remove_all(slot);
        c.make(slot);
        ::testing::internal::CaptureStdout();
        Load_Result r = Restore_Game(current, demo, MenuCommand::SAVE3);
        ::testing::internal::GetCapturedStdout();
        EXPECT_FALSE(r.data);
        // Every row is tried even when one fails.
        if (!r.error) {
            ADD_FAILURE() << "it restores";
            continue;
        }
        // rfind with position 0 looks at the very start, so this asks whether the message begins
        // with the restore error.
        EXPECT_EQ(r.error->rfind(std::string(RESTORE_ERROR), 0), 0u) << *r.error;
        EXPECT_NE(r.error->find(c.expected), std::string::npos) << *r.error;
        // Compares the current game byte for byte with its state before the first row, so even a
        // half-applied load would show.
        EXPECT_EQ(Encode_Snapshot(current), before);
        // The slot menu reads only a label, and only from a regular file.
        const bool regular = std::filesystem::is_regular_file(slot);
        // A damaged save in a regular file still shows its label in the menu. is_regular_file
        // follows links, so the link to the device counts as not regular.
        EXPECT_EQ(Get_Info(MenuCommand::SAVE3).has_value(), regular);
    }
}

// The counterpart of the refused values: together they fix each of these bounds from both sides,
// so a check that became too strict fails here.
TEST(Hostile_Saves, TheBoundsThemselvesStillLoad) {
    // The last values inside each bound are no damage.
    const std::vector<std::function<void(Game_Data&)>> at_bounds = {
        [](Game_Data& g) { g.difficulty_level = MAX_SEASON_STRENGTH; },
        [](Game_Data& g) { g.difficulty_level = SAVED_MIN_STRENGTH; },
        [](Game_Data& g) { Quake_Season_Of(g).damage = MAX_SEASON_STRENGTH; },
        [](Game_Data& g) { g.season_ends = SAVED_MAX_TIMER; },
        [](Game_Data& g) { g.game_time = Game_Time(SAVED_MAX_DAY); },
        [](Game_Data& g) { g.net->hub->steam.charge = -SAVED_MAX_STEAM; },
        [](Game_Data& g) { g.net->hub->tech_level = 9; },
        [](Game_Data& g) { g.net->hub->avail_work_units = g.net->hub->tech_level + 1; },
        [](Game_Data& g) { g.sysinfo = std::string(config::MAX_SYSTEM_INFO_BYTES, 'i'); },
        [](Game_Data& g) { g.wu_integral = std::numeric_limits<int>::max(); },
    };
    for (std::size_t i = 0; i < at_bounds.size(); ++i) {
        SCOPED_TRACE(i);
        const Bytes file = Changed(Season::QUAKE, at_bounds[i]);
        // The bytes go straight to the loader without a slot file, as the bounds concern the
        // values alone.
        Load_Result r = Load_Bytes(VERSION, file);
        EXPECT_TRUE(r.data) << r.error.value_or("");
    }
}

TEST(Hostile_Saves, TheUnusedWorkUnitsOfAGamePlayedOnStopAtTheTopOfTheirRange) {
    Feedback_Recorder quiet;
    const Bytes file = Changed(Season::QUAKE, [](Game_Data& g) {
        // Three below the top, so a few unused units are enough to reach it.
        g.wu_integral = std::numeric_limits<int>::max() - 3;
        // The most units a City may hold, so that the work pulses have plenty to leave unused.
        g.net->hub->avail_work_units = g.net->hub->tech_level + 1;
    });
    Load_Result r = Load_Bytes(VERSION, file);
    ASSERT_TRUE(r.data) << r.error.value_or("");
    Game_Data& g = *r.data;
    ASSERT_TRUE(g.game_running);
    Frame_State frame;
    frame.cur_time = g.game_time.time();
    int before = g.wu_integral;
    // With several work pulses in a day, three days give the total many chances to pass the top.
    for (int day = 0; day < 3 && g.game_running; ++day) {
        Play_Unattended(g, frame, 1.0);
        // A sum that wrapped round would show as a fall to a negative number.
        EXPECT_GE(g.wu_integral, before) << "day " << day;
        before = g.wu_integral;
    }
    // The total has to end exactly at the top. An addition that was dropped because it did not fit
    // could leave it one to three short.
    EXPECT_EQ(g.wu_integral, std::numeric_limits<int>::max());
}

TEST(Hostile_Saves, ASaveWritesThroughWhatIsInTheSlotsPlace) {
    Scratch_Home home;
    Game_Data g(std::make_shared<Game_Random>(4), MenuCommand::BEGINNER);
    testing_support::Expect_Each_Place_Written_Through(
        home.dir.path(), home.Slot_File(2),
        [&] {
            const auto error = Save(g, MenuCommand::SAVE2, "through");
            if (error) {
                // A save may fail for some of the places the helper sets up, but then its message
                // has to begin with the save error.
                EXPECT_EQ(error->rfind(std::string(SAVE_ERROR), 0), 0u) << *error;
            }
            return !error;
        },
        true,
        [](const std::string& text) {
            // More bytes than the label has must be there, so a file that holds just the label
            // does not count as a save.
            return text.size() > HEADER_SIZE && text.rfind(Make_Label("through"), 0) == 0;
        });
}

TEST(Hostile_Saves, WhatInterruptedSavesLeftIsClearedAtStartAndNothingElse) {
    using testing_support::Put;
    using testing_support::Temporary_Of;
    Scratch_Home home;
    std::filesystem::create_directory(home.dir / "synced");
    // The test does not create the file this link leads to. The clearing has to follow the link to
    // find the directory, even though the save itself is not there.
    std::filesystem::create_symlink(home.dir / "synced" / "slot7.dat", home.Slot_File(7));
    const std::filesystem::path autosave = Autosave_Name();
    // Each row says whether the file is made to look old and whether the clearing must remove it.
    // The last three must stay: a fresh temporary file, an old one of the settings file, and a
    // backup whose name is not that of a temporary file.
    const struct {
        std::filesystem::path file;
        bool old;
        bool cleared;
    } cases[] = {
        {home.dir / Temporary_Of(home.Slot_File(0)), true, true},
        {home.dir / Temporary_Of(home.Slot_File(9), "1.2.3"), true, true},
        {home.dir / Temporary_Of(autosave), true, true},
        // Beside the file the slot's link leads to.
        {home.dir / "synced" / Temporary_Of("slot7.dat"), true, true},
        {home.dir / Temporary_Of(home.Slot_File(4)), false, false},
        {home.dir / Temporary_Of(home.dir / ".tolvane.cfg"), true, false},
        {home.dir / ".tolvane.save3.dat.bak", true, false},
    };
    // Every file is in place before the one call below, so the files to be kept lie right beside
    // those to be removed.
    for (const auto& c : cases) Put(c.file, c.old);
    Remove_Interrupted_Saves();
    for (const auto& c : cases) EXPECT_EQ(std::filesystem::exists(c.file), !c.cleared) << c.file;
}

TEST(Hostile_Saves, ASlotThatLinksToARegularSaveStillRestores) {
    Scratch_Home home;
    const Bytes file = Slot_File_Of(Snapshot_In(Season::QUAKE));
    Write_Bytes(home.dir / "synced-save.dat", file);
    std::filesystem::create_symlink(home.dir / "synced-save.dat", home.Slot_File(5));
    Game_Data current(std::make_shared<Game_Random>(1), MenuCommand::BEGINNER);
    Load_Result r = Load(current, MenuCommand::SAVE5);
    EXPECT_TRUE(r.data) << r.error.value_or("");
    // The label is read through the link as well and comes back at its full width of HEADER_SIZE
    // characters.
    EXPECT_EQ(Get_Info(MenuCommand::SAVE5), std::string(HEADER_SIZE, ' '));
}

// The mode a new file gets under `mask`.
mode_t Mode_Under(mode_t mask, const std::function<std::filesystem::path()>& write) {
    // The umask belongs to the whole process. It is put back straight after the write, so that
    // later tests create their files as before.
    const mode_t old = ::umask(mask);
    const std::filesystem::path made = write();
    ::umask(old);
    struct stat info {};
    EXPECT_EQ(::stat(made.c_str(), &info), 0) << made;
    // Keeps the nine permission bits and drops the bits for the kind of file, so the result can be
    // compared with a plain mode.
    return info.st_mode & 0777;
}

TEST(Hostile_Saves, NewSavesAreCreatedWithTheUsersUmask) {
    Scratch_Home home;
    Game_Data g(std::make_shared<Game_Random>(4), MenuCommand::BEGINNER);
    for (mode_t mask : {mode_t{077}, mode_t{022}, mode_t{002}, mode_t{0}}) {
        SCOPED_TRACE(mask);
        // A save that is there keeps its own mode.
        std::filesystem::remove(home.Slot_File(2));
        const mode_t mode = Mode_Under(mask, [&] {
            // EXPECT and not ASSERT, since this lambda has to return a path.
            EXPECT_EQ(Save(g, MenuCommand::SAVE2, "private"), std::nullopt);
            return home.Slot_File(2);
        });
        // For a umask of 077 this is 0600, for 022 it is 0644, for 002 it is 0664, and for 0 the
        // full 0666.
        EXPECT_EQ(mode, 0666 & ~mask);
    }
    // Only the slot file is left: the temporary file was renamed over it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home.dir.path()), {}), 1);
}

// The alien's current target, or its next one, that is a building; none if it has none.
std::shared_ptr<Building> Target_Of(const Alien& a) {
    // A target need not have a building, so its item is tested too. If the current target has
    // none, the search goes on in the list.
    if (a.current_target && a.current_target->item) return a.current_target->item;
    for (const auto& d : a.targets) {
        if (d->item) return d->item;
    }
    return nullptr;
}

TEST(Hostile_Saves, AnAlienHeadingForABuildingAlreadyGoneIsSavedAndPlaysOnAlike) {
    Scratch_Home home;
    Feedback_Recorder quiet;
    // Waits until some alien that is not done has a building as its target, as the case cannot be
    // set up without one.
    auto driver = Game_In(Season::ALIEN, [](const Game_Data& g) {
        if (!Aliens(g)) return false;
        for (const Alien& a : Aliens(g)->alien_list) {
            if (!a.done && Target_Of(a)) return true;
        }
        return false;
    });
    Game_Data& original = driver->Game();
    auto& season = Alien_Season_Of(original);
    std::shared_ptr<Building> gone;
    for (const Alien& a : season.alien_list) {
        // The last match wins; any one will do.
        if (!a.done && Target_Of(a)) gone = Target_Of(a);
    }
    ASSERT_TRUE(gone);
    // Another alien of the wave destroyed it, and the season's targets were computed again
    // (tech level 1.7 and above): it is in none of the network's lists nor the season's.
    original.net->Destroy(gone, "aliens");
    // The building is destroyed but its object lives on, held by the alien's target and by `gone`.
    ASSERT_TRUE(gone->Is_Destroyed());
    // After this the alien's own target is what still leads to the building, so the save has to
    // find it by that way.
    std::erase_if(season.target_list, [&](const Destination_Ref& d) { return d->item == gone; });
    season.alien_tech_level = 1.7;

    const auto error = Save(original, MenuCommand::SAVE1, "gone");
    ASSERT_EQ(error, std::nullopt) << *error;
    Load_Result loaded = Load(original, MenuCommand::SAVE1);
    ASSERT_TRUE(loaded.data) << loaded.error.value_or("");
    Game_Data& restored = *loaded.data;
    bool still_aimed = false;
    for (const Alien& a : Alien_Season_Of(restored).alien_list) {
        const auto t = Target_Of(a);
        still_aimed = still_aimed || (t && t->Is_Destroyed());
    }
    // If the restored aliens had lost their target, the comparison below would say nothing about
    // the case this test is for.
    EXPECT_TRUE(still_aimed);

    // The same generator for both from here on; they must stay equal value for value.
    original.net->demo = std::make_shared<Game_Random>(977);
    // A second generator with the same seed, not the same object. If the games shared one, each
    // would take numbers meant for the other and they would drift apart.
    restored.net->demo = std::make_shared<Game_Random>(977);
    // Each game needs its own frame state, as it is carried from one day's play to the next.
    Frame_State f1, f2;
    f1.cur_time = original.game_time.time();
    f2.cur_time = restored.game_time.time();
    const int start = original.game_time.Get_Day();
    for (int day = start + 1; day <= start + 40; ++day) {
        // Plays just up to the start of `day`: from time 45.3 to day 46 that is 0.7 days. Small
        // overshoots therefore do not add up over the 40 days.
        Play_Unattended(original, f1, day - original.game_time.time());
        Play_Unattended(restored, f2, day - restored.game_time.time());
        // Compared each day, so a failure names the first day on which the two games differ.
        ASSERT_EQ(Encode_Snapshot(original), Encode_Snapshot(restored)) << "day " << day;
        // Comes after the comparison, so the day on which the game ends is still compared. After
        // that nothing moves any more.
        if (!original.game_running) break;
    }
}

}  // namespace
}  // namespace tolvane
