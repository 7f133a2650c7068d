// The game data and the frame steps: the season cycle, pressure bands, the end of the game,
// the history samples and the opening messages.
#include "game/game_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

#include "base/difficulty.h"
#include "core/seasons/season_fixtures.h"
#include "game/driver.h"
#include "game/tutorial_hooks.h"
#include "seasons/alien_invasion.h"
#include "seasons/quakes.h"
#include "seasons/storms.h"

namespace tolvane {
namespace {

using testing_support::Feedback_Recorder;

// Sets just the level and the seed, so every other option keeps its default. The seed is 7 unless
// a test passes another, which makes a failing game repeatable.
Driver_Options Unrecorded(MenuCommand level, std::uint64_t seed = 7) {
    Driver_Options options;
    options.level = level;
    options.seed = seed;
    return options;
}

// Keeps the City supplied, so a game without a player runs as long as a test needs.
void Keep_City_Full(Driver& driver) { driver.Game().net->hub->steam.charge = 30.0; }

// Looks at the game before any frame has run, so what it checks is the state that building the
// driver leaves behind.
TEST(Game_Data, ANewGameIsWarmedUpAndSampledOnce) {
    Driver driver(Unrecorded(MenuCommand::EXPERT));
    const Game_Data& g = driver.Game();
    EXPECT_EQ(g.version, VERSION);
    EXPECT_EQ(g.season, Season::START);
    EXPECT_EQ(g.season_fx->name, "Quiet");
    EXPECT_EQ(g.challenge, MenuCommand::EXPERT);
    EXPECT_EQ(g.work_timer, 0.1);
    EXPECT_FALSE(g.game_ends_at);
    EXPECT_TRUE(g.game_running);
    // The warm-up has to leave the City in the good pressure band, or a new game would open with
    // an alarm.
    EXPECT_GE(g.net->hub->Get_Pressure(), PRESSURE_GOOD);
    // This sample comes from building the game. The first frame adds a second one for the same
    // day.
    EXPECT_EQ(g.historian.size(), 1u);
    // The rotation varies from game to game, so a normal game can be checked for its range alone,
    // 0 to 7.
    EXPECT_GE(g.backdrop_rotation, 0);
    EXPECT_LE(g.backdrop_rotation, 7);
    // The game's own level is in force after the intermediate warm-up.
    EXPECT_EQ(DIFFICULTY.CITY_MAX_TECH_LEVEL, 15);

    Driver_Options test_mode = Unrecorded(MenuCommand::BEGINNER);
    test_mode.test_mode = true;
    // A single 0 would also be a legal value in a normal game, so eight new games are built and
    // each has to show it.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(Driver(test_mode).Game().backdrop_rotation, 0);
}

// Plays real frames and notes the day and strength at each change of season, then compares the
// whole list with the expected cycle. The checks inside the loop need the state of the very frame
// that made the change.
TEST(Game_Data, SeasonsFollowTheCycleWithGrowingStrength) {
    Feedback_Recorder rec;
    Driver driver(Unrecorded(MenuCommand::INTERMEDIATE));
    driver.Set_Script(Keep_City_Full);
    struct Change {
        Season season;
        double day;
        double strength;
    };
    std::vector<Change> changes;
    // A new game is at START, which the cycle does not come back to, so the first change noted is
    // the one from START to QUIET.
    Season last = driver.Game().season;
    // Eleven changes cover the quiet season, three full rounds of alien, quake and storm, and the
    // start of a fourth. Running() ends the loop if the City is lost, and the size check below
    // then fails instead of the test hanging.
    while (changes.size() < 11 && driver.Running()) {
        driver.Frame();
        const Game_Data& g = driver.Game();
        if (g.season == last) continue;
        last = g.season;
        // Each kind of season keeps its strength in a field of its own type, so the casts try them
        // in turn. The quiet season matches none of them and stays at 0.
        double strength = 0.0;
        if (auto* a = dynamic_cast<Alien_Season*>(g.season_fx.get())) strength = a->alien_tech_level;
        if (auto* q = dynamic_cast<Quake_Season*>(g.season_fx.get())) strength = q->damage;
        if (auto* s = dynamic_cast<Storm_Season*>(g.season_fx.get())) strength = s->storm_difficulty;
        changes.push_back({g.season, g.game_time.time(), strength});
        EXPECT_TRUE(rec.Posted("The " + g.season_fx->name + " season has started."));
        // The new end counts from the time of the frame that made the change, not from the old
        // end, so the lateness of each frame carries over into later seasons.
        EXPECT_EQ(g.season_ends, g.game_time.time() + LENGTH_OF_SEASON);
        // The first effect comes half a period after the start, not at the start itself.
        EXPECT_EQ(g.season_effect, g.game_time.time() + g.season_fx->Get_Period() / 2.0);
    }
    ASSERT_EQ(changes.size(), 11u);
    const Season expected[] = {Season::QUIET, Season::ALIEN, Season::QUAKE, Season::STORM,
                               Season::ALIEN, Season::QUAKE, Season::STORM, Season::ALIEN,
                               Season::QUAKE, Season::STORM, Season::ALIEN};
    // The strength grows by a factor of 1.2 after each storm season, so the three seasons of one
    // round share a value: 1.0, then 1.2, then 1.2 * 1.2 = 1.44, then 1.728.
    const double strengths[] = {0, 1.0, 1.0, 1.0, 1.2, 1.2, 1.2, 1.44, 1.44, 1.44, 1.728};
    for (std::size_t i = 0; i < changes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(changes[i].season, expected[i]);
        EXPECT_NEAR(changes[i].strength, strengths[i], 1e-12);
        // The first frame starts the quiet season; then one season every 120 days, at the
        // first frame at or after its end.
        if (i == 0) {
            EXPECT_EQ(changes[i].day, 1.0 / 35);
        } else {
            // Measured from change to change, since the season's length counts from the frame that
            // began it. A frame is 1/35 day, so the change can come up to one frame late; 1e-9
            // allows for rounding.
            const double gap = changes[i].day - changes[i - 1].day;
            EXPECT_GE(gap, 120.0 - 1e-9);
            EXPECT_LT(gap, 120.0 + 1.0 / 35 + 1e-9);
        }
    }
    EXPECT_NEAR(driver.Game().difficulty_level, 1.728, 1e-12);
    // The alien season stands at places 1, 4, 7 and 10 of the list, hence four sounds. Quake and
    // storm each come three times.
    EXPECT_EQ(std::count(rec.sounds.begin(), rec.sounds.end(), Sounds::aliensappr), 4);
    EXPECT_EQ(std::count(rec.sounds.begin(), rec.sounds.end(), Sounds::quakewarn), 3);
    EXPECT_EQ(std::count(rec.sounds.begin(), rec.sounds.end(), Sounds::stormwarn), 3);
}

// Day 300 is well past the 120 days after which another level would have changed season twice.
TEST(Game_Data, APeacefulGameNeverLeavesTheStart) {
    Driver driver(Unrecorded(MenuCommand::PEACEFUL));
    driver.Set_Script(Keep_City_Full);
    driver.Run_Until_Day(300);
    const Game_Data& g = driver.Game();
    EXPECT_EQ(g.season, Season::START);
    EXPECT_EQ(g.season_fx->name, "Quiet");
    // The end is still two days ahead of the clock on day 300, so it moves along with the time and
    // is not reached.
    EXPECT_NEAR(g.season_ends, g.game_time.time() + 2.0, 1e-9);
    const auto lines = g.Default_Stats(g.game_time.time());
    ASSERT_EQ(lines.size(), 3u);
    // In this level the third line gives the mode in place of a countdown to the next season.
    EXPECT_EQ(std::get<std::string>(lines[2].content), "Peaceful mode");
}

// Default_Stats takes the time as an argument, so the lines can be read for a moment the game
// itself has not reached yet.
TEST(Game_Data, TheStatsLinesCountDownToTheNextSeason) {
    Driver driver(Unrecorded(MenuCommand::INTERMEDIATE));
    Game_Data& g = driver.Game();
    // Before the first frame's change of season: 0 days left.
    auto lines = g.Default_Stats(1.0 / 35);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(std::get<std::string>(lines[0].content), "Day 0");
    EXPECT_EQ(lines[0].colour, (Colour{128, 0, 128}));
    EXPECT_EQ(lines[0].size, 18);
    EXPECT_EQ(std::get<std::string>(lines[1].content), "Quiet season");
    EXPECT_EQ(std::get<std::string>(lines[2].content), "(0 days until next season)");
    EXPECT_EQ(lines[2].size, 12);
    driver.Frame();
    lines = g.Default_Stats(g.game_time.time());
    // The frame has just begun a season of 120 days, and with all 120 left the line reads 121.
    EXPECT_EQ(std::get<std::string>(lines[2].content), "(121 days until next season)");
    // A quake warning shows below.
    auto quake = std::make_unique<Quake_Season>(*g.net, 1.0);
    // The state is set by hand, as no quake season has been played. The game's own season field
    // still says QUIET, so the fourth line must come from the season object and not from that
    // field.
    quake->state = Quake_Season::QUAKE_WARNING;
    g.season_fx = std::move(quake);
    lines = g.Default_Stats(g.game_time.time());
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(std::get<std::string>(lines[3].content), "Quake warning!");
}

// The order of the members matters. g is bound to the game inside driver and so has to follow it;
// rec comes first, so it exists before the driver is built and is destroyed after it.
struct Pressure : ::testing::Test {
    Feedback_Recorder rec;
    Driver driver{Unrecorded(MenuCommand::INTERMEDIATE)};
    Game_Data& g = driver.Game();
    Frame_State frame;

