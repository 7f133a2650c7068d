// The tutorial's rules: acceptance of lessons, the chain and its texts, lessons offered out of
// turn, a whole tutorial game played, recorded and played back, and the awkward ways through
// the lessons (lost steam makers, a selection before Upgrade, any command for the attack).
#include "tutorial/tutor.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "base/difficulty.h"
#include "core/game/recording_tools.h"
#include "game/driver.h"
#include "game/scripted_player.h"
#include "world/map_items.h"
#include "world/network.h"

namespace tolvane {
namespace {

using namespace testing_support;

// Reads the tutorial's shared memory. With no current lesson it gives "(none)", so a failed
// comparison prints something readable and an empty optional is never dereferenced.
std::string Current() { return tutor::Memory().current_msg_name.value_or("(none)"); }

// Makes `name` the current lesson of an active tutorial, as if the chain had reached it.
void Put_At(const std::string& name) {
    // On() starts again at "welcome", so it has to come before the writes below, which it would
    // otherwise undo.
    tutor::On();
    Tutor_Memory& memory = tutor::Memory();
    for (const Lesson& lesson : tutor::Script()) {
        if (lesson.name == name) {
            // Sets just the name, which the next lesson's predecessor is checked against, and the
            // season flag. The title and text stay those On() left, so a test that reads the text
            // must let a real event take the lesson.
            memory.current_msg_name = lesson.name;
            memory.permit_season_change = lesson.permits_season_change;
            return;
        }
    }
    // FAIL() returns from this helper alone. The calling test runs on, with the tutorial at
    // "welcome".
    FAIL() << "no lesson " << name;
}

// The tutorial's memory is shared by the whole process. TearDown() also runs after a fatal
// failure, so a test that returns early can't leave the tutorial active for the next one. Off()
// keeps the last lesson's name, so a test that needs a given lesson sets it with On() or Put_At().
struct Off_At_End : ::testing::Test {
    void TearDown() override { tutor::Off(); }
};

using Tutor_Engine = Off_At_End;
using Tutor_Walk = Off_At_End;

TEST_F(Tutor_Engine, TakesALessonOnlyAfterItsPredecessor) {
    // A memory of its own, apart from the one behind tutor::Memory(). It is inactive until
    // Reset().
    Tutor_Memory memory;
    EXPECT_TRUE(memory.inactive);
    EXPECT_EQ(memory.width, 10);
    memory.Reset();
    EXPECT_FALSE(memory.inactive);

    // Refused because the predecessor "one" is not the current lesson; nothing is current yet. The
    // last argument is the lesson's season permission.
    memory.Add_Message("one", "two", "Two", "second", true);
    EXPECT_FALSE(memory.current_msg_name);
    EXPECT_FALSE(memory.update);

    // A lesson without a predecessor is accepted here because no lesson is current. Its false flag
    // holds the seasons back.
    memory.Add_Message(std::nullopt, "one", "One", "first", false);
    EXPECT_EQ(memory.current_msg_name, "one");
    EXPECT_EQ(memory.current_msg_title, "One");
    EXPECT_EQ(memory.current_msg_text, "first");
    EXPECT_TRUE(memory.current_msg_popup);
    EXPECT_TRUE(memory.update);
    EXPECT_FALSE(memory.Permit_Season_Change());

    // Out of turn, or the first lesson again: box, flags and update all stay.
    memory.update = false;
    // The value is just a marker. What counts below is whether the optional still holds something:
    // a refused lesson keeps the drawn box, an accepted one drops it.
    memory.current_msg_surf = 42;
    // Neither predecessor fits while "one" is current: nullopt needs an empty memory, and "two"
    // has not been taken.
    for (auto previous : {std::optional<std::string_view>{}, std::optional<std::string_view>{"two"}}) {
        memory.Add_Message(previous, "three", "Three", "third", true);
        EXPECT_EQ(memory.current_msg_name, "one");
        EXPECT_EQ(memory.current_msg_text, "first");
        EXPECT_FALSE(memory.update);
        EXPECT_FALSE(memory.Permit_Season_Change());
        EXPECT_TRUE(memory.current_msg_surf.has_value());
    }

    // The same call was refused at the top of the test. It succeeds now because "one" has become
    // current, and the old lesson's box goes with it.
    memory.Add_Message("one", "two", "Two", "second", true);
    EXPECT_EQ(memory.current_msg_name, "two");
    EXPECT_TRUE(memory.Permit_Season_Change());
    EXPECT_FALSE(memory.current_msg_surf.has_value());
}

TEST_F(Tutor_Engine, ScreenHeightSetsTheWidthAndDropsTheBox) {
    Tutor_Memory memory;
    // The widths are two fifths of the height, rounded down: 768 * 2 / 5 is 307.2 and gives 307,
    // while 1080 gives exactly 432. A height of zero gives zero.
    for (auto [height, width] : {std::pair{768, 307}, {1080, 432}, {600, 240}, {0, 0}}) {
        // Set again for each height, since the call before has already dropped it.
        memory.current_msg_surf = 1;
        memory.Set_Screen_Height(height);
        EXPECT_EQ(memory.width, width) << height;
        EXPECT_FALSE(memory.current_msg_surf.has_value());
    }
}

TEST_F(Tutor_Engine, OnShowsTheWelcomeAndOffSilencesTheTutorial) {
    tutor::Off();
    EXPECT_FALSE(tutor::Active());
    // An inactive tutorial holds no season back, whatever flag its last lesson carried.
    EXPECT_TRUE(tutor::Permit_Season_Change());

    tutor::On();
    EXPECT_TRUE(tutor::Active());
    EXPECT_EQ(Current(), "welcome");
    EXPECT_EQ(tutor::Memory().current_msg_title, "Welcome to Tolvane!");
    EXPECT_FALSE(tutor::Permit_Season_Change());
    // Reading the change also clears it, so the first call reports the welcome and the second
    // finds nothing new.
    EXPECT_TRUE(tutor::Has_Changed());
    EXPECT_FALSE(tutor::Has_Changed());

    // A lesson taken just before Off() is not reported while off, and no lesson is taken.
    tutor::City_Selected();
    // City_Selected() has just taken "citysel" and left a change unread. Off() hides that change
    // but keeps the lesson's name, which is why "citysel" can still be checked below.
    tutor::Off();
    EXPECT_FALSE(tutor::Has_Changed());
    EXPECT_TRUE(tutor::Permit_Season_Change());
    EXPECT_EQ(Current(), "citysel");
    tutor::Steam_Maker_Selected(true);
    EXPECT_EQ(Current(), "citysel");

    // On() starts again from the first lesson.
    tutor::On();
    EXPECT_EQ(Current(), "welcome");
}

TEST_F(Tutor_Engine, TheChainIsLinearWithTheGivenTitlesAndSeasonFlags) {
    // Script() puts the level's values into its texts, so the level is set before the script is
    // fetched. DIFFICULTY is global and keeps this setting after the test.
    DIFFICULTY.Set(MenuCommand::TUTORIAL);
    const std::vector<Lesson> script = tutor::Script();
    struct Row {
        const char* name;
        const char* title;
        bool season;
    };
    // The expected chain in order. The season flag turns true at "running", so the quiet season
    // has to last through every lesson before it, "attack" included.
    const Row rows[] = {
        {"welcome", "Welcome to Tolvane!", false},
        {"citysel", "Your City", false},
        {"steamsel", "The First Steam Maker", false},
        {"newsteam", "The New Steam Maker", false},
        {"building", "Building", false},
        {"nodesready", "Building Complete!", false},
        {"upgraderunning", "Upgrade In Progress", false},
        {"makinglinks", "Making New Links", false},
        {"networkbasics", "Almost There...", false},
        {"networkbasics2", "Steam is Water..", false},
        {"networkbasics3", "Pressure..", false},
        {"networkbasics4", "Rules Of Thumb", false},
        {"attack", "Alien Attack", false},
        {"running", "Alien Attack", true},
        {"ended", "You Survived", true},
    };
    // Fatal on purpose: the loop indexes rows with the script's positions, and a longer script
    // would read past the end of the table.
    ASSERT_EQ(script.size(), std::size(rows));
    for (std::size_t i = 0; i < script.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(script[i].name, rows[i].name);
        EXPECT_EQ(script[i].title, rows[i].title);
        EXPECT_EQ(script[i].permits_season_change, rows[i].season);
        // The order of the script is the chain itself: the first lesson has no predecessor, and
        // each later one names the lesson directly before it.
        if (i == 0) {
            EXPECT_FALSE(script[i].previous);
        } else {
            EXPECT_EQ(script[i].previous, script[i - 1].name);
        }
        EXPECT_FALSE(script[i].text.empty());
    }
}

TEST_F(Tutor_Engine, TextsCarryTheirFixedFragmentsAndTheValuesOfTheLevel) {
    // Fetches the script afresh on every call, so the text follows the level set at that moment.
    // An unknown name gives an empty string, which then fails the checks for an ending or an
    // opening.
    auto text_of = [](const std::string& name) {
        for (const Lesson& lesson : tutor::Script())
            if (lesson.name == name) return lesson.text;
        return std::string();
    };
    // The length is compared first because the subtraction is unsigned: a text shorter than the
    // tail would wrap to a huge position, and compare() would throw.
    auto ends_with = [](const std::string& text, const std::string& tail) {
        return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
    };
    // The endings below hold values of this level, such as Tech Level 9 and the 20 days, so it
    // must be set before any text is fetched.
    DIFFICULTY.Set(MenuCommand::TUTORIAL);
    const std::pair<const char*, const char*> endings[] = {
        {"welcome", "\nTo proceed, select the City, which is in the centre of the map."},
        {"citysel",
         "When the City's Tech Level reaches 9, you win.\nYou can upgrade the City at any time, but you "
         "should wait until you have secured some more supplies of steam.\nNow click on the structure to "
         "the right of the City."},
        {"steamsel",
         "\nClick 'Build Node', then click on one of the wells. Ideally, you should choose one "
         "that's near the City."},
        {"newsteam", "\nClick 'Build Pipe', then click first on the City, and then on the new Steam Maker."},
        {"nodesready", "\nClick 'Upgrade', and then click on the City. The upgrade will begin immediately."},
        {"upgraderunning", "\nClick 'Build Node' and then click on the position of your new node."},
        {"networkbasics", "Please click on one of the pipes."},
        {"networkbasics2", "\nNow click on one of the nodes."},
        {"networkbasics3",
         "You lose the game if the pressure at the City falls too low (below 4.0 P) for more than a "
         "certain period of time (20 days, in Beginner mode). To avoid that, ensure that Supply matches "
         "Demand.\nWe're almost done. Please click on a pipe again."},
        {"networkbasics4",
         "\n- Build one Steam Maker per City Upgrade.\n- Make lots of Pipes.\n- Don't do an Upgrade unless "
         "the steam pressure at your City is stable.\nNow you're ready to experience an attack. Please "
         "click on your City."},
        {"attack", "\nWhen you're ready for them, click on the planet's surface."},
        {"running", "\nThe Aliens disappear after 2 minutes. Good luck."},
        {"ended", "\nGood luck, and have fun."},
    };
    for (const auto& [name, ending] : endings) EXPECT_TRUE(ends_with(text_of(name), ending)) << name;
    // A well is called a well throughout, as the key help and the manual call it.
    for (const Lesson& lesson : tutor::Script()) {
        std::string lower = lesson.text;
        // tolower() is defined for unsigned char values and EOF, so a negative char from a
        // non-ASCII letter has to be converted first.
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(lower.find("steam source"), std::string::npos) << lesson.name;
    }
    // rfind() with position 0 can match at the very start and nowhere else, so a result of 0 means
    // that the text begins with the fragment.
    EXPECT_EQ(text_of("attack").rfind("The Aliens are coming!\n", 0), 0u);
    EXPECT_EQ(
        text_of("nodesready").rfind("Great! Your City is now supplied with Steam from two sources.\n", 0),
        0u);
    EXPECT_EQ(text_of("ended").rfind("Good work! You survived the attack.\n", 0), 0u);

    // The values are read when the lesson is offered.
    DIFFICULTY.Set(MenuCommand::EXPERT);
    EXPECT_NE(text_of("citysel").find("reaches 15, you win."), std::string::npos);
    // Put_At() leaves the welcome's text in memory. The real event City_Selected() is needed to
    // take "citysel" and store its text, which must then hold the expert level's 15 and not the
    // tutorial's 9.
    Put_At("welcome");
    tutor::City_Selected();
    EXPECT_NE(tutor::Memory().current_msg_text.find("reaches 15, you win."), std::string::npos);
    // DIFFICULTY outlives the test, so the expert level must not be left behind for the tests that
    // follow.
    DIFFICULTY.Set(MenuCommand::TUTORIAL);
}

// A tutorial game's network with a second steam maker, a junction and a pipe to choose from.
struct Tutorial_World : Off_At_End {
    // Builds the world anew on each call; TheWorkPulseOffersLessonsByTheStateOfTheNetwork calls it
    // again for every case. The seed fixes the map, which the junction's fixed square depends on.
    // A fatal failure here skips the test's body when the framework makes the call, but returns
    // only from SetUp() when a test does.
    void SetUp() override {
        Driver_Options options;
        options.level = MenuCommand::TUTORIAL;
        options.seed = 11;
        driver = std::make_unique<Driver>(options);
        net = driver->Game().net.get();
        for (const auto& node : net->node_list)
            if (node->tutor_special) special = node;
        ASSERT_TRUE(special);
        for (const auto& well : net->well_list) {
            // A well whose square does not accept a new node is passed over; the first one that
            // does becomes the second steam maker. The node is added but not yet built.
            if (!net->Add_Grid_Item(std::make_shared<Well_Node>(well->pos))) continue;
            other = net->ground_grid.at(well->pos);
            break;
        }
        ASSERT_TRUE(other);
        junction = std::make_shared<Node>(GridPosition{10, 45});
        ASSERT_TRUE(net->Add_Grid_Item(junction));
        ASSERT_FALSE(net->pipe_list.empty());
        pipe = net->pipe_list.front();
    }

