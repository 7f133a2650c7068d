// The tutorial's memory and acceptance rule, the chain of lessons and the events that offer them.
#include "tutorial/tutor.h"

#include <array>
#include <cstdio>
#include <utility>

#include "base/difficulty.h"
#include "base/language.h"
#include "base/primitives.h"
#include "game/game_data.h"
#include "world/map_items.h"
#include "world/network.h"

namespace tolvane {

// Runs the tutorial as a chain of lessons, where a new one is taken only if the lesson it names as
// its predecessor is on screen. Clicks, building events and the look over the whole game in
// Examine_Game() offer the lessons they could lead to through Offer(), and those out of turn are
// refused without effect. Memory() holds the lesson on screen and State() what the script recalls
// of the game, both shared by the functions here. On() must run first, since events are ignored
// while the tutorial is inactive.
Tutor_Memory::Tutor_Memory() {
    Reset();
    width = 10;
    inactive = true;
}

// Leaves the tutorial switched on with no lesson, the state in which a lesson without a
// predecessor is accepted. The constructor therefore sets inactive after calling it.
void Tutor_Memory::Reset() {
    current_msg_name.reset();
    current_msg_surf.reset();
    current_msg_title.clear();
    current_msg_text.clear();
    current_msg_popup = false;
    update = false;
    permit_season_change = false;
    inactive = false;
}

void Tutor_Memory::Set_Screen_Height(int screen_height) {
    // Multiplying first keeps the integer division accurate: 768 gives 30720 / 100 = 307, where
    // dividing first would give 280.
    width = screen_height * 40 / 100;
    current_msg_surf.reset();
}

void Tutor_Memory::Add_Message(std::optional<std::string_view> previous, std::string_view name,
                               std::string_view title, std::string_view text, bool permits_season_change) {
    // Without a predecessor the lesson is taken only when none is on screen; with one, only when
    // that one is. This lets callers offer lessons freely: "steamsel" follows "citysel", so
    // offering it during "building" changes nothing.
    const bool follows = previous ? current_msg_name && *current_msg_name == *previous : !current_msg_name;
    if (!follows) return;
    current_msg_name = std::string(name);
    current_msg_title = std::string(title);
    current_msg_text = std::string(text);
    current_msg_surf.reset();
    current_msg_popup = true;
    update = true;
    permit_season_change = permits_season_change;
}

// Changes the words but not the lesson's name or its popup flag. The result is true only when the
// text differed, so a caller that repeats the same text causes no new update and can take true as
// the moment of change.
bool Tutor_Memory::Revise_Text(std::string_view text) {
    if (current_msg_text == text) return false;
    current_msg_text = std::string(text);
    current_msg_surf.reset();
    update = true;
    return true;
}

namespace tutor {

namespace {

// Positions in the chain, as Script() lists the lessons.
enum Step : int {
    // The order is the chain: a lesson's usual predecessor is the value before it, and the value
    // is its index in HEADINGS. Moving one here means moving its heading too.
    WELCOME,
    CITYSEL,
    STEAMSEL,
    NEWSTEAM,
    BUILDING,
    NODESREADY,
    UPGRADERUNNING,
    MAKINGLINKS,
    NETWORKBASICS,
    NETWORKBASICS2,
    NETWORKBASICS3,
    NETWORKBASICS4,
    ATTACK,
    RUNNING,
    ENDED,
    STEPS
};

std::string City_Text() {
    return tr_f("This is your City. You win the game by upgrading it, which raises its "
                "Technology Level. The level is now 1: look for 'Tech Level' on the right of "
                "the screen.\n"
                "When the City's Tech Level reaches %d, you win.\n"
                "You can upgrade the City at any time, but you should wait "
                "until you have secured some more supplies of steam.\n",
                static_cast<int>(DIFFICULTY.CITY_MAX_TECH_LEVEL));
}

constexpr const char* BUILD_A_MAKER =
    N_("Click 'Build Node', then click on one of the wells, which you can spot by their "
       "clouds of steam. Ideally, you should choose one that's near the City.");

// "citysel" once the steam maker beside the City is gone: it cannot be selected, so the
// lesson asks for what "steamsel" would have asked, a new one.
std::string First_Maker_Lost_Text() {
    return City_Text() +
           tr("The Steam Maker that stood to the right of the City has been destroyed, so build a new one.\n") +
           tr(BUILD_A_MAKER);
}

// "newsteam" once the planned steam maker is gone.
std::string New_Maker_Lost_Text() {
    return std::string(tr("Your new Steam Maker has been destroyed before it was built, so plan another one.\n")) +
           tr(BUILD_A_MAKER);
}

// "building" while something waits for work that cannot reach it.
std::string Unconnected_Text(std::string_view text, bool steam_maker) {
    return std::string(text) + "\n" +
           (steam_maker ? tr("Nothing more is being built: your new Steam Maker has no pipe to the City. Click "
                             "'Build Pipe', then click first on the City, and then on the Steam Maker.")
                        : tr("Nothing more is being built: your new node has no pipe to the City. Click 'Build "
                             "Pipe', then click first on the City, and then on the node."));
}

// The body of each lesson. The fragments in quotes that players are told to look for, and
// the pieces around the inserted values, are fixed; the rest is ours to word.
std::string Text_Of(Step step) {
    switch (step) {
        case WELCOME:
            return tr("This tutorial shows you how to play.\n"
                      "Boxes like this one will appear as you go. Read each one, then do what it "
                      "asks.\n"
                      "To proceed, select the City, which is in the centre of the map.");
        case CITYSEL:
            return City_Text() + tr("Now click on the structure to the right of the City.");
        case STEAMSEL:
            return tr("This is a Steam Maker, the source of your steam supply. To win you will need "
                      "more of them, each one joined to the City by pipes.\n"
                      "Steam Makers are built on wells, which you can spot by their clouds of "
                      "steam. There are about ten of them around the map.\n"
                      "Click 'Build Node', then click on one of the wells. Ideally, you "
                      "should choose one that's near the City.");
        case NEWSTEAM:
            return tr("Your new Steam Maker is only planned so far. It will be built once pipes "
                      "connect it to the City, so your next job is a pipe.\n"
                      "Click 'Build Pipe', then click first on the City, and then on the new Steam "
                      "Maker.");
        case BUILDING:
            return tr("Your network has begun: the City is linked to one working Steam Maker and "
                      "to one that is not finished yet.\n"
                      "Wait while it is built. Meanwhile, click on the pipes and Steam Makers to "
                      "see what they are doing, including how far their building has got.");
        case NODESREADY:
            return tr("Great! Your City is now supplied with Steam from two sources.\n"
                      "That makes it safe to upgrade the City now.\n"
                      "Click 'Upgrade', and then click on the City. The upgrade will begin "
                      "immediately.");
        case UPGRADERUNNING:
            return tr("Two things happened when the upgrade began. The City gained a work unit, so "
                      "two buildings can now be built at once: one unit upgrades the City and the "
                      "other is spare. And the City now needs more steam, which two Steam Makers "
                      "can supply (see Supply and Demand on the right).\n"
                      "Now make your network stronger against later attacks with a new node "
                      "between the two Steam Makers. Nodes store steam, but neither make nor use "
                      "it.\n"
                      "Click 'Build Node' and then click on the position of your new node.");
        case MAKINGLINKS:
            return tr("A network is as strong as its links: the more routes the steam can take, the "
                      "better. But every pipe costs work units to build and to repair.\n"
                      "Build three pipes from your new node: one to the City and one to each "
                      "Steam Maker. Then wait for them to be built.");
        case NETWORKBASICS:
            return tr("Well done. Your network can now stand up to attacks.\n"
                      "Before you play for real, you need to understand how steam flows.\n"
                      "Please click on one of the pipes.");
        case NETWORKBASICS2:
            return tr("Steam behaves like water. The City is a drain and the Steam Makers are taps; "
                      "only upgrades change how fast they flow.\n"
                      "Flow rates are given in Flow Units (U). The green dots moving along the "
                      "pipes show the flow: the faster they go, the greater it is.\n"
                      "Now click on one of the nodes.");
        case NETWORKBASICS3:
            // The temporary string from Local_Number() lives until the whole return expression is
            // done, so its c_str() stays valid while tr_f() formats the text.
            return tr_f("Just as water finds its level, the nodes are steam tanks whose level, the "
                        "pressure, keeps trying to even out. Pressure is given in Pressure Units (P) "
                        "and shown on the right for the node you select. Every node has a pressure "
                        "limit, which upgrading the node raises.\n"
                        "You lose the game if the pressure at the City falls too low (below %s P) for "
                        "more than a certain period of time (%d days, in Beginner mode). To avoid "
                        "that, ensure that Supply matches Demand.\n"
                        "We're almost done. Please click on a pipe again.",
                        Local_Number(PRESSURE_DANGER, 1).c_str(), static_cast<int>(DIFFICULTY.GRACE_TIME));
        case NETWORKBASICS4:
            return tr("The pressures never even out, because steam is always being added and "
                      "taken away. They and the flows differ because of resistance, a hidden "
                      "property of every pipe that grows with its length.\n"
                      "Three rules of thumb:\n"
                      "- Build one Steam Maker per City Upgrade.\n"
                      "- Make lots of Pipes.\n"
                      "- Don't do an Upgrade unless the steam pressure at your City is stable.\n"
                      "Now you're ready to experience an attack. Please click on your City.");
        case ATTACK:
            return tr("The Aliens are coming!\n"
                      "You cannot fight them; you can only rebuild your network. They can put "
                      "nodes out of action and destroy pipes.\n"
                      "The attack lasts two minutes. If sound is on, an alarm warns you before each "
                      "wave.\n"
                      "When you're ready for them, click on the planet's surface.");
        case RUNNING:
            return tr("Remember:\n"
                      "- Rebuild the pipes that the Aliens destroy.\n"
                      "- You may add new pipes, nodes and Steam Makers.\n"
                      "- Your goal is still to upgrade the City.\n"
                      "The Aliens disappear after 2 minutes. Good luck.");
        case ENDED:
            return tr("Good work! You survived the attack.\n"
                      "You are now ready to play for real. Click 'Exit to Main Menu' and begin "
                      "your first game.\n"
                      "Good luck, and have fun.");
        case STEPS:
            break;
    }
    return "";
}

// "makinglinks" without the first steam maker: three pipes from the node make only four.
std::string Too_Few_Links_Text() {
    // Shown in place of the plain text, since Number_Of_Pipes_Is() goes on asking for five
    // finished pipes whether or not the first maker stands.
    return Text_Of(MAKINGLINKS) + "\n" +
           tr("Your first Steam Maker is gone, so these pipes make fewer than five: build another node "
              "and link it to the City as well, until five pipes are finished.");
}

// The name is the lesson's identity, compared as text by Is_Current() and Add_Message(), so it
// stays untranslated. The title is only marked here and goes through tr() in Lesson_At().
struct Heading {
    const char* name;
    const char* title;
    bool permits_season_change;
};

// Needs one entry per Step in the same order: a shorter list would still compile and leave null
// names at the end. The last two lessons are the only ones that permit a season change.
constexpr std::array<Heading, STEPS> HEADINGS{{
    {"welcome", N_("Welcome to Tolvane!"), false},
    {"citysel", N_("Your City"), false},
    {"steamsel", N_("The First Steam Maker"), false},
    {"newsteam", N_("The New Steam Maker"), false},
    {"building", N_("Building"), false},
    {"nodesready", N_("Building Complete!"), false},
    {"upgraderunning", N_("Upgrade In Progress"), false},
    {"makinglinks", N_("Making New Links"), false},
    {"networkbasics", N_("Almost There..."), false},
    {"networkbasics2", N_("Steam is Water.."), false},
    {"networkbasics3", N_("Pressure.."), false},
    {"networkbasics4", N_("Rules Of Thumb"), false},
    {"attack", N_("Alien Attack"), false},
    {"running", N_("Alien Attack"), true},
    {"ended", N_("You Survived"), true},
}};

Lesson Lesson_At(Step step) {
    Lesson lesson;
    if (step > WELCOME) lesson.previous = HEADINGS[step - 1].name;
    lesson.name = HEADINGS[step].name;
    lesson.title = tr(HEADINGS[step].title);
    lesson.text = Text_Of(step);
    lesson.permits_season_change = HEADINGS[step].permits_season_change;
    return lesson;
}

// What the script remembers of the game between events; forgotten by On().
struct Script_State {
    // The steam maker that the player planned for "newsteam".
    std::weak_ptr<Item> new_maker;
    // The steam maker beside the City has been seen gone before "steamsel".
    bool first_maker_lost = false;
    // A request to clear the selection, made when a lesson's clicks must start afresh and handed
    // over by Take_Selection_Drop().
    bool drop_selection = false;
};

Script_State& State() {
    static Script_State state;
    return state;
}

bool Is_Current(Step step) {
    const auto& name = Memory().current_msg_name;
    return name && *name == HEADINGS[step].name;
}

// Offers a lesson; true if it was taken.
bool Offer(Step step, std::optional<Step> previous = std::nullopt, std::optional<std::string> text = {}) {
    Lesson lesson = Lesson_At(step);
    // An explicit predecessor replaces the usual one, which lets a lesson be skipped: "newsteam"
    // can follow "citysel" directly. For this parameter std::nullopt means the usual predecessor,
    // not none.
    if (previous) lesson.previous = HEADINGS[*previous].name;
    if (text) lesson.text = *text;
    // A lesson already on screen counts as not taken. Without this test a refused repeat would
    // pass the name check below, be reported as taken and perhaps ask for another selection drop.
    if (!Active() || Is_Current(step)) return false;
    Message(lesson.previous, lesson.name, lesson.title, lesson.text, lesson.permits_season_change);
    if (!Is_Current(step)) return false;
    // These two lessons name the clicks that follow: with a building still selected, the
    // control panel's Build Pipe or Upgrade would act on it instead.
    if (step == NEWSTEAM || step == NODESREADY) State().drop_selection = true;
    return true;
}

// A weak pointer whose item has been freed locks to null, so null counts as gone too.
bool Gone(const std::shared_ptr<Item>& item) { return !item || item->Is_Destroyed(); }

// Keeps the text of the lesson on screen true to the game: a building it names may be gone,
// and a lesson that waits for building may wait on something that no pipe reaches.
void Revise_For(const Game_Data& g) {
    const Network& net = *g.net;
    bool first_maker = false;
    for (const auto& node : net.node_list) {
        if (node->tutor_special && !node->Is_Destroyed()) first_maker = true;
    }
    // Set at whatever lesson the loss is noticed and kept until On(), so that City_Selected() and
    // Steam_Maker_Selected() still know of it later.
    if (!first_maker) State().first_maker_lost = true;
    if (Is_Current(CITYSEL) && State().first_maker_lost) Memory().Revise_Text(First_Maker_Lost_Text());
    if (Is_Current(MAKINGLINKS) && State().first_maker_lost) Memory().Revise_Text(Too_Few_Links_Text());
    if (Is_Current(NEWSTEAM)) {
        // The text is chosen anew on every call, so the lesson returns to its usual words once a
        // new plan is recorded in new_maker.
        Memory().Revise_Text(Gone(State().new_maker.lock()) ? New_Maker_Lost_Text() : Text_Of(NEWSTEAM));
    }
    if (Is_Current(BUILDING)) {
        // The first node that needs work and has no connection is enough, as the added text speaks
        // of one building. A connected node that needs work only has to wait, so it is passed
        // over.
        std::shared_ptr<Node> waiting;
        for (const auto& node : net.node_list) {
            if (node->Needs_Work() && !net.Is_Connected(*node)) {
                waiting = node;
                break;
            }
        }
        // When nothing waits unconnected, the plain text comes back. With the advice already on
        // screen Revise_Text() returns false, so the selection is dropped once and not on every
        // call.
        if (!waiting) {
            Memory().Revise_Text(Text_Of(BUILDING));
        } else if (Memory().Revise_Text(
                       Unconnected_Text(Text_Of(BUILDING), waiting->Kind() == Item_Kind::STEAM_MAKER))) {
            // Its Build Pipe must start from the City, not from what was selected meanwhile.
            State().drop_selection = true;
        }
    }
}

}  // namespace

// Lists the chain with its usual texts and predecessors; the revised texts and the shortcut from
// "citysel" to "newsteam" are not in it.
std::vector<Lesson> Script() {
    std::vector<Lesson> lessons;
    for (int step = WELCOME; step < STEPS; ++step) lessons.push_back(Lesson_At(static_cast<Step>(step)));
    return lessons;
}

Tutor_Memory& Memory() {
    static Tutor_Memory memory;
    return memory;
}

// The order matters: Reset() switches the tutorial on and removes the old lesson, without which
// "welcome" would be refused. The fresh state keeps a steam maker lost in an earlier run from
// changing the texts of this one.
void On() {
    Memory().Reset();
    State() = Script_State{};
    Offer(WELCOME);
}

// The last lesson stays in memory; the flag alone makes offers and events do nothing until On()
// starts again.
void Off() { Memory().inactive = true; }

bool Active() { return !Memory().inactive; }

void Message(std::optional<std::string_view> previous, std::string_view name, std::string_view title,
             std::string_view text, bool permits_season_change) {
    if (!Active()) return;
    Memory().Add_Message(previous, name, title, text, permits_season_change);
}

bool Permit_Season_Change() { return !Active() || Memory().Permit_Season_Change(); }

bool Has_Changed() {
    if (!Active()) return false;
    // Reading clears the flag, so a change is reported once and a second caller would miss it.
    const bool changed = Memory().update;
    Memory().update = false;
    return changed;
}

void Set_Screen_Height(int screen_height) { Memory().Set_Screen_Height(screen_height); }

void City_Selected() {
    // Either way the lesson needs "welcome" on screen. The text is chosen here as well as in
    // Revise_For(), so a maker lost during "welcome" is accounted for from the first showing.
    if (State().first_maker_lost) {
        Offer(CITYSEL, std::nullopt, First_Maker_Lost_Text());
    } else {
        Offer(CITYSEL);
    }
}
void City_Selected_2() { Offer(ATTACK); }
void Steam_Maker_Selected(bool first) {
    // The maker marked tutor_special leads to "steamsel". Another one leads to "newsteam", either
    // from "steamsel" or, once the first maker is lost and can no longer be selected, straight
    // from "citysel".
    if (first) {
        Offer(STEAMSEL);
    } else if (!Offer(NEWSTEAM) && State().first_maker_lost) {
        // "citysel" asked for a new steam maker instead of the lost one.
        Offer(NEWSTEAM, CITYSEL);
    }
}
void Node_Selected() { Offer(MAKINGLINKS); }
void Any_Node_Selected() { Offer(NETWORKBASICS3); }
// One kind of click serves two lessons: after "networkbasics" a pipe leads to "networkbasics2",
// after "networkbasics3" to "networkbasics4". The pressure lesson lies between them, so a single
// click cannot take both.
void Pipe_Selected() { Offer(NETWORKBASICS2); }
void Pipe_Selected_2() { Offer(NETWORKBASICS4); }
void Nothing_Selected() { Offer(RUNNING); }
void Pipe_Added() { Offer(BUILDING); }
void All_Nodes_Finished() { Offer(NODESREADY); }
void City_Upgrade_Running() { Offer(UPGRADERUNNING); }
void Aliens_Gone() { Offer(ENDED); }

void Number_Of_Pipes_Is(int pipe_count) {
    // Five is the two pipes from the City to the Steam Makers plus three from the new node.
    // Testing for at least five lets a player who built extra pipes go on.
    if (pipe_count >= 5) Offer(NETWORKBASICS);
}

bool Take_Selection_Drop() {
    if (!Active()) return false;
    // Returns the request and clears it in one step, so it leads to at most one drop. A request
    // left pending when the tutorial goes off is discarded by On().
    return std::exchange(State().drop_selection, false);
}

void Notify_Select(const std::shared_ptr<Item>& item) {
    if (!Active()) return;
    // "Click on the planet's surface": any click on the map, whatever it selects or builds.
    Nothing_Selected();
    // This has to run before Steam_Maker_Selected() can start "newsteam" in the same call;
    // otherwise Revise_For() would find no maker recorded and announce its loss at once.
    if (item && item->Kind() == Item_Kind::STEAM_MAKER && !item->tutor_special &&
        (Is_Current(NEWSTEAM) || Is_Current(CITYSEL) || Is_Current(STEAMSEL))) {
        // The steam maker that "newsteam" asks to join to the City: the latest one selected.
        State().new_maker = item;
        // A new plan after the lost one: the pipe must start from the City, not from it.
        if (Is_Current(NEWSTEAM) && Memory().Revise_Text(Text_Of(NEWSTEAM))) State().drop_selection = true;
    }
    if (item && item->Is_Node()) Any_Node_Selected();
    if (!item) {
        Nothing_Selected();
    } else if (item->Kind() == Item_Kind::CITY) {
        City_Selected();
        // "running" was already offered above, before this can start "attack". In the other order
        // one click on the City would use up both lessons.
        City_Selected_2();
    } else if (item->Kind() == Item_Kind::STEAM_MAKER) {
        Steam_Maker_Selected(item->tutor_special);
    } else if (item->Kind() == Item_Kind::NODE) {
        Node_Selected();
    } else if (item->Kind() == Item_Kind::PIPE) {
        Pipe_Selected();
        Pipe_Selected_2();
    } else {
        Nothing_Selected();
    }
}

void Notify_Add_Pipe() {
    if (!Active()) return;
    // A new pipe starts "building" whichever ends it has. If it leaves the new maker without a
    // connection, Revise_For() adds the advice to that lesson.
    Pipe_Added();
}

void Notify_Add_Node(const std::shared_ptr<Node>& /*node*/) {}

void Examine_Game(Game_Data& g) {
    if (!Active()) return;
    Revise_For(g);
    bool all_finished = true;
    for (const auto& node : g.net->node_list) {
        if (node->Needs_Work()) {
            all_finished = false;
            break;
        }
    }
    if (all_finished) All_Nodes_Finished();
    if (g.net->hub->city_upgrade != 0) City_Upgrade_Running();

    int pipe_count = 0;
    for (const auto& pipe : g.net->pipe_list) {
        // Only standing, finished pipes count, so a planned one does not bring "networkbasics"
        // nearer until it is built.
        if (!pipe->Is_Destroyed() && !pipe->Needs_Work()) ++pipe_count;
    }
    // "ended" is taken only after "running", the first lesson that permits a season change. The
    // game is stopped on each such call, whether or not the offer was taken.
    if (g.season == Season::STORM || g.season == Season::QUAKE) {
        Aliens_Gone();
        g.game_running = false;
    }
    Number_Of_Pipes_Is(pipe_count);
}

}  // namespace tutor

}  // namespace tolvane