    // Runs the pressure check alone on a day and a charge given by hand. No frame is played, so
    // neither the clock nor the steam flow can shift the values between two calls.
    void At(double day, double pressure, bool flash = true) {
        frame.cur_time = day;
        frame.flash = flash;
        g.net->hub->steam.charge = pressure;
        g.Check_Pressure(frame, false);
    }
};

TEST_F(Pressure, FallingBelowDangerStartsTheCountdownOnce) {
    // 5.0 lies in the warning band, which reaches from 4.0 up to but not including 6.0: there is
    // an alarm loop, but no countdown yet.
    At(50.0, 5.0);
    EXPECT_FALSE(g.game_ends_at);
    EXPECT_EQ(frame.demand_colour, (Colour{255, 100, 0}));
    EXPECT_EQ(rec.loops.back(), (std::pair<Sounds, double>{Sounds::emergency, 0.3}));
    rec.Clear();
    At(50.5, 3.9);
    ASSERT_TRUE(g.game_ends_at);
    // The countdown lasts ten days from the check that found the danger: 50.5 + 10 = 60.5. The
    // message below cuts that to Day 60.
    EXPECT_EQ(*g.game_ends_at, 60.5);
    EXPECT_TRUE(g.warning_given);
    EXPECT_EQ(rec.sounds, std::vector<Sounds>{Sounds::steamcrit});
    ASSERT_EQ(rec.mail.size(), 2u);
    EXPECT_EQ(rec.mail[0].first, "Danger! The City needs more steam!");
    EXPECT_EQ(rec.mail[1].first, "Game will end on Day 60 unless supplies are increased.");
    EXPECT_EQ(rec.mail[1].second, (Colour{255, 0, 0}));
    // The emergency loop is twice as loud in danger as the 0.3 of the warning band.
    EXPECT_EQ(rec.loops.back().second, 0.6);
    // Staying in danger: no new countdown, and the warning flashes.
    rec.Clear();
    At(55.0, 2.0, false);
    // A countdown begun afresh on this day would read 65.0.
    EXPECT_EQ(*g.game_ends_at, 60.5);
    EXPECT_TRUE(rec.mail.empty());
    EXPECT_EQ(frame.demand_colour, (Colour{128, 0, 0}));
    EXPECT_EQ(frame.stats_back, (Colour{100, 0, 0}));
}

TEST_F(Pressure, OnlyTheWarningLevelCancelsTheCountdown) {
    At(50.5, 3.9);
    rec.Clear();
    // Into the warning band: the countdown keeps running and the alarm stays armed.
    At(52.0, 5.9, false);
    // 5.9 is above the danger level but just short of the 6.0 that cancels, so the deadline from
    // day 50.5 stands.
    ASSERT_TRUE(g.game_ends_at);
    EXPECT_EQ(*g.game_ends_at, 60.5);
    EXPECT_TRUE(g.warning_given);
    EXPECT_TRUE(rec.sounds.empty());
    EXPECT_EQ(frame.stats_back, (Colour{50, 25, 0}));
    // Falling again within the countdown starts nothing new.
    At(53.0, 3.0);
    EXPECT_EQ(*g.game_ends_at, 60.5);
    EXPECT_TRUE(rec.mail.empty());
    // Back to 6.0: steamres, silence, and the countdown gone.
    At(54.0, 6.0);
    // Exactly 6.0 is enough to cancel, so the bound belongs to the recovered side.
    EXPECT_FALSE(g.game_ends_at);
    // Clearing this flag is what lets the next fall below danger announce itself again.
    EXPECT_FALSE(g.warning_given);
    EXPECT_EQ(rec.sounds, std::vector<Sounds>{Sounds::steamres});
    EXPECT_EQ(frame.demand_colour, (Colour{128, 128, 0}));
    EXPECT_EQ(rec.loops.back().second, 0.0);
    At(55.0, 8.0);
    EXPECT_EQ(frame.demand_colour, (Colour{0, 128, 0}));
    // Falling below danger after a recovery starts a new countdown with new messages.
    rec.Clear();
    At(56.0, 3.0);
    // Counted from the new fall, 56 + 10. The old deadline of 60.5 is forgotten.
    EXPECT_EQ(*g.game_ends_at, 66.0);
    EXPECT_EQ(rec.mail.size(), 2u);
    EXPECT_EQ(rec.sounds, std::vector<Sounds>{Sounds::steamcrit});
}

// Pressure that rises above danger but stays under the warning level must not buy more time. If it
// did, this City would get a new deadline every other frame and the game would go on to day 30.
TEST(Game_Data, APressureHoveringAroundDangerStillLosesTheGame) {
    Feedback_Recorder rec;
    Driver driver(Unrecorded(MenuCommand::INTERMEDIATE));
    Game_Data& g = driver.Game();
    std::optional<double> deadline;
    bool low = true;
    while (driver.Running() && g.game_time.time() < 30.0) {
        // Below 4.0 and back to 4.1 by turns, as a pipe that keeps breaking would make it.
        g.net->hub->steam.charge = low ? 3.9 : 4.1;
        low = !low;
        driver.Frame();
        // Keeps the first deadline seen, so a later one that replaced it would show up in the
        // checks on the time of the loss.
        if (!deadline && g.game_ends_at) deadline = g.game_ends_at;
    }
    ASSERT_TRUE(deadline);
    ASSERT_FALSE(driver.Running());
    EXPECT_FALSE(g.win);
    // Lost in the first frame that reached the first deadline.
    EXPECT_GE(g.game_time.time(), *deadline);
    // One frame earlier the deadline had not yet been reached.
    EXPECT_LT(g.game_time.time() - RT_FRAME_LENGTH, *deadline);
    int dangers = 0;
    // Each comparison adds 0 or 1, so this counts the danger messages. A second one would mean
    // that the countdown had started again.
    for (const auto& m : rec.mail) dangers += m.first == "Danger! The City needs more steam!";
    EXPECT_EQ(dangers, 1);
    EXPECT_EQ(std::count(rec.sounds.begin(), rec.sounds.end(), Sounds::steamcrit), 1);
    EXPECT_TRUE(rec.Posted("The City ran out of steam."));
}

TEST(Game_Data, TheGameIsLostWhenTheCountdownRunsOut) {
    Feedback_Recorder rec;
    Driver driver(Unrecorded(MenuCommand::INTERMEDIATE));
    Game_Data& g = driver.Game();
    // Nothing reaches the City any more.
    driver.Click(MenuCommand::DESTROY, g.net->node_list.front()->pos);
    while (driver.Running() && g.game_time.time() < 200) driver.Frame();
    // The loop also stops at day 200, so this tells a lost game from one that ran out of test
    // time.
    ASSERT_FALSE(driver.Running());
    ASSERT_TRUE(g.game_ends_at);
    EXPECT_LE(*g.game_ends_at, g.game_time.time());
    // The loss comes in the first frame at or after the deadline, hence less than one frame of
    // 1/35 day later, apart from rounding.
    EXPECT_GT(*g.game_ends_at, g.game_time.time() - 1.0 / 35 - 1e-9);
    EXPECT_FALSE(g.win);
    EXPECT_TRUE(rec.Posted("The City ran out of steam."));
    EXPECT_TRUE(rec.Posted("Game Over!"));
    EXPECT_TRUE(rec.Played(Sounds::krankor));
    EXPECT_TRUE(driver.Frame_Data().ended_now);

    // From now on nothing moves: no time, pulses, seasons or samples, and the alarm is off.
    const auto samples = g.historian.size();
    const double t = g.game_time.time();
    const int used = g.work_units_used;
    // Forgets the messages of the loss itself, so that whatever the next hundred frames post
    // stands out.
    rec.Clear();
    for (int i = 0; i < 100; ++i) driver.Frame();
    EXPECT_EQ(g.game_time.time(), t);
    EXPECT_EQ(g.historian.size(), samples);
    EXPECT_EQ(g.work_units_used, used);
    EXPECT_TRUE(rec.mail.empty());
    EXPECT_EQ(rec.loops.back().second, 0.0);
}

TEST(Game_Data, WinAndLossInTheSameFrameCountAsALoss) {
    // The first pair says what is brought about before the frame, the second what the frame must
    // make of it.
    struct Case {
        bool lose, win;
        bool ended, won;
    };
    const Case cases[] = {{true, true, true, false},
                          {false, true, true, true},
                          {true, false, true, false},
                          {false, false, false, false}};
    for (const auto& c : cases) {
        Feedback_Recorder rec;
        Driver driver(Unrecorded(MenuCommand::BEGINNER));
        Game_Data& g = driver.Game();
        // The first frame takes a history sample of its own. It is played before the count below,
        // so that the next frame's extra sample can come from the end alone.
        driver.Frame();
        // As the test key does: the countdown is due and the steam gone.
        if (c.lose) {
            // Day 0 is already past, so the countdown is due in the next frame.
            g.game_ends_at = 0.0;
            g.net->Lose();
        }
        if (c.win) g.net->hub->tech_level = DIFFICULTY.CITY_MAX_TECH_LEVEL;
        const auto samples = g.historian.size();
        driver.Frame();
        SCOPED_TRACE(std::to_string(c.lose) + std::to_string(c.win));
        EXPECT_EQ(!g.game_running, c.ended);
        EXPECT_EQ(g.win, c.won);
        EXPECT_EQ(rec.Posted("You have won the game!"), c.won);
        EXPECT_EQ(rec.Posted("The City is now fully upgraded!"), c.won);
        EXPECT_EQ(rec.Played(Sounds::applause), c.won);
        EXPECT_EQ(rec.Played(Sounds::krankor), c.ended && !c.won);
        // The end adds one sample.
        EXPECT_EQ(g.historian.size(), samples + (c.ended ? 1 : 0));
    }
}

// The City panel's unused units (step C) are those left by the previous pulse, and the work
// pulse adds them to the running total before it spends anything itself.
TEST(Game_Data, TheWorkPulseAddsTheUnitsThePreviousPulseLeftUnused) {
    // Runs the pressure check and the timers by hand instead of whole frames, so that exactly one
    // work pulse falls between two readings of the total.
    Driver driver(Unrecorded(MenuCommand::INTERMEDIATE));
    Game_Data& g = driver.Game();
    auto node = std::make_shared<Node>(GridPosition{25, 20});
    ASSERT_TRUE(g.net->Add_Grid_Item(node));
    ASSERT_TRUE(g.net->Add_Pipe(g.net->hub, node));
    g.net->hub->avail_work_units = 4;
    const int avail = g.net->hub->Get_Avail_Work_Units();
    ASSERT_EQ(avail, 4);
    // Stands for a previous pulse that used one of the four units and so left three.
    g.work_units_used = 1;
    const int before = g.wu_integral;

    Frame_State frame;
    // Puts the time exactly on the timer, so the pulse is due now.
    frame.cur_time = g.work_timer;
    // Has to run before Run_Timers: it works out the unused units from work_units_used, which the
    // pulse then overwrites with its own count.
    g.Check_Pressure(frame, false);
    EXPECT_EQ(frame.avw, avail);
    EXPECT_EQ(frame.wu_unused, avail - 1);
    g.Run_Timers(frame, false);
    // Adds 4 - 1 = 3. Had the pulse counted its own leftovers, the sum would have grown by 4 - 2 =
    // 2.
    EXPECT_EQ(g.wu_integral, before + avail - 1);
    EXPECT_EQ(g.work_units_used, 2);  // the new pipe and the node beyond it

    // The pulse has moved the timer on, so the time is read from it again to make the second pulse
    // due.
    frame.cur_time = g.work_timer;
    g.Check_Pressure(frame, false);
    g.Run_Timers(frame, false);
    // The second pulse adds what the first one left, 4 - 2 = 2, which makes 5 in all.
    EXPECT_EQ(g.wu_integral, before + avail - 1 + avail - 2);
}

TEST(Game_Data, SamplesTheHistoryAtTheStartThenEveryFourDays) {
    Driver driver(Unrecorded(MenuCommand::BEGINNER));
    Game_Data& g = driver.Game();
    driver.Set_Script(Keep_City_Full);
    driver.Frame();
    // Both samples carry day 0: one is from building the game, the other from its first frame.
    ASSERT_EQ(g.historian.size(), 2u);
    EXPECT_EQ(g.historian[0].day, 0);
    EXPECT_EQ(g.historian[1].day, 0);
    driver.Run_Until_Day(20.5);
    std::vector<int> days;
    for (const auto& r : g.historian) days.push_back(r.day);
    EXPECT_EQ(days, (std::vector<int>{0, 0, 4, 8, 12, 16, 20}));
    // Paused frames take no samples.
    driver.menu_open = true;
    // If the frames were not held, 500 of them would be more than 14 days and would add samples
    // for days 24, 28 and 32.
    for (int i = 0; i < 500; ++i) driver.Frame();
    EXPECT_EQ(g.historian.size(), 7u);
}

TEST(Game_Data, PausedFramesAdvanceNothing) {
    Feedback_Recorder rec;
    Driver driver(Unrecorded(MenuCommand::INTERMEDIATE));
    Game_Data& g = driver.Game();
    driver.Run_Until_Day(1.0);
    const double t = g.game_time.time();
    const double charge = g.net->hub->steam.charge;
    const bool flash = driver.Frame_Data().flash;
    // Each reason alone holds the game: the menu, the lost focus, the pause key.
    struct Case {
        const char* name;
        std::function<void(bool)> hold;
    };
    const Case cases[] = {
        {"menu", [&](bool on) { driver.menu_open = on; }},
        {"focus", [&](bool on) { driver.has_input_focus = !on; }},
        {"pause key", [&](bool on) { driver.pauses.Set(Pause_Reason::KEY, on); }},
    };
    for (const Case& c : cases) {
        c.hold(true);
        rec.Clear();
        // Fifty frames would be well over a day of play, enough for the clock, the steam and the
        // flash to move.
        for (int i = 0; i < 50; ++i) driver.Frame();
        EXPECT_EQ(g.game_time.time(), t) << c.name;
        EXPECT_EQ(g.net->hub->steam.charge, charge) << c.name;
        EXPECT_EQ(driver.Frame_Data().flash, flash) << c.name;
        EXPECT_TRUE(rec.sounds.empty()) << c.name;
        // Let go before the next case, or that one would be held by two reasons at once and prove
        // nothing about its own.
        c.hold(false);
    }
    driver.Frame();
    EXPECT_GT(g.game_time.time(), t);
}

TEST(Game_Data, AlarmsAreRaisedWhenASeasonOrAWarningBegins) {
    struct Case {
        Alarm_State before, after;
        bool raised;
    };
    // The fields are the season, the danger countdown and the season's own warning, in that order.
    const Alarm_State quiet{Season::QUIET, false, false};
    const Case cases[] = {
        {quiet, quiet, false},
        {quiet, {Season::ALIEN, false, false}, true},
        {{Season::STORM, false, false}, {Season::ALIEN, false, false}, true},
        {quiet, {Season::QUIET, true, false}, true},
        {{Season::QUAKE, false, false}, {Season::QUAKE, false, true}, true},
        // A warning that goes on or ends raises nothing new.
        {{Season::QUAKE, true, true}, {Season::QUAKE, true, true}, false},
        {{Season::QUAKE, true, true}, {Season::QUAKE, false, false}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Alarm_Raised(c.before, c.after), c.raised)
            << static_cast<int>(c.before.season) << c.before.danger << c.before.season_warning << " -> "
            << static_cast<int>(c.after.season) << c.after.danger << c.after.season_warning;
    }

    // In a game: the season's start and the danger countdown.
    Feedback_Recorder quiet_feedback;
    Driver driver(Unrecorded(MenuCommand::INTERMEDIATE));
    Game_Data& g = driver.Game();
    driver.Run_Until_Day(1.0);
    Alarm_State before = Alarms_Of(g);
    // Makes the next season due at once; by itself the quiet season would last until day 120.
    g.Advance_Season_Cheat();
    driver.Frame();
    EXPECT_TRUE(Alarm_Raised(before, Alarms_Of(g)));
    EXPECT_EQ(Alarms_Of(g).season, Season::ALIEN);
    before = Alarms_Of(g);
    // The deadline alone counts as danger. No frame is needed, since the alarm state is read
    // straight from the game.
    g.game_ends_at = g.game_time.time() + 10.0;
    EXPECT_TRUE(Alarm_Raised(before, Alarms_Of(g)));
}

// A tutorial that holds the quiet season until told otherwise.
struct Holding_Tutorial : Tutorial_Hooks {
    bool Active() const override { return true; }
    bool Permit_Season_Change() const override { return permit; }
    void Examine_Game(Game_Data&) override { ++examined; }
    // Starts out refusing, so a test has to permit the change of season itself.
    bool permit = false;
    int examined = 0;
};

TEST(Game_Data, TheTutorialHoldsTheQuietSeasonAndSilencesTheQuakeWarning) {
    Feedback_Recorder rec;
    Driver driver(Unrecorded(MenuCommand::TUTORIAL));
    Holding_Tutorial tutorial;
    // The hooks now point at a local object, so the earlier ones are kept here and have to be put
    // back before the test returns.
    Tutorial_Hooks* before = Set_Tutorial(&tutorial);
    Game_Data& g = driver.Game();
    driver.Set_Script(Keep_City_Full);
    driver.Run_Until_Day(200);
    // Without the hold the quiet season would have ended on about day 120.
    EXPECT_EQ(g.season, Season::QUIET);
    // Examined after every work pulse: every fourth frame.
    EXPECT_NEAR(tutorial.examined, 200 * 35 / 4, 1);
    tutorial.permit = true;
    driver.Run_Until_Day(203);
    EXPECT_EQ(g.season, Season::ALIEN);
    // An end in the past makes the next change of season due in the coming frame.
    g.season_ends = 0;
    driver.Frame();
    EXPECT_EQ(g.season, Season::QUAKE);
    // The quake season of the cycle test plays this sound when it starts; with an active tutorial
    // it must stay silent.
    EXPECT_FALSE(rec.Played(Sounds::quakewarn));
    Set_Tutorial(before);
    // A new game that is not a tutorial switches the tutorial off, and then every change of
    // season is permitted.
    EXPECT_TRUE(Tutorial().Active());
    Driver other(Unrecorded(MenuCommand::BEGINNER));
    EXPECT_FALSE(Tutorial().Active());
    EXPECT_TRUE(Tutorial().Permit_Season_Change());
}

TEST(Game_Data, OpensWithTheLevelAndTheGoal) {
    const std::pair<MenuCommand, const char*> cases[] = {
        {MenuCommand::TUTORIAL, "You are playing a Tutorial game."},
        {MenuCommand::BEGINNER, "You are playing a Beginner game."},
        {MenuCommand::INTERMEDIATE, "You are playing an Intermediate game."},
        {MenuCommand::EXPERT, "You are playing an Expert game."},
        {MenuCommand::PEACEFUL, "You are playing a Peaceful game."},
    };
    for (const auto& [level, text] : cases) {
        Feedback_Recorder rec;
        Driver driver(Unrecorded(level));
        driver.Game().Summary();
        // Nothing is cleared after the game is built, so a message posted by the warm-up would be
        // counted here too.
        ASSERT_EQ(rec.mail.size(), 2u);
        EXPECT_EQ(rec.mail[0].first, text);
        EXPECT_EQ(rec.mail[1].first, "Win the game by upgrading your city to tech level " +
                                         std::to_string(DIFFICULTY.CITY_MAX_TECH_LEVEL) + ".");
        // The message list's default colour.
        EXPECT_EQ(rec.mail[0].second, (Colour{128, 128, 128}));
        EXPECT_EQ(rec.mail[1].second, (Colour{128, 128, 128}));
    }
}

// Calls the two steps on one and the same game, with no file in between, so it tests just how they
// treat the generator.
TEST(Game_Data, SavingDropsTheGeneratorAndLoadingGivesAFreshOne) {
    Driver driver(Unrecorded(MenuCommand::BEGINNER));
    driver.Game().Pre_Save();
    EXPECT_FALSE(driver.Game().net->demo->Has_Generator());
    driver.Game().Post_Load();
    EXPECT_TRUE(driver.Game().net->demo->Has_Generator());
}

}  // namespace
}  // namespace tolvane