    std::unique_ptr<Driver> driver;
    // A plain pointer into the driver's game. It is valid as long as that driver lives, and
    // SetUp() renews it together with the driver.
    Network* net = nullptr;
    std::shared_ptr<Item> special, other, junction, pipe;
};

TEST_F(Tutorial_World, LessonsOfferedOutOfTurnChangeNothing) {
    struct Case {
        const char* current;
        const char* event;
        const char* expected;
    };
    // Each row names the current lesson, one event and the lesson expected afterwards. "citysel"
    // wants the steam maker marked tutor_special and "steamsel" wants the other one, so swapping
    // them does nothing. "networkbasics2" takes the City as well as a plain node, and "attack"
    // takes any selection, even none.
    const Case cases[] = {
        {"welcome", "select first maker", "welcome"},
        {"welcome", "add pipe", "welcome"},
        {"welcome", "select nothing", "welcome"},
        {"welcome", "select city", "citysel"},
        {"citysel", "select new maker", "citysel"},
        {"citysel", "select first maker", "steamsel"},
        {"steamsel", "select first maker", "steamsel"},
        {"steamsel", "select new maker", "newsteam"},
        {"newsteam", "select city", "newsteam"},
        {"newsteam", "add pipe", "building"},
        {"building", "add pipe", "building"},
        {"upgraderunning", "select first maker", "upgraderunning"},
        {"upgraderunning", "select junction", "makinglinks"},
        {"makinglinks", "select junction", "makinglinks"},
        {"networkbasics", "select city", "networkbasics"},
        {"networkbasics", "select pipe", "networkbasics2"},
        {"networkbasics2", "select pipe", "networkbasics2"},
        {"networkbasics2", "select city", "networkbasics3"},
        {"networkbasics2", "select junction", "networkbasics3"},
        {"networkbasics3", "select city", "networkbasics3"},
        {"networkbasics3", "select pipe", "networkbasics4"},
        {"networkbasics4", "select pipe", "networkbasics4"},
        {"networkbasics4", "select city", "attack"},
        {"attack", "select pipe", "running"},
        {"attack", "select city", "running"},
        {"attack", "select well", "running"},
        {"attack", "select nothing", "running"},
        {"running", "select nothing", "running"},
    };
    // This well is not added to the network; the tutorial is simply told that it was selected.
    const std::shared_ptr<Item> well = std::make_shared<Well>(GridPosition{1, 1});
    const std::map<std::string, std::function<void()>> events = {
        {"select city", [&] { tutor::Notify_Select(net->hub); }},
        {"select first maker", [&] { tutor::Notify_Select(special); }},
        {"select new maker", [&] { tutor::Notify_Select(other); }},
        {"select junction", [&] { tutor::Notify_Select(junction); }},
        {"select pipe", [&] { tutor::Notify_Select(pipe); }},
        {"select well", [&] { tutor::Notify_Select(well); }},
        {"select nothing", [&] { tutor::Notify_Select(nullptr); }},
        {"add pipe", [&] { tutor::Notify_Add_Pipe(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.current) + " + " + c.event);
        // Starts the tutorial over for each row, so no row depends on the one before.
        Put_At(c.current);
        // at() throws for a name missing from the map, so a misspelt event in the table can't pass
        // as one that changes nothing.
        events.at(c.event)();
        EXPECT_EQ(Current(), c.expected);
    }

    // While off, no event takes a lesson.
    Put_At("welcome");
    tutor::Off();
    // With the tutorial on, this very selection would lead from "welcome" to "citysel".
    tutor::Notify_Select(net->hub);
    tutor::Examine_Game(driver->Game());
    EXPECT_EQ(Current(), "welcome");
    EXPECT_TRUE(driver->Game().game_running);
}

TEST_F(Tutorial_World, TheWorkPulseOffersLessonsByTheStateOfTheNetwork) {
    // Puts the network straight into its finished state without running the game: all nodes and
    // pipes at full health, and no City upgrade under way.
    auto finish_all = [&] {
        for (const auto& n : net->node_list) n->health = n->max_health;
        for (const auto& p : net->pipe_list) p->health = p->max_health;
        net->hub->city_upgrade = 0;
    };
    // Enough intact pipes between the new steam maker and the City and junction.
    auto five_pipes = [&] {
        const auto maker = std::static_pointer_cast<Node>(other);
        const auto node = std::static_pointer_cast<Node>(junction);
        // The results are ignored because a refused pipe is made up for below, where the count is
        // taken from the network's own list.
        for (const auto& ends : {std::pair{maker, std::static_pointer_cast<Node>(net->hub)},
                                 {node, std::static_pointer_cast<Node>(net->hub)}})
            net->Add_Pipe(ends.first, ends.second);
        int intact = 0;
        for (const auto& p : net->pipe_list) {
            p->health = p->max_health;
            ++intact;
        }
        // Tops the network up to five intact pipes with extra nodes along row 2, each joined to
        // the junction. With one pipe at the start and both links above laid, three are intact and
        // two more are needed. Up to eight squares are tried, and those that refuse a node or a
        // pipe are skipped.
        for (int x = 4; intact < 5 && x < 20; x += 2) {
            auto extra = std::make_shared<Node>(GridPosition{x, 2});
            if (!net->Add_Grid_Item(extra)) continue;
            if (auto p = net->Add_Pipe(extra, node)) {
                p->health = p->max_health;
                ++intact;
            }
        }
        ASSERT_GE(intact, 5);
    };
    struct Case {
        const char* current;
        std::function<void()> state;
        const char* expected;
    };
    // The same finished network means different things by lesson. With city_upgrade at 3 it holds
    // "building" back but moves "nodesready" on. Five pipes move "makinglinks" on but not
    // "upgraderunning", which waits for a node to be selected.
    const Case cases[] = {
        {"building", [&] {}, "building"},  // the new maker is unbuilt
        {"building", [&] { finish_all(); }, "nodesready"},
        {"building",
         [&] {
             finish_all();
             net->hub->city_upgrade = 3;
         },
         "building"},
        {"nodesready", [&] { finish_all(); }, "nodesready"},
        {"nodesready",
         [&] {
             finish_all();
             net->hub->city_upgrade = 3;
         },
         "upgraderunning"},
        {"upgraderunning",
         [&] {
             finish_all();
             five_pipes();
         },
         "upgraderunning"},
        {"makinglinks", [&] { finish_all(); }, "makinglinks"},
        {"makinglinks",
         [&] {
             finish_all();
             five_pipes();
         },
         "networkbasics"},
        {"makinglinks",
         [&] {
             five_pipes();
             // One pipe at zero health is enough to keep the lesson waiting, although five_pipes()
             // has just made enough of them.
             net->pipe_list.back()->health = 0;
         },
         "makinglinks"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        // A fresh world for each case, since the health, pipes and upgrade set by one case would
        // carry into the next. The lambdas reach the network through the fixture's members, so
        // they act on the new one.
        SetUp();
        Game_Data& game = driver->Game();
        c.state();
        // Set after the state is prepared, so that the pulse starts from this lesson whatever the
        // preparation did.
        Put_At(c.current);
        tutor::Examine_Game(game);
        EXPECT_EQ(Current(), c.expected);
        EXPECT_TRUE(game.game_running);
    }
}

TEST_F(Tutorial_World, TheStormAndQuakeSeasonsStopTheGameAtEveryPulse) {
    for (Season season : {Season::QUIET, Season::ALIEN, Season::QUAKE, Season::STORM}) {
        for (const char* current : {"attack", "running"}) {
            SCOPED_TRACE(std::string(current) + " " + std::to_string(static_cast<int>(season)));
            Game_Data& g = driver->Game();
            // A quake or storm round stops the game, and all rounds share one driver, so the game
            // is set running again each time.
            g.game_running = true;
            g.season = season;
            Put_At(current);
            tutor::Examine_Game(g);
            const bool stops = season == Season::QUAKE || season == Season::STORM;
            EXPECT_EQ(g.game_running, !stops);
            // The game stops in both lessons, but "ended" follows "running" alone. A quake during
            // "attack" therefore stops the game and leaves the lesson as it is.
            EXPECT_EQ(Current(), stops && std::string(current) == "running" ? "ended" : current);
        }
    }
}

// Follows the lessons as a new player would, one step per lesson, and notes what it saw.
struct Pupil {
    // Gets an entry whenever the lesson differs from the last one noted, so a lesson that lasts
    // many calls appears once.
    std::vector<std::string> lessons;
    bool alien_before_running = false;
    // Game days, with -1 for "not seen yet". The checks for a negative value make each field keep
    // the first day it was set.
    double running_day = -1, alien_day = -1, quake_day = -1, stopped_day = -1;
    std::shared_ptr<Node> new_maker, junction;
    Builder_Script builder;
    // "makinglinks" stays current while the pipes are being built, so without this flag the same
    // clicks would be repeated on every call.
    bool links_built = false;

    // Null for an empty square. The lookup uses find(), so asking about a square leaves the grid
    // unchanged.
    static std::shared_ptr<Item> At(Network& net, GridPosition g) {
        auto it = net.ground_grid.find(g);
        return it == net.ground_grid.end() ? nullptr : it->second;
    }
    // An empty square that no pipe crosses, nearest to `near`.
    static GridPosition Open_Ground(Network& net, GridPosition near) {
        GridPosition best = near;
        int best_d = 1 << 30;
        for (int x = 0; x < 50; ++x) {
            for (int y = 0; y < 50; ++y) {
                const GridPosition g{x, y};
                // Distance is counted in steps along x and y, and the strict comparison below
                // keeps the first of equals, so ties go to the lowest x, then the lowest y. If
                // {20, 20} is taken and its four neighbours are free, {19, 20} wins. With no open
                // square at all, `near` itself comes back.
                if (At(net, g) || net.Get_Pipe(g)) continue;
                const int d = std::abs(x - near.x) + std::abs(y - near.y);
                if (d < best_d) best_d = d, best = g;
            }
        }
        return best;
    }
    static std::shared_ptr<Node> Special(Network& net) {
        for (const auto& n : net.node_list)
            if (n->tutor_special) return n;
        return nullptr;
    }
    // A square on a pipe from the City with nothing standing on it.
    static GridPosition On_A_Pipe(Network& net) {
        for (const auto& p : net.pipe_list) {
            // The middle is rounded to whole squares: ends at x 10 and 15 give 12. A rounded
            // square may miss a slanting pipe, so Get_Pipe() has to confirm it. It must also be
            // empty, or the click would meet the item standing there.
            const GridPosition mid{(p->n1->pos.x + p->n2->pos.x) / 2, (p->n1->pos.y + p->n2->pos.y) / 2};
            if (!At(net, mid) && net.Get_Pipe(mid)) return mid;
        }
        return {0, 0};
    }

    // Takes notes first and acts second, so the final lesson and the day of the stop are still
    // noted after the game has ended. The lesson is read once at the start, so a click that moves
    // it on is followed up at the next call. "building" has no branch: the pupil waits for the
    // work to finish.
    void operator()(Driver& d) {
        Game_Data& g = d.Game();
        Network& net = *g.net;
        const double t = g.game_time.time();
        const std::string now = Current();
        if (lessons.empty() || lessons.back() != now) lessons.push_back(now);
        if (g.season == Season::ALIEN && alien_day < 0) {
            alien_day = t;
            // running_day is set by the click that ends "attack". Aliens seen while it is still
            // negative mean that a season changed before the tutorial allowed it.
            alien_before_running = running_day < 0;
        }
        if (g.season == Season::QUAKE && quake_day < 0) quake_day = t;
        if (!g.game_running && stopped_day < 0) stopped_day = t;
        if (!g.game_running) return;

        if (now == "welcome") {
            d.Click(MenuCommand::NEUTRAL, net.hub->pos);
        } else if (now == "citysel") {
            d.Click(MenuCommand::NEUTRAL, Special(net)->pos);
        } else if (now == "steamsel") {
            // The free well nearest the City.
            std::shared_ptr<Well> nearest;
            for (const auto& w : net.well_list) {
                // Once something else stands on a well's square, the grid no longer holds the well
                // itself, and the well counts as taken.
                if (At(net, w->pos) != w) continue;
                if (!nearest ||
                    w->Manhattan_Distance_From(*net.hub) < nearest->Manhattan_Distance_From(*net.hub))
                    nearest = w;
            }
            d.Click(MenuCommand::BUILD_NODE, nearest->pos);
            new_maker = std::dynamic_pointer_cast<Node>(At(net, nearest->pos));
        } else if (now == "newsteam") {
            d.Click(MenuCommand::BUILD_PIPE, net.hub->pos);
            d.Click(MenuCommand::BUILD_PIPE, new_maker->pos);
        } else if (now == "nodesready") {
            d.Click(MenuCommand::UPGRADE, net.hub->pos);
        } else if (now == "upgraderunning") {
            const auto a = Special(net)->pos, b = new_maker->pos, c = net.hub->pos;
            // The average of the three positions, such as (20 + 23 + 26) / 3 = 23 for x.
            // Open_Ground() then moves to the nearest square that is really free.
            const GridPosition centre{(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3};
            const GridPosition spot = Open_Ground(net, centre);
            d.Click(MenuCommand::BUILD_NODE, spot);
            junction = std::dynamic_pointer_cast<Node>(At(net, spot));
        } else if (now == "makinglinks" && !links_built) {
            for (const auto& end : {std::static_pointer_cast<Node>(net.hub), Special(net), new_maker}) {
                d.Click(MenuCommand::BUILD_PIPE, junction->pos);
                d.Click(MenuCommand::BUILD_PIPE, end->pos);
            }
            links_built = true;
        } else if (now == "networkbasics" || now == "networkbasics3") {
            d.Click(MenuCommand::NEUTRAL, On_A_Pipe(net));
        } else if (now == "networkbasics2") {
            d.Click(MenuCommand::NEUTRAL, junction->pos);
        } else if (now == "networkbasics4") {
            d.Click(MenuCommand::NEUTRAL, net.hub->pos);
        } else if (now == "attack") {
            // Empty ground selects nothing, which "attack" accepts. The builder starts with the
            // next lesson, so it can't add nodes or pipes while the earlier lessons are judged by
            // the network's state.
            d.Click(MenuCommand::NEUTRAL, Open_Ground(net, {2, 2}));
            running_day = t;
        } else if (now == "running") {
            builder(d);
        }
    }
};

// A fixed seed on whose map the pupil's plain steps work and its builder keeps the City
// supplied through the alien season; a change to the game's draws may need a new one.
constexpr std::uint32_t SEED_WALK = 3;

TEST_F(Tutor_Walk, AWholeTutorialIsFollowedRecordedAndPlayedBack) {
    Pupil pupil;
    // std::ref keeps this very pupil in use. A plain argument would be copied, and the notes read
    // below would be empty.
    const auto recorded =
        Record_Game("tutorial-walk.rec", MenuCommand::TUTORIAL, std::ref(pupil), 1000.0, SEED_WALK);
    // Compared as a whole, so a lesson that is skipped, repeated or out of order fails the test.
    const std::vector<std::string> chain = {
        "welcome",        "citysel",        "steamsel",    "newsteam",      "building",
        "nodesready",     "upgraderunning", "makinglinks", "networkbasics", "networkbasics2",
        "networkbasics3", "networkbasics4", "attack",      "running",       "ended"};
    EXPECT_EQ(pupil.lessons, chain);
    EXPECT_EQ(Current(), "ended");
    ASSERT_TRUE(pupil.junction);
    EXPECT_EQ(pupil.junction->Kind(), Item_Kind::NODE);

    // The quiet season lasts until "running", and the aliens come two days later.
    EXPECT_FALSE(pupil.alien_before_running);
    ASSERT_GE(pupil.running_day, 0);
    EXPECT_GT(pupil.alien_day, pupil.running_day);
    EXPECT_LE(pupil.alien_day, pupil.running_day + 2.1);
    // The first work pulse of the quake season stops the game.
    ASSERT_GE(pupil.quake_day, 0);
    // Strictly later: the season is first seen while the game still runs, and the stop comes at a
    // later call. The limit below allows a tenth of a day, with 1e-9 for rounding in the sum.
    EXPECT_GT(pupil.stopped_day, pupil.quake_day);
    EXPECT_LE(pupil.stopped_day, pupil.quake_day + 0.1 + 1e-9);
    EXPECT_FALSE(recorded.running);
    EXPECT_FALSE(recorded.won);
    EXPECT_EQ(recorded.seasons,
              (std::vector<Season>{Season::START, Season::QUIET, Season::ALIEN, Season::QUAKE}));
    EXPECT_FALSE(tutor::Active());

    // Playback takes the same lessons from the replayed actions and stops in the same frame.
    tutor::On();
    // On() puts the lesson back to "welcome", and Off() keeps it there with the tutorial inactive.
    // The "ended" checked below must therefore come from the playback and can't be left over from
    // the recording.
    tutor::Off();
    const auto played = Play_Back(recorded.file);
    Expect_Same_Game(recorded, played);
    EXPECT_EQ(Current(), "ended");
}

// A new player who does exactly what each lesson's text says, through the control panel and
// the map as the play screen passes them on: a command chosen on the panel stays chosen for
// the clicks that follow until an action clears it. Each twist is an awkward thing that such a
// player may do on the way.
struct Literal_Pupil {
    enum class Twist {
        NONE,
        DESTROY_FIRST_MAKER,   // at lesson `at`, destroys the steam maker beside the City
        DESTROY_NEW_MAKER,     // at "newsteam", destroys the steam maker just planned
        PIPE_TO_A_JUNCTION,    // at "newsteam", joins the City to a new junction instead
        SELECT_BEFORE_UPGRADE  // selects a steam maker just before "nodesready" appears
    };
    Twist twist = Twist::NONE;
    // Read for DESTROY_FIRST_MAKER alone; the other twists are tied to their lessons inside
    // operator().
    std::string at;
    // The command chosen on the panel before the click on the planet's surface.
    MenuCommand attack_command = MenuCommand::NEUTRAL;
    // Click on a pipe's square rather than open ground for the attack.
    bool attack_on_pipe = false;

    // Makes a twist's destruction or detour happen once, and lets the test check that it happened
    // at all.
    bool twisted = false;
    MenuCommand mode = MenuCommand::NEUTRAL;
    std::shared_ptr<Node> new_maker, junction;
    std::set<std::string> seen;
    // Collected rather than asserted, so the walk goes on and the test reports them together at
    // its end.
    std::vector<std::string> faults;

    void Choose(Driver& d, MenuCommand command) {
        mode = command;
        if (d.Press(command).clear_command) mode = MenuCommand::NEUTRAL;
    }
    // Sends the command still chosen from earlier steps, as the play screen would. One left
    // standing therefore acts on the next click too, unless the step chooses another or drops it
    // first.
    void Click(Driver& d, GridPosition g) {
        if (d.Click(mode, g).clear_command) mode = MenuCommand::NEUTRAL;
    }
    // The right button drops the selection and the command.
    void Right_Click(Driver& d) {
        d.Actions().selection.reset();
        mode = MenuCommand::NEUTRAL;
    }
    // Looks at the text as well as the name, because a lesson can change its text while it stays
    // current, for instance once a steam maker has been destroyed.
    static bool Says(std::string_view fragment) {
        return tutor::Memory().current_msg_text.find(fragment) != std::string::npos;
    }
    // Plans a steam maker on the free well nearest the City, as "steamsel" asks.
    void Plan_Maker(Driver& d) {
        Network& net = *d.Game().net;
        std::shared_ptr<Well> nearest;
        for (const auto& w : net.well_list) {
            if (Pupil::At(net, w->pos) != w) continue;
            if (!nearest || w->Manhattan_Distance_From(*net.hub) < nearest->Manhattan_Distance_From(*net.hub))
                nearest = w;
        }
        // Fatal, but it returns from Plan_Maker() only. The test's frame loop looks for such
        // failures and ends the test.
        ASSERT_TRUE(nearest);
        Choose(d, MenuCommand::BUILD_NODE);
        Click(d, nearest->pos);
        new_maker = std::dynamic_pointer_cast<Node>(Pupil::At(net, nearest->pos));
    }
    // "Click 'Build Pipe', then click first on the City, and then on ..." `end`; notes a fault
    // if the first click already laid the pipe.
    void Pipe_From_City(Driver& d, const std::shared_ptr<Node>& end) {
        Network& net = *d.Game().net;
        Choose(d, MenuCommand::BUILD_PIPE);
        // Counted just before the click on the City. If an item were still selected, that single
        // click could complete a pipe, and the second click would then no longer follow the
        // lesson.
        const std::size_t before = net.pipe_list.size();
        Click(d, net.hub->pos);
        if (net.pipe_list.size() != before) faults.push_back("the click on the City laid a pipe");
        Click(d, end->pos);
    }

    void operator()(Driver& d) {
        Network& net = *d.Game().net;
        const std::string now = Current();
        // insert() reports whether the name is new, so this is true only for the first call in
        // each lesson.
        const bool first_time = seen.insert(now).second;
        if (!twisted && now == at && twist == Twist::DESTROY_FIRST_MAKER) {
            twisted = true;
            Right_Click(d);
            Choose(d, MenuCommand::DESTROY);
            Click(d, Pupil::Special(net)->pos);
            ASSERT_FALSE(Pupil::Special(net));
            // Ends this turn, so that the next call reads the lesson and its text as they stand
            // after the destruction.
            return;
        }
        if (now == "welcome") {
            Click(d, net.hub->pos);
        } else if (now == "citysel") {
            // The lesson stays "citysel" but its text changes when the first steam maker is gone,
            // and the pupil plans a new one straight away. If neither text fits, it waits for the
            // next call.
            if (Says("has been destroyed")) {
                Plan_Maker(d);
            } else if (Says("click on the structure to the right of the City") && Pupil::Special(net)) {
                Click(d, Pupil::Special(net)->pos);
            }
        } else if (now == "steamsel") {
            Plan_Maker(d);
        } else if (now == "newsteam") {
            // The twist comes before the checks of the text. On a later call the text reports the
            // loss, Plan_Maker() replaces new_maker, and the lesson's usual pipe can follow.
            if (!twisted && twist == Twist::DESTROY_NEW_MAKER) {
                twisted = true;
                Right_Click(d);
                Choose(d, MenuCommand::DESTROY);
                Click(d, new_maker->pos);
            } else if (Says("has been destroyed")) {
                Plan_Maker(d);
            } else if (!twisted && twist == Twist::PIPE_TO_A_JUNCTION) {
                twisted = true;
                // The junction is selected once built, so the click on the City joins them.
                Choose(d, MenuCommand::BUILD_NODE);
                Click(d, Pupil::Open_Ground(net, {net.hub->pos.x, net.hub->pos.y - 4}));
                Choose(d, MenuCommand::BUILD_PIPE);
                Click(d, net.hub->pos);
            } else if (Says("then on the new Steam Maker")) {
                Pipe_From_City(d, new_maker);
            }
        } else if (now == "building") {
            // Reached after PIPE_TO_A_JUNCTION: any new pipe moves "newsteam" on, even one that
            // misses the new steam maker. The pupil joins the first unfinished, unconnected node
            // and stops there, laying one pipe per call.
            if (Says("has no pipe to the City")) {
                for (const auto& node : net.node_list) {
                    if (node->Needs_Work() && !net.Is_Connected(*node)) {
                        Pipe_From_City(d, node);
                        break;
                    }
                }
            } else if (first_time || twist == Twist::SELECT_BEFORE_UPGRADE) {
                twisted = twisted || twist == Twist::SELECT_BEFORE_UPGRADE;
                // "Meanwhile, click on the pipes and Steam Makers": the last click leaves one selected.
                Choose(d, MenuCommand::NEUTRAL);
                Click(d, new_maker->pos);
            }
        } else if (now == "nodesready") {
            // "Click 'Upgrade', and then click on the City."
            Choose(d, MenuCommand::UPGRADE);
            Click(d, net.hub->pos);
            // Zero means that no upgrade is under way, so a selection left from "building" must
            // not keep the click on the City from starting one.
            if (net.hub->city_upgrade == 0) faults.push_back("the City did not start upgrading");
        } else if (now == "upgraderunning") {
            // Between the steam makers and the City, as the lesson says.
            std::vector<GridPosition> ends = {new_maker->pos, net.hub->pos};
            // The first steam maker may have been destroyed, so the average is over two or three
            // positions. For x, 20 and 26 give 46 / 2 = 23, and a third end at 26 gives 72 / 3 =
            // 24.
            if (auto special = Pupil::Special(net)) ends.push_back(special->pos);
            GridPosition centre{0, 0};
            for (GridPosition e : ends) centre = {centre.x + e.x, centre.y + e.y};
            const int n = static_cast<int>(ends.size());
            const GridPosition spot = Pupil::Open_Ground(net, {centre.x / n, centre.y / n});
            Choose(d, MenuCommand::BUILD_NODE);
            Click(d, spot);
            junction = std::dynamic_pointer_cast<Node>(Pupil::At(net, spot));
        } else if (now == "makinglinks" && first_time) {
            // "Build three pipes from your new node: one to the City and one to each Steam Maker."
            Choose(d, MenuCommand::BUILD_PIPE);
            std::vector<std::shared_ptr<Node>> ends = {std::static_pointer_cast<Node>(net.hub), new_maker};
            if (auto special = Pupil::Special(net)) ends.push_back(special);
            for (const auto& end : ends) {
                // Pupil passes the command with every click; here it is chosen once, so each pair
                // of clicks relies on Build Pipe still being in force.
                Click(d, junction->pos);
                Click(d, end->pos);
            }
            Choose(d, MenuCommand::NEUTRAL);
        } else if (now == "makinglinks" && Says("build another node and link it to the City") &&
                   net.pipe_list.size() < 5) {
            // One more node with a pipe to the City, somewhere a pipe can reach it from.
            const GridPosition hub = net.hub->pos;
            const std::size_t before = net.pipe_list.size();
            // Tries squares on both sides of the City until a pipe is laid, eight at most. Even
            // tries go to x + 4 and odd ones to x - 4, while y moves from -6 to +3 in steps of 3.
            // With the City at {25, 25}, try 0 asks for {29, 19} and try 3 for {21, 22}.
            for (int tries = 0; tries < 8 && net.pipe_list.size() == before; ++tries) {
                const GridPosition extra =
                    Pupil::Open_Ground(net, {hub.x + (tries % 2 ? -4 : 4), hub.y + (tries / 2 - 2) * 3});
                Right_Click(d);
                Choose(d, MenuCommand::BUILD_NODE);
                Click(d, extra);
                // Drops the node just built from the selection, so that the click on the City is
                // the pipe's first end and the click on the node its second.
                Right_Click(d);
                Choose(d, MenuCommand::BUILD_PIPE);
                Click(d, net.hub->pos);
                Click(d, extra);
            }
            Right_Click(d);
        } else if (now == "networkbasics" || now == "networkbasics3") {
            Choose(d, MenuCommand::NEUTRAL);
            Click(d, Pupil::On_A_Pipe(net));
        } else if (now == "networkbasics2") {
            Click(d, junction->pos);
        } else if (now == "networkbasics4") {
            Click(d, net.hub->pos);
        } else if (now == "attack" && first_time) {
            // "When you're ready for them, click on the planet's surface."
            Choose(d, attack_command);
            Click(d, attack_on_pipe ? Pupil::On_A_Pipe(net) : Pupil::Open_Ground(net, {2, 2}));
        }
    }
};

TEST_F(Tutor_Walk, EveryWayThroughTheLessonsReachesTheAttack) {
    using Twist = Literal_Pupil::Twist;
    struct Case {
        const char* name;
        Twist twist;
        const char* at;
        MenuCommand attack_command;
        bool attack_on_pipe;
    };
    const Case cases[] = {
        {"plain", Twist::NONE, "", MenuCommand::NEUTRAL, false},
        {"first maker destroyed at welcome", Twist::DESTROY_FIRST_MAKER, "welcome", MenuCommand::NEUTRAL,
         false},
        {"first maker destroyed at citysel", Twist::DESTROY_FIRST_MAKER, "citysel", MenuCommand::NEUTRAL,
         false},
        {"first maker destroyed at steamsel", Twist::DESTROY_FIRST_MAKER, "steamsel", MenuCommand::NEUTRAL,
         false},
        {"first maker destroyed at newsteam", Twist::DESTROY_FIRST_MAKER, "newsteam", MenuCommand::NEUTRAL,
         false},
        {"new maker destroyed at newsteam", Twist::DESTROY_NEW_MAKER, "newsteam", MenuCommand::NEUTRAL,
         false},
        {"a pipe to a junction leaves the new maker unconnected", Twist::PIPE_TO_A_JUNCTION, "newsteam",
         MenuCommand::NEUTRAL, false},
        {"a steam maker selected before Upgrade", Twist::SELECT_BEFORE_UPGRADE, "", MenuCommand::NEUTRAL,
         false},
        {"attack clicked with Build Node chosen", Twist::NONE, "", MenuCommand::BUILD_NODE, false},
        {"attack clicked with Build Pipe chosen", Twist::NONE, "", MenuCommand::BUILD_PIPE, false},
        {"attack clicked with Destroy chosen", Twist::NONE, "", MenuCommand::DESTROY, false},
        {"attack clicked with Upgrade chosen", Twist::NONE, "", MenuCommand::UPGRADE, false},
        {"attack clicked on a pipe", Twist::NONE, "", MenuCommand::NEUTRAL, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Driver_Options options;
        options.level = MenuCommand::TUTORIAL;
        options.seed = SEED_WALK;
        // The loop below ends once the lesson is "running", which is where the case before left
        // it, so each case relies on a new tutorial driver starting the lessons over.
        Driver driver(options);
        Literal_Pupil pupil;
        pupil.twist = c.twist;
        pupil.at = c.at;
        pupil.attack_command = c.attack_command;
        pupil.attack_on_pipe = c.attack_on_pipe;
        std::vector<std::string> lessons;
        driver.Set_Script([&](Driver& d) {
            pupil(d);
            // Entries read like name@day, and the prefix check skips a lesson already noted last.
            // "networkbasics@..." does not begin with "networkbasics2", so that step still gets
            // its own entry.
            if (lessons.empty() || lessons.back().rfind(Current(), 0) != 0)
                lessons.push_back(Current() + "@" + std::to_string(d.Game().game_time.time()));
        });
        // Stops at the goal, at the end of the game or on day 150, so a pupil stuck in a lesson
        // can't loop for ever.
        while (Current() != "running" && driver.Running() && driver.Game().game_time.time() < 150.0) {
            driver.Frame();
            // An assertion inside the pupil returns only from its own function, so the loop has to
            // look for the failure and leave the test itself.
            if (::testing::Test::HasFatalFailure()) return;
        }
        EXPECT_EQ(Current(), "running")
            << ::testing::PrintToString(lessons) << " day " << driver.Game().game_time.time() << " frames "
            << driver.Frames_Run() << " running " << driver.Running() << " pipes "
            << driver.Game().net->pipe_list.size();
        EXPECT_EQ(pupil.faults, std::vector<std::string>{});
        if (c.twist != Twist::NONE) {
            // Without this check, a twist that never took place would pass as a plain walk.
            EXPECT_TRUE(pupil.twisted);
        }
        // The quiet season held until the click on the surface.
        EXPECT_EQ(driver.Game().season, Season::QUIET);
    }
}

}  // namespace
}  // namespace tolvane
