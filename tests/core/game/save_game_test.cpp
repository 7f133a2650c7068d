// Saved games: slot names and labels, snapshots that restore the whole game with its shared
// items, crash-safe saves, damaged slot files, and the end of a recording at a save or restore.
#include "game/save_game.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "app/app_test_support.h"
#include "base/difficulty.h"
#include "core/game/recording_tools.h"
#include "core/game/scratch_home.h"
#include "core/seasons/season_fixtures.h"
#include "game/driver.h"
#include "game/scripted_player.h"
#include "game/snapshot.h"
#include "seasons/alien_invasion.h"
#include "seasons/quakes.h"
#include "seasons/storms.h"

namespace tolvane {
namespace {

using namespace testing_support;
using testing::CwdGuard;
using testing::EnvGuard;
using testing::TempDir;

using Bytes = std::vector<std::uint8_t>;

using testing_support::Scratch_Home;

Bytes Read_Bytes(const std::filesystem::path& path) {
    const auto text = testing::Read_File(path);
    if (!text) return {};
    return Bytes(text->begin(), text->end());
}

void Write_Bytes(const std::filesystem::path& path, const Bytes& bytes) {
    testing::Write_File(path, std::string(bytes.begin(), bytes.end()));
}

// A Beginner game played by the scripted builder from a fixed seed. The seasons are pushed on
// after 20 days each, so that every season is reached quickly with damage behind it; the game
// stops in `season` as soon as `ready` holds.
std::unique_ptr<Driver> Game_In(Season season, const std::function<bool(const Game_Data&)>& ready,
                                std::uint64_t seed = 3) {
    Driver_Options options;
    options.level = MenuCommand::BEGINNER;
    options.seed = seed;
    auto driver = std::make_unique<Driver>(options);
    driver->Set_Script(Builder_Script());
    driver->Run_Until_Day(30.0);
    for (Season next : {Season::ALIEN, Season::QUAKE, Season::STORM}) {
        if (driver->Game().season == season) break;
        driver->Game().Advance_Season_Cheat();
        driver->Frame();
        EXPECT_EQ(driver->Game().season, next);
        if (next != season) driver->Run_Until_Day(driver->Game().game_time.time() + 20.0);
    }
    const double give_up = driver->Game().game_time.time() + 100.0;
    while (driver->Running() && !ready(driver->Game()) && driver->Game().game_time.time() < give_up)
        driver->Frame();
    EXPECT_TRUE(ready(driver->Game())) << "the game never got ready";
    return driver;
}

bool Aliens_In_Flight(const Game_Data& g) {
    if (g.season_fx->Kind() != Season_Kind::ALIEN) return false;
    for (const Alien& a : static_cast<const Alien_Season&>(*g.season_fx).alien_list) {
        if (a.pos && a.current_target && !a.done) return true;
    }
    return false;
}

bool Fault_Line_Open(const Game_Data& g) {
    if (g.season_fx->Kind() != Season_Kind::QUAKE) return false;
    const auto& q = static_cast<const Quake_Season&>(*g.season_fx);
    return q.Shows_Fault_Line() && q.unfurling > 0;
}

bool Storms_Out(const Game_Data& g) {
    return g.season_fx->Kind() == Season_Kind::STORM &&
           !static_cast<const Storm_Season&>(*g.season_fx).storms.empty();
}

// Whether the game still refers to an item that has been destroyed.
bool Holds_Destroyed(const Game_Data& g) {
    for (const Pipe_Grid* grid : {static_cast<const Pipe_Grid*>(&g.net->pipe_grid),
                                  static_cast<const Pipe_Grid*>(&g.net->storm_pipe_grid)}) {
        for (const auto& [square, pipes] : grid->pipe_grid) {
            for (const auto& p : pipes) {
                if (p->Is_Destroyed()) return true;
            }
        }
    }
    for (const auto& b : g.net->popups) {
        if (b->Is_Destroyed()) return true;
    }
    if (g.season_fx->Kind() == Season_Kind::ALIEN) {
        for (const auto& d : static_cast<const Alien_Season&>(*g.season_fx).target_list) {
            if (d->item && d->item->Is_Destroyed()) return true;
        }
    }
    return false;
}

struct Season_Case {
    const char* name;
    Season season;
    std::function<bool(const Game_Data&)> ready;
};

const std::vector<Season_Case>& Season_Cases() {
    static const std::vector<Season_Case> cases = {
        {"quiet", Season::QUIET, [](const Game_Data&) { return true; }},
        {"aliens in flight", Season::ALIEN, Aliens_In_Flight},
        {"fault line open", Season::QUAKE, Fault_Line_Open},
        {"storms out", Season::STORM, Storms_Out},
    };
    return cases;
}

TEST(Save_Game, SaveLoadAndSaveAgainGivesTheSameFileInEverySeason) {
    Scratch_Home home;
    for (const Season_Case& c : Season_Cases()) {
        SCOPED_TRACE(c.name);
        auto driver = Game_In(c.season, c.ready);
        Game_Data& g = driver->Game();
        // A pipe destroyed just now is still listed in the squares it crossed.
        ASSERT_FALSE(g.net->pipe_list.empty());
        g.net->Destroy(g.net->pipe_list.back());
        ASSERT_TRUE(Holds_Destroyed(g));

        ASSERT_EQ(Save(g, MenuCommand::SAVE1, "first"), std::nullopt);
        Load_Result loaded = Load(g, MenuCommand::SAVE1);
        ASSERT_TRUE(loaded.data) << loaded.error.value_or("");
        EXPECT_FALSE(loaded.error);
        ASSERT_EQ(Save(*loaded.data, MenuCommand::SAVE2, "first"), std::nullopt);
        EXPECT_EQ(Read_Bytes(home.Slot_File(1)), Read_Bytes(home.Slot_File(2)));

        const Game_Data& r = *loaded.data;
        EXPECT_EQ(r.game_time.Get_Day(), g.game_time.Get_Day());
        EXPECT_EQ(r.season, g.season);
        EXPECT_EQ(r.season_fx->Kind(), g.season_fx->Kind());
        EXPECT_EQ(r.season_ends, g.season_ends);
        EXPECT_EQ(r.season_effect, g.season_effect);
        EXPECT_EQ(r.historian, g.historian);
        EXPECT_EQ(r.net->node_list.size(), g.net->node_list.size());
        EXPECT_EQ(r.net->pipe_list.size(), g.net->pipe_list.size());
        EXPECT_TRUE(Holds_Destroyed(r));
        // Both go on with a fresh generator and nothing recorded.
        EXPECT_TRUE(g.net->demo->Has_Generator());
        EXPECT_TRUE(r.net->demo->Has_Generator());
        EXPECT_NE(r.net->demo.get(), g.net->demo.get());
    }
}

// The season objects of a restored game point at the restored network, as do its aliens
// and storms, and their destinations are the restored items themselves.
TEST(Save_Game, RestoredSeasonsPointAtTheRestoredNetwork) {
    Scratch_Home home;
    for (const Season_Case& c : Season_Cases()) {
        SCOPED_TRACE(c.name);
        auto driver = Game_In(c.season, c.ready);
        ASSERT_EQ(Save(driver->Game(), MenuCommand::SAVE0, ""), std::nullopt);
        Load_Result loaded = Load(driver->Game(), MenuCommand::SAVE0);
        ASSERT_TRUE(loaded.data);
        const Game_Data& r = *loaded.data;
        Network* net = r.net.get();
        EXPECT_EQ(r.season_fx->net, net);
        if (r.season_fx->Kind() == Season_Kind::STORM) {
            for (const Storm& s : static_cast<const Storm_Season&>(*r.season_fx).storms)
                EXPECT_EQ(s.net, net);
        }
        if (r.season_fx->Kind() == Season_Kind::ALIEN) {
            const auto& season = static_cast<const Alien_Season&>(*r.season_fx);
            const auto& before = static_cast<const Alien_Season&>(*driver->Game().season_fx);
            // Where a wave and the season's list share a destination, so do their copies.
            const auto place = [](const Alien_Season& s, const Destination_Ref& d) {
                return std::find(s.target_list.begin(), s.target_list.end(), d) - s.target_list.begin();
            };
            ASSERT_EQ(season.alien_list.size(), before.alien_list.size());
            for (std::size_t i = 0; i < season.alien_list.size(); ++i) {
                const Alien& a = season.alien_list[i];
                EXPECT_EQ(a.net, net);
                ASSERT_EQ(a.targets.size(), before.alien_list[i].targets.size());
                for (std::size_t k = 0; k < a.targets.size(); ++k) {
                    EXPECT_EQ(place(season, a.targets[k]), place(before, before.alien_list[i].targets[k]));
                }
                if (a.current_target && a.current_target->item && !a.current_target->item->Is_Destroyed() &&
                    a.current_target->item->Is_Node()) {
                    EXPECT_EQ(Ground_Item_At(*net, a.current_target->item->pos), a.current_target->item);
                }
            }
        }
    }
}

struct No_Actions : Action_Player, Special_Action_Target {
    void Playback_Action(std::string_view, const std::vector<std::uint8_t>&) override {}
    void Special_Action(std::string_view) override {}
};

// One frame of an unattended game, in the loop's order. Nobody tends the network, so the
// countdown is called off every frame: the game runs on through every season.
void Play_Frame(Game_Data& g, Frame_State& frame) {
    const bool paused = !g.game_running;
    No_Actions none;
    g.game_ends_at.reset();
    g.Advance_Clock(frame, paused, *g.net->demo);
    g.Check_Pressure(frame, paused);
    g.Season_Frame(paused);
    g.Run_Timers(frame, paused);
    g.Check_End(frame, paused, *g.net->demo);
    g.Sample_History(frame, paused);
    g.Replay_Actions(paused, *g.net->demo, none, none);
}

TEST(Save_Game, ARestoredGameGoesOnExactlyAsTheOriginal) {
    Scratch_Home home;
    Feedback_Recorder quiet;
    auto driver = Game_In(Season::ALIEN, Aliens_In_Flight);
    Game_Data& original = driver->Game();
    ASSERT_EQ(Save(original, MenuCommand::SAVE4, "x"), std::nullopt);
    Load_Result loaded = Load(original, MenuCommand::SAVE4);
    ASSERT_TRUE(loaded.data);
    Game_Data& restored = *loaded.data;

    // The same generator seed for both from here on.
    original.net->demo = std::make_shared<Game_Random>(977);
    restored.net->demo = std::make_shared<Game_Random>(977);
    Frame_State f1, f2;
    const int start = original.game_time.Get_Day();
    std::set<Season> seen;
    for (int day = start + 1; day <= start + 300; ++day) {
        // An ended game's clock stands still: it ends in the same frame in both or the
        // snapshots differ.
        while (original.game_running && original.game_time.time() < day) Play_Frame(original, f1);
        while (restored.game_running && restored.game_time.time() < day) Play_Frame(restored, f2);
        seen.insert(original.season);
        ASSERT_EQ(Encode_Snapshot(original), Encode_Snapshot(restored)) << "day " << day;
        if (!original.game_running) break;
    }
    // The comparison ran through the following seasons.
    EXPECT_EQ(seen, (std::set<Season>{Season::ALIEN, Season::QUAKE, Season::STORM}));
}

TEST(Save_Game, SharedItemsStaySharedAfterARestore) {
    Scratch_Home home;
    auto driver = Game_In(Season::QUIET, [](const Game_Data&) { return true; });
    ASSERT_EQ(Save(driver->Game(), MenuCommand::SAVE0, ""), std::nullopt);
    Load_Result loaded = Load(driver->Game(), MenuCommand::SAVE0);
    ASSERT_TRUE(loaded.data);
    Network& net = *loaded.data->net;

    // A junction or steam maker with pipes, other than the City.
    std::shared_ptr<Node> victim;
    for (const auto& n : net.node_list) {
        if (n != net.hub && !n->pipes.empty()) victim = n;
    }
    ASSERT_TRUE(victim);
    const std::shared_ptr<Item> on_ground = Ground_Item_At(net, victim->pos);
    ASSERT_EQ(on_ground, victim);
    const auto pipes = victim->pipes;
    for (const auto& p : pipes) {
        // The pipe in the node's list is the one in the network's list and in its squares.
        EXPECT_NE(std::find(net.pipe_list.begin(), net.pipe_list.end(), p), net.pipe_list.end());
        const auto& in_square = net.pipe_grid.Get_Pipes(net.pipe_grid.Get_Path(*p->n1, *p->n2).front());
        EXPECT_NE(std::find(in_square.begin(), in_square.end(), p), in_square.end());
    }

    net.Destroy(on_ground);
    EXPECT_EQ(std::find(net.node_list.begin(), net.node_list.end(), victim), net.node_list.end());
    EXPECT_TRUE(victim->Is_Destroyed());
    for (const auto& p : pipes) {
        EXPECT_TRUE(p->Is_Destroyed());
        EXPECT_EQ(std::find(net.pipe_list.begin(), net.pipe_list.end(), p), net.pipe_list.end());
        const auto& other = p->Other_End(*victim);
        EXPECT_EQ(std::find(other->pipes.begin(), other->pipes.end(), p), other->pipes.end());
    }
    EXPECT_TRUE(victim->pipes.empty());
}

TEST(Save_Game, SlotNumbersAndFileNames) {
    struct Case {
        MenuCommand command;
        int number;
    };
    for (const Case& c :
         {Case{MenuCommand::SAVE0, 0}, Case{MenuCommand::SAVE3, 3}, Case{MenuCommand::SAVE9, 9},
          Case{MenuCommand::UNUSED, -1}, Case{MenuCommand::CANCEL, -1}, Case{MenuCommand::EXPERT, -1}}) {
        EXPECT_EQ(Get_Number(c.command), c.number) << Name_Of(c.command);
    }
    EXPECT_THROW(Make_Save_Name(MenuCommand::CANCEL), std::invalid_argument);

    TempDir home, appdata, work;
    {
        EnvGuard h("HOME", home.path().string());
        EnvGuard a("APPDATA", appdata.path().string());
        EXPECT_EQ(Make_Save_Name(MenuCommand::SAVE0), (home / ".tolvane.save0.dat").string());
    }
    {
        EnvGuard h("HOME", std::nullopt);
        EnvGuard a("APPDATA", appdata.path().string());
        EXPECT_EQ(Make_Save_Name(MenuCommand::SAVE9), (appdata / ".tolvane.save9.dat").string());
    }
    {
        EnvGuard h("HOME", std::nullopt);
        EnvGuard a("APPDATA", std::nullopt);
        CwdGuard cwd(work.path());
        EXPECT_EQ(Make_Save_Name(MenuCommand::SAVE3), "save3.dat");
        // The save itself lands there and restores from there.
        Game_Data g(std::make_shared<Game_Random>(1), MenuCommand::BEGINNER);
        ASSERT_EQ(Save(g, MenuCommand::SAVE3, "here"), std::nullopt);
        EXPECT_TRUE(std::filesystem::exists(work / "save3.dat"));
        EXPECT_TRUE(Load(g, MenuCommand::SAVE3).data);
        // Nothing is left beside it.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(work.path()), {}), 1);
    }
}

TEST(Save_Game, LabelsAreCutOrPaddedToTheirSize) {
    Scratch_Home home;
    Game_Data g(std::make_shared<Game_Random>(1), MenuCommand::BEGINNER);
    const std::string hundred(100, 'a');
    // "é" is two bytes; one that would be cut in half at byte 100 is dropped whole.
    const std::string split = std::string(99, 'b') + "\xC3\xA9";
    const std::string ends_at_cut = std::string(98, 'c') + "\xC3\xA9";
    struct Case {
        const char* name;
        std::string text;
        std::string stored;
    };
    const std::vector<Case> cases = {
        {"100 bytes", hundred, hundred},
        {"101 bytes", hundred + "z", hundred},
        {"5 bytes", "Day 1", "Day 1" + std::string(95, ' ')},
        {"empty", "", std::string(100, ' ')},
        {"character split by the cut", split, std::string(99, 'b') + " "},
        {"character ending at the cut", ends_at_cut + "more", ends_at_cut},
        {"label of the game screen", "Day 42 - Storm season - Tue Dec 15 10:00:00 2026",
         "Day 42 - Storm season - Tue Dec 15 10:00:00 2026" + std::string(52, ' ')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Make_Label(c.text), c.stored);
        ASSERT_EQ(Save(g, MenuCommand::SAVE5, c.text), std::nullopt);
        const Bytes file = Read_Bytes(home.Slot_File(5));
        ASSERT_GE(file.size(), HEADER_SIZE);
        EXPECT_EQ(std::string(file.begin(), file.begin() + HEADER_SIZE), c.stored);
        EXPECT_EQ(Get_Info(MenuCommand::SAVE5), c.stored);
    }
}

TEST(Save_Game, SlotsWithoutAReadableLabelHaveNoInfo) {
    Scratch_Home home;
    EXPECT_EQ(Get_Info(MenuCommand::SAVE0), std::nullopt) << "no file";
    Write_Bytes(home.Slot_File(1), {});
    EXPECT_EQ(Get_Info(MenuCommand::SAVE1), std::nullopt) << "0 bytes";
    Write_Bytes(home.Slot_File(2), {'D', 'a', 'y', 0xFF, 0xFE});
    EXPECT_EQ(Get_Info(MenuCommand::SAVE2), std::nullopt) << "not UTF-8";
    // Overlong forms of "/" and of U+007F: their lead bytes C0 and C1 start no character.
    for (const Bytes& overlong : {Bytes{'D', 0xC0, 0xAF}, Bytes{'D', 0xC1, 0xBF}}) {
        Write_Bytes(home.Slot_File(4), overlong);
        EXPECT_EQ(Get_Info(MenuCommand::SAVE4), std::nullopt) << "overlong lead byte " << int(overlong[1]);
    }
    Write_Bytes(home.Slot_File(3), {'D', 'a', 'y'});
    EXPECT_EQ(Get_Info(MenuCommand::SAVE3), "Day") << "a short file gives what it holds";
    EXPECT_EQ(Get_Info(MenuCommand::CANCEL), std::nullopt);
}

TEST(Save_Game, ASaveFromAnotherVersionIsRefused) {
    Scratch_Home home;
    Game_Data saved(std::make_shared<Game_Random>(1), MenuCommand::BEGINNER);
    saved.version = VersionType{1, 5, 0};
    ASSERT_EQ(Save(saved, MenuCommand::SAVE0, "old"), std::nullopt);

    Game_Data newer(std::make_shared<Game_Random>(2), MenuCommand::BEGINNER);
    for (VersionType v : {VersionType{1, 5, 1}, VersionType{1, 6, 0}, VersionType{2, 5, 0}}) {
        newer.version = v;
        Load_Result r = Load(newer, MenuCommand::SAVE0);
        EXPECT_FALSE(r.data);
        EXPECT_EQ(r.error, std::string(WRONG_VERSION));
    }
    newer.version = VersionType{1, 5, 0};
    EXPECT_TRUE(Load(newer, MenuCommand::SAVE0).data);
}

// Runs a game a little further and saves it again: it is still playable.
void Expect_Playable(Driver& driver) {
    const double t = driver.Game().game_time.time();
    driver.Run_Until_Day(t + 2.0);
    EXPECT_GT(driver.Game().game_time.time(), t);
    EXPECT_TRUE(driver.Game().net->demo->Has_Generator());
}

TEST(Save_Game, AFailedSaveLeavesTheOldSlotAsItWas) {
    Scratch_Home home;
    auto driver = Game_In(Season::QUIET, [](const Game_Data&) { return true; });
    ASSERT_EQ(Save(driver->Game(), MenuCommand::SAVE6, "old save"), std::nullopt);
    const Bytes old = Read_Bytes(home.Slot_File(6));
    driver->Run_Until_Day(driver->Game().game_time.time() + 5.0);

    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::function<void()> restore;
    };
    const std::vector<Case> cases = {
        {"disk full half-way", [&] { Set_Save_Write_Limit(old.size() / 2); },
         [] { Set_Save_Write_Limit(std::nullopt); }},
        {"disk full at once", [] { Set_Save_Write_Limit(0); }, [] { Set_Save_Write_Limit(std::nullopt); }},
        {"sync fails", [] { Set_Save_Sync_Failure(EIO); }, [] { Set_Save_Sync_Failure(std::nullopt); }},
        {"directory not writable", [&] { ::chmod(home.dir.path().c_str(), 0555); },
         [&] { ::chmod(home.dir.path().c_str(), 0755); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        // Permissions do not stop the superuser; that case needs an ordinary user.
        const bool blocked =
            std::string(c.name) != "directory not writable" || ::access(home.dir.path().c_str(), W_OK) != 0;
        const auto error = Save(driver->Game(), MenuCommand::SAVE6, "new save");
        c.restore();
        if (!blocked) {
            // The save went through; put the old file back for the cases that follow.
            Write_Bytes(home.Slot_File(6), old);
            continue;
        }
        ASSERT_TRUE(error);
        EXPECT_EQ(error->rfind(std::string(SAVE_ERROR), 0), 0u) << *error;
        EXPECT_GT(error->size(), SAVE_ERROR.size());
        EXPECT_EQ(Read_Bytes(home.Slot_File(6)), old);
        // No temporary file is left behind.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home.dir.path()), {}), 1);
        Expect_Playable(*driver);
    }
    // A home directory that does not exist.
    {
        EnvGuard gone("HOME", (home.dir / "gone").string());
        const auto error = Save(driver->Game(), MenuCommand::SAVE6, "new save");
        ASSERT_TRUE(error);
        EXPECT_EQ(error->rfind(std::string(SAVE_ERROR), 0), 0u);
        EXPECT_FALSE(std::filesystem::exists(home.dir / "gone"));
    }
    EXPECT_EQ(Read_Bytes(home.Slot_File(6)), old);
    Expect_Playable(*driver);
    EXPECT_EQ(Save(driver->Game(), MenuCommand::SAVE6, "new save"), std::nullopt);
    EXPECT_NE(Read_Bytes(home.Slot_File(6)), old);
}

// A real save of a game in the storm season, as bytes.
const Bytes& Real_Save() {
    static const Bytes bytes = [] {
        Scratch_Home home;
        auto driver = Game_In(Season::STORM, Storms_Out);
        EXPECT_EQ(Save(driver->Game(), MenuCommand::SAVE0, "real"), std::nullopt);
        return Read_Bytes(home.Slot_File(0));
    }();
    return bytes;
}

TEST(Save_Game, DamagedSlotFilesGiveTheirErrorAndChangeNothing) {
    Scratch_Home home;
    const Bytes& real = Real_Save();
    ASSERT_GT(real.size(), HEADER_SIZE + 100);
    Bytes other_version = real;
    other_version[HEADER_SIZE + 4 + 8] ^= 1;  // the version's increment
    std::mt19937 noise(5);
    Bytes random_after_label(real.begin(), real.begin() + HEADER_SIZE);
    for (int i = 0; i < 4000; ++i) random_after_label.push_back(static_cast<std::uint8_t>(noise()));
    Bytes trailing = real;
    trailing.push_back(0);

    struct Case {
        std::string name;
        Bytes file;
        std::string error_start;
    };
    std::vector<Case> cases = {
        {"0 bytes", {}, std::string(RESTORE_ERROR)},
        {"label only", Bytes(real.begin(), real.begin() + HEADER_SIZE), std::string(RESTORE_ERROR)},
        {"label cut", Bytes(real.begin(), real.begin() + 50), std::string(RESTORE_ERROR)},
        {"random bytes after the label", random_after_label, std::string(RESTORE_ERROR)},
        {"a byte too many", trailing, std::string(RESTORE_ERROR)},
        {"other version", other_version, std::string(WRONG_VERSION)},
    };
    for (std::size_t cut :
         {HEADER_SIZE + 3, HEADER_SIZE + 17, HEADER_SIZE + 500, real.size() / 2, real.size() - 1}) {
        cases.push_back({"cut at " + std::to_string(cut), Bytes(real.begin(), real.begin() + cut),
                         std::string(RESTORE_ERROR)});
    }

    Game_Data current(std::make_shared<Game_Random>(1), MenuCommand::EXPERT);
    const Bytes before = Encode_Snapshot(current);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write_Bytes(home.Slot_File(7), c.file);
        ::testing::internal::CaptureStdout();
        Load_Result r = Load(current, MenuCommand::SAVE7);
        const std::string printed = ::testing::internal::GetCapturedStdout();
        EXPECT_FALSE(r.data);
        ASSERT_TRUE(r.error);
        EXPECT_EQ(r.error->rfind(c.error_start, 0), 0u) << *r.error;
        // The restore error is printed as well; the version error only returned.
        EXPECT_EQ(printed, c.error_start == RESTORE_ERROR ? *r.error + "\n" : "");
    }
    EXPECT_EQ(Encode_Snapshot(current), before);
}

// Every 4-byte field, set to a value far out of range, is refused with the restore error or
// still loads; counts and references are caught before they are used.
TEST(Save_Game, NoFieldOutOfRangeGetsPastTheChecks) {
    Game_Data early(std::make_shared<Game_Random>(3), MenuCommand::INTERMEDIATE);
    early.Pre_Save();
    Bytes file(HEADER_SIZE, ' ');
    const Bytes snapshot = Encode_Snapshot(early);
    file.insert(file.end(), snapshot.begin(), snapshot.end());

    int counts = 0, references = 0;
    for (std::size_t at = HEADER_SIZE + 16; at + 4 <= file.size(); ++at) {
        Bytes damaged = file;
        for (int k = 0; k < 4; ++k) damaged[at + k] = k == 3 ? 0x00 : 0xFE;
        ::testing::internal::CaptureStdout();
        Load_Result r = Load_Bytes(VERSION, damaged);
        ::testing::internal::GetCapturedStdout();
        ASSERT_EQ(r.data == nullptr, r.error.has_value());
        if (!r.error) continue;
        ASSERT_EQ(r.error->rfind(std::string(RESTORE_ERROR), 0), 0u) << *r.error;
        counts += r.error->find("count larger") != std::string::npos;
        references += r.error->find("bad reference") != std::string::npos;
    }
    EXPECT_GT(counts, 0);
    EXPECT_GT(references, 0);
}

// Where `pattern` (none for any byte) occurs in `bytes`.
std::vector<std::size_t> Find(const Bytes& bytes, const std::vector<std::optional<std::uint8_t>>& pattern) {
    std::vector<std::size_t> found;
    for (std::size_t at = 0; at + pattern.size() <= bytes.size(); ++at) {
        bool match = true;
        for (std::size_t k = 0; k < pattern.size() && match; ++k)
            match = !pattern[k] || bytes[at + k] == *pattern[k];
        if (match) found.push_back(at);
    }
    return found;
}

// Adds a number to a pattern as the snapshot writes it.
void Word(std::vector<std::optional<std::uint8_t>>& pattern, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) pattern.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void Put_Word(Bytes& bytes, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A new game with two finished nodes joined by a pipe, the pipe's popup showing, and the
// first node also listed on the square below its own. Pipes come last in the item table.
struct Boundary_Game {
    Boundary_Game()
        : g(std::make_unique<Game_Data>(std::make_shared<Game_Random>(3), MenuCommand::INTERMEDIATE)) {
        Network& net = *g->net;
        for (int y = 2; y < 46 && !pipe; ++y) {
            for (int x = 2; x < 46 && !pipe; ++x) {
                bool clear = true;
                for (int dx = 0; dx <= 2; ++dx) {
                    for (int dy = 0; dy <= 1; ++dy) clear = clear && !net.ground_grid.count({x + dx, y + dy});
                }
                if (!clear || net.Get_Pipe({x + 1, y})) continue;
                n1 = std::make_shared<Node>(GridPosition{x, y});
                n2 = std::make_shared<Node>(GridPosition{x + 2, y});
                net.Add_Finished_Node(n1);
                net.Add_Finished_Node(n2);
                pipe = net.Add_Pipe(n1, n2);
                if (!pipe) throw std::logic_error("pipe refused");
            }
        }
        net.Popup(pipe);
        net.ground_grid[{n1->pos.x, n1->pos.y + 1}] = n1;
    }
    // The file of the game as it now stands, label included.
    Bytes File() {
        g->Pre_Save();
        Bytes file(HEADER_SIZE, ' ');
        const Bytes snapshot = Encode_Snapshot(*g);
        file.insert(file.end(), snapshot.begin(), snapshot.end());
        return file;
    }
    // The number of items in the table, written after the header and the system text.
    std::uint32_t Items(const Bytes& file) const {
        const std::size_t at = HEADER_SIZE + 16 + 4 + g->sysinfo.size() + 1;
        return file[at] | file[at + 1] << 8 | file[at + 2] << 16 |
               static_cast<std::uint32_t>(file[at + 3]) << 24;
    }
    // The popup list's one reference (to the pipe): where the file differs from one whose
    // popup is the first node. The network's redraw flag is the byte before the list's count.
    std::size_t Popup_Reference(const Bytes& file) const {
        const auto shown = g->net->popups;
        g->net->popups = {n1};
        const Bytes snapshot = Encode_Snapshot(*g);
        g->net->popups = shown;
        const auto differ =
            std::mismatch(file.begin() + HEADER_SIZE, file.end(), snapshot.begin(), snapshot.end());
        if (differ.first == file.end()) throw std::logic_error("the popup list is not where expected");
        return static_cast<std::size_t>(differ.first - file.begin());
    }
    // The ground grid's entries of the first node: its own square, then the one below.
    std::size_t Square_Below(const Bytes& file) const {
        std::vector<std::optional<std::uint8_t>> pattern;
        Word(pattern, n1->pos.x);
        Word(pattern, n1->pos.y);
        for (int i = 0; i < 4; ++i) pattern.push_back(std::nullopt);
        Word(pattern, n1->pos.x);
        Word(pattern, n1->pos.y + 1);
        const auto found = Find(file, pattern);
        if (found.size() != 1) throw std::logic_error("the ground entries are not where expected");
        return found[0] + 12;
    }

    std::unique_ptr<Game_Data> g;
    std::shared_ptr<Node> n1, n2;
    std::shared_ptr<Pipe> pipe;
};

// Each of the reader's checks, tried at its boundary on a real game: the first damaged value
// is refused with the restore error naming it, and the last good one still loads.
TEST(Save_Game, EachCheckRefusesItsValueAtTheBoundary) {
    constexpr double tiny = std::numeric_limits<double>::denorm_min();
    struct Case {
        const char* name;
        std::function<void(Boundary_Game&)> change;          // to the game before it is encoded
        std::function<void(Boundary_Game&, Bytes&)> damage;  // to its file afterwards, if any
        const char* message;                                 // in the restore error; none: it loads
    };
    const std::vector<Case> cases = {
        {"the game as it is", {}, {}, nullptr},
        {"a popup of the last item",
         {},
         [](Boundary_Game& b, Bytes& f) { Put_Word(f, b.Popup_Reference(f), b.Items(f) - 1); },
         nullptr},
        {"a reference one past the item table",
         {},
         [](Boundary_Game& b, Bytes& f) { Put_Word(f, b.Popup_Reference(f), b.Items(f)); },
         "bad reference"},
        {"the smallest capacitance",
         [](Boundary_Game& b) { b.n1->steam.capacitance = SAVED_MIN_CAPACITANCE; },
         {},
         nullptr},
        {"a capacitance just below the smallest",
         [](Boundary_Game& b) { b.n1->steam.capacitance = std::nextafter(SAVED_MIN_CAPACITANCE, 0.0); },
         {},
         "steam capacitance"},
        {"zero capacitance",
         [](Boundary_Game& b) { b.n1->steam.capacitance = 0.0; },
         {},
         "steam capacitance"},
        {"a pipe of length 0", [](Boundary_Game& b) { b.pipe->length = 0.0; }, {}, nullptr},
        {"a negative pipe length", [](Boundary_Game& b) { b.pipe->length = -tiny; }, {}, "pipe length"},
        {"a pipe with one node at both ends",
         [](Boundary_Game& b) { b.pipe->n2 = b.pipe->n1; },
         {},
         "one node at both ends"},
        {"a position at the far corner",
         [](Boundary_Game& b) {
             b.n1->pos = {49, 49};
         },
         {},
         nullptr},
        {"a position out in x only",
         [](Boundary_Game& b) {
             b.n1->pos = {50, 49};
         },
         {},
         "square"},
        {"a position out in y only",
         [](Boundary_Game& b) {
             b.n1->pos = {49, 50};
         },
         {},
         "square"},
        {"a position below 0 in y only",
         [](Boundary_Game& b) {
             b.n1->pos = {0, -1};
         },
         {},
         "square"},
        {"a sprite width of 1", [](Boundary_Game& b) { b.n1->draw_obj.width = 1; }, {}, nullptr},
        {"a sprite width of 0", [](Boundary_Game& b) { b.n1->draw_obj.width = 0; }, {}, "sprite width"},
        {"health at the maximum", [](Boundary_Game& b) { b.n1->health = b.n1->max_health; }, {}, nullptr},
        {"health above the maximum",
         [](Boundary_Game& b) { b.n1->health = b.n1->max_health + 1; },
         {},
         "health"},
        {"a ground square listed twice",
         {},
         [](Boundary_Game& b, Bytes& f) { Put_Word(f, b.Square_Below(f) + 4, b.n1->pos.y); },
         "listed twice"},
        {"a flag byte of 1",
         {},
         [](Boundary_Game& b, Bytes& f) { f[b.Popup_Reference(f) - 5] = 1; },
         nullptr},
        {"a flag byte of 2",
         {},
         [](Boundary_Game& b, Bytes& f) { f[b.Popup_Reference(f) - 5] = 2; },
         "bad flag"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Boundary_Game game;
        if (c.change) c.change(game);
        Bytes file = game.File();
        if (c.damage) c.damage(game, file);
        ::testing::internal::CaptureStdout();
        const Load_Result r = Load_Bytes(VERSION, file);
        ::testing::internal::GetCapturedStdout();
        if (!c.message) {
            EXPECT_TRUE(r.data) << r.error.value_or("");
            continue;
        }
        if (!r.error) {
            ADD_FAILURE() << "the damaged game loads";
            continue;
        }
        EXPECT_EQ(r.error->rfind(std::string(RESTORE_ERROR), 0), 0u) << *r.error;
        EXPECT_NE(r.error->find(c.message), std::string::npos) << *r.error;
    }
}

TEST(Save_Game, ASaveOrRestoreEndsTheRecordingCompleteWithOneMessage) {
    Scratch_Home home;
    Feedback_Recorder rec;
    const auto ended = [&] {
        int n = 0;
        for (const auto& m : rec.mail) n += m.first == RECORDING_ENDED;
        return n;
    };
    Driver_Options options;
    options.mode = PlayMode::RECORD;
    options.level = MenuCommand::BEGINNER;
    options.seed = 11;

    // A save.
    options.record_file = Scratch_File("saved-while-recording.rec");
    {
        Driver driver(options);
        driver.Run_Until_Day(3.0);
        ASSERT_TRUE(Is_Recording(driver.Demo()));
        EXPECT_EQ(Save_Game(driver.Game(), driver.Demo(), MenuCommand::SAVE0, "rec"), std::nullopt);
        EXPECT_FALSE(Is_Recording(driver.Demo()));
        EXPECT_EQ(ended(), 1);
        EXPECT_NO_THROW(Read_Packets(options.record_file));
        // A second save has no recording left to end.
        EXPECT_EQ(Save_Game(driver.Game(), driver.Demo(), MenuCommand::SAVE0, "rec"), std::nullopt);
        EXPECT_EQ(ended(), 1);
    }

    // A failed restore changes nothing; a restore ends the recording.
    rec.Clear();
    options.record_file = Scratch_File("restored-while-recording.rec");
    Driver driver(options);
    driver.Run_Until_Day(2.0);
    Load_Result failed = Restore_Game(driver.Game(), driver.Demo(), MenuCommand::SAVE8);
    EXPECT_TRUE(failed.error);
    EXPECT_TRUE(Is_Recording(driver.Demo()));
    EXPECT_EQ(ended(), 0);
    Load_Result restored = Restore_Game(driver.Game(), driver.Demo(), MenuCommand::SAVE0);
    ASSERT_TRUE(restored.data);
    EXPECT_FALSE(Is_Recording(driver.Demo()));
    EXPECT_EQ(ended(), 1);
    const auto packets = Read_Packets(options.record_file);
    ASSERT_GT(packets.size(), 2u);
    EXPECT_EQ(packets[0].name, "GAME");
}

TEST(Save_Game, TheAutosaveIsASlotFileOfItsOwnThatNeverTouchesTheSlots) {
    Scratch_Home home;
    Feedback_Recorder quiet;
    const std::filesystem::path file = home.dir / ".tolvane.autosave.dat";
    EXPECT_EQ(Autosave_Name(), file.string());
    EXPECT_FALSE(Autosave_Exists());
    EXPECT_EQ(Load_Autosave(VERSION).error.value_or("").rfind(RESTORE_ERROR, 0), 0u);

    auto driver = Game_In(Season::QUAKE, Fault_Line_Open);
    Game_Data& g = driver->Game();
    ASSERT_EQ(Save(g, MenuCommand::SAVE2, "slot"), std::nullopt);
    const Bytes slot = Read_Bytes(home.Slot_File(2));
    ASSERT_EQ(Autosave(g, "auto"), std::nullopt);
    EXPECT_TRUE(Autosave_Exists());
    // The same format as a slot: label, then the snapshot.
    const Bytes autosave = Read_Bytes(file);
    EXPECT_EQ(std::string(autosave.begin(), autosave.begin() + 4), "auto");
    EXPECT_TRUE(
        std::equal(autosave.begin() + HEADER_SIZE, autosave.end(), slot.begin() + HEADER_SIZE, slot.end()));
    Load_Result loaded = Load_Autosave(g.version);
    ASSERT_TRUE(loaded.data);
    EXPECT_EQ(Encode_Snapshot(*loaded.data), Encode_Snapshot(g));
    EXPECT_EQ(Read_Bytes(home.Slot_File(2)), slot);

    // A full disk leaves the previous autosave whole and says why.
    driver->Run_Until_Day(g.game_time.time() + 3.0);
    for (std::size_t limit : {std::size_t{0}, autosave.size() / 2}) {
        Set_Save_Write_Limit(limit);
        const std::optional<std::string> error = Autosave(g, "later");
        Set_Save_Write_Limit(std::nullopt);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->rfind(SAVE_ERROR, 0), 0u) << *error;
        EXPECT_EQ(Read_Bytes(file), autosave);
    }
    // Nothing but the slot and the autosave is left in the home directory.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home.dir.path()), {}), 2);

    // A damaged autosave gives the restore message; removing it leaves the slot.
    Write_Bytes(file, Bytes(autosave.begin(), autosave.begin() + HEADER_SIZE + 10));
    const Load_Result damaged = Load_Autosave(g.version);
    EXPECT_FALSE(damaged.data);
    EXPECT_EQ(damaged.error.value_or("").rfind(RESTORE_ERROR, 0), 0u);
    Remove_Autosave();
    EXPECT_FALSE(Autosave_Exists());
    EXPECT_EQ(Read_Bytes(home.Slot_File(2)), slot);
    Remove_Autosave();
}

}  // namespace
}  // namespace tolvane
