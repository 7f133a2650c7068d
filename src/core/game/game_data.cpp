// A game's data and the steps A to G of a frame: clock, pressure, seasons, timers, the end
// of the game and the history.
#include "game/game_data.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <stdexcept>

#include "base/config.h"
#include "base/difficulty.h"
#include "game/tutorial_hooks.h"
#include "seasons/alien_invasion.h"
#include "seasons/quakes.h"
#include "seasons/storms.h"

namespace tolvane {

namespace {

Frame_Hooks& Hooks_Of(const Frame_State& frame) {
    static Frame_Hooks none;
    return frame.hooks ? *frame.hooks : none;
}

// The general-purpose generator for what only changes looks; never recorded.
int Random_Backdrop() {
    static std::mt19937 looks{std::random_device{}()};
    return std::uniform_int_distribution<int>(0, 7)(looks);
}

std::string Format(const char* format, auto value) {
    char text[128];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace

Game_Data::Game_Data(std::shared_ptr<Game_Random> demo, MenuCommand level)
    : version(VERSION),
      sysinfo(config::Get_System_Info()),
      net(std::make_unique<Network>(std::move(demo), level == MenuCommand::TUTORIAL)),
      season_fx(std::make_unique<Quiet_Season>(*net)),
      challenge(level),
      backdrop_rotation(Random_Backdrop()) {}

Game_Data::Game_Data(Restore_Tag) : version{}, challenge(MenuCommand::INTERMEDIATE) {}

Game_Data::~Game_Data() = default;

void Game_Data::Advance_Clock(Frame_State& frame, bool paused, Game_Random& demo) {
    if (!paused) {
        frame.flash = !frame.flash;
        game_time.Advance(RT_FRAME_LENGTH);
        Hooks_Of(frame).Next_Frame();
    }
    frame.cur_time = game_time.time();
    Hooks_Of(frame).Set_Day(game_time.Get_Day());
    if (!paused) demo.timestamp(*this);
}

void Game_Data::Check_Pressure(Frame_State& frame, bool paused) {
    const double p = net->hub->Get_Pressure();
    frame.stats_back = {0, 0, 0};
    if (p < PRESSURE_DANGER) {
        // While the tutorial's lessons hold the quiet season the player is still being taught,
        // and may be rebuilding the steam supply as a lesson asks: the countdown waits.
        if (!game_ends_at && Tutorial().Permit_Season_Change()) {
            FX(Sounds::steamcrit);
            warning_given = true;
            New_Mail("Danger! The City needs more steam!", {255, 0, 0});
            game_ends_at = frame.cur_time + DIFFICULTY.GRACE_TIME;
            New_Mail(Format("Game will end on Day %u unless supplies are increased.",
                            static_cast<unsigned>(static_cast<int>(*game_ends_at))),
                     {255, 0, 0});
        }
        if (frame.flash) {
            frame.demand_colour = {255, 0, 0};
            if (!paused) frame.alarm.Set(0.6);
        } else {
            frame.demand_colour = {128, 0, 0};
            frame.stats_back = {100, 0, 0};
        }
    } else if (p < PRESSURE_WARNING) {
        // The countdown keeps running in this band: only a recovery to the warning level
        // cancels it, so a pressure hovering around the danger level cannot put it off forever.
        if (frame.flash) {
            frame.demand_colour = {255, 100, 0};
            if (!paused) frame.alarm.Set(0.3);
        } else {
            frame.demand_colour = {128, 50, 0};
            frame.stats_back = {50, 25, 0};
        }
    } else {
        if (warning_given) {
            FX(Sounds::steamres);
            warning_given = false;
        }
        frame.demand_colour = p < PRESSURE_OK ? Colour{128, 128, 0} : Colour{0, 128, 0};
        game_ends_at.reset();
        frame.alarm.Set(0.0);
    }
    // Step C: the City panel's work units.
    frame.avw = net->hub->Get_Avail_Work_Units();
    frame.wu_unused = frame.avw - work_units_used;
}

void Game_Data::Season_Frame(bool paused) {
    if (paused) return;
    season_fx->Per_Frame(RT_FRAME_LENGTH);
    for (const auto& pipe : net->pipe_list) pipe->Frame_Advance(RT_FRAME_LENGTH);
}

void Game_Data::Run_Timers(Frame_State& frame) {
    const double cur_time = frame.cur_time;
    if (work_timer <= cur_time) {
        work_timer = cur_time + 0.1;
        wu_integral += frame.wu_unused;
        work_units_used = net->Work_Pulse(net->hub->Get_Avail_Work_Units());
        net->Steam_Think();
        net->Expire_Popups();
        net->losses.Pulse(net->hub->pos);
        Hooks_Of(frame).Expire_Messages();
        Tutorial().Examine_Game(*this);
    }
    if (season_effect <= cur_time) {
        season_effect = cur_time + season_fx->Get_Period();
        season_fx->Per_Period();
    }
    if ((!Tutorial().Permit_Season_Change() && season == Season::QUIET) ||
        challenge == MenuCommand::PEACEFUL) {
        season_ends = cur_time + 2.0;
        return;
    }
    if (season_ends > cur_time) return;

    switch (season) {
        case Season::START:
            season = Season::QUIET;
            season_fx = std::make_unique<Quiet_Season>(*net);
            break;
        case Season::QUIET:
        case Season::STORM:
            season = Season::ALIEN;
            season_fx = std::make_unique<Alien_Season>(*net, difficulty_level);
            FX(Sounds::aliensappr);
            break;
        case Season::ALIEN:
            season = Season::QUAKE;
            season_fx = std::make_unique<Quake_Season>(*net, difficulty_level);
            if (!Tutorial().Active()) FX(Sounds::quakewarn);
            break;
        case Season::QUAKE:
            season = Season::STORM;
            season_fx = std::make_unique<Storm_Season>(*net, difficulty_level);
            difficulty_level = difficulty_level * 1.2;
            FX(Sounds::stormwarn);
            break;
    }
    season_ends = cur_time + LENGTH_OF_SEASON;
    season_effect = cur_time + season_fx->Get_Period() / 2.0;
    New_Mail("The " + season_fx->name + " season has started.", {200, 200, 200});
}

bool Game_Data::Check_End(Frame_State& frame, bool paused, Game_Random& demo, Action_Player& ui,
                          Special_Action_Target& game) {
    bool ended = false;
    if (game_ends_at && *game_ends_at <= frame.cur_time && game_running) {
        New_Mail("The City ran out of steam.", {255, 0, 0});
        New_Mail("Game Over!", {255, 255, 0});
        FX(Sounds::krankor);
        ended = true;
    } else if (net->hub->tech_level >= DIFFICULTY.CITY_MAX_TECH_LEVEL && game_running) {
        win = true;
        New_Mail("The City is now fully upgraded!", {255, 255, 255});
        New_Mail("You have won the game!", {255, 255, 255});
        FX(Sounds::applause);
        ended = true;
    }
    if (ended) {
        game_running = false;
        historian.push_back(Analyse_Network(*this));
    }
    frame.ended_now = ended;
    // A game that has just been won or lost, or stopped by the tutorial, reads no more of its
    // recording: it waits in its menu, and a playback of it ends only when the window closes.
    if (!paused && game_running) demo.do_user_actions(ui, game);
    return ended;
}

void Game_Data::Sample_History(const Frame_State& frame, bool paused) {
    if (historian_time <= frame.cur_time && !paused) {
        historian.push_back(Analyse_Network(*this));
        historian_time = frame.cur_time + 4;
    }
}

Alarm_State Alarms_Of(const Game_Data& g) {
    return {g.season, g.game_ends_at.has_value(), g.season_fx && !g.season_fx->Get_Extra_Info().empty()};
}

bool Alarm_Raised(const Alarm_State& before, const Alarm_State& after) {
    return after.season != before.season || (after.danger && !before.danger) ||
           (after.season_warning && !before.season_warning);
}

std::string_view Level_With_Article(MenuCommand level) {
    switch (level) {
        case MenuCommand::TUTORIAL:
            return "a Tutorial";
        case MenuCommand::BEGINNER:
            return "a Beginner";
        case MenuCommand::INTERMEDIATE:
            return "an Intermediate";
        case MenuCommand::EXPERT:
            return "an Expert";
        case MenuCommand::PEACEFUL:
            return "a Peaceful";
        default:
            throw std::invalid_argument("not a level of play: " + std::string(Name_Of(level)));
    }
}

void Game_Data::Summary() const {
    New_Mail("You are playing " + std::string(Level_With_Article(challenge)) + " game.");
    New_Mail(Format("Win the game by upgrading your city to tech level %u.",
                    static_cast<unsigned>(DIFFICULTY.CITY_MAX_TECH_LEVEL)));
}

std::vector<StatTuple> Game_Data::Default_Stats(double cur_time) const {
    std::vector<StatTuple> lines;
    lines.push_back({Colour{128, 0, 128}, 18, Format("Day %u", static_cast<unsigned>(game_time.Get_Day()))});
    lines.push_back({Colour{128, 128, 0}, 18, season_fx->name + " season"});
    if (challenge == MenuCommand::PEACEFUL) {
        lines.push_back({Colour{128, 128, 128}, 12, "Peaceful mode"});
    } else if (challenge != MenuCommand::TUTORIAL) {
        lines.push_back(
            {Colour{128, 128, 128}, 12,
             Format("(%d days until next season)", static_cast<int>(season_ends - cur_time + 1))});
    }
    for (auto& line : season_fx->Get_Extra_Info()) lines.push_back(std::move(line));
    return lines;
}

void Game_Data::Advance_Season_Cheat() {
    New_Mail("SEASON ADVANCE CHEAT");
    season_ends = 0;
}

void Game_Data::Win_Cheat() {
    New_Mail("GAME END CHEAT (WIN)");
    net->hub->tech_level = DIFFICULTY.CITY_MAX_TECH_LEVEL;
}

void Game_Data::Lose_Cheat() {
    New_Mail("GAME END CHEAT (LOSE)");
    game_ends_at = 0.0;
    net->Lose();
}

void Game_Data::Pre_Save() { net->Pre_Save(); }

void Game_Data::Post_Load() { net->Post_Load(); }

double Game_Data::City_Supply() const { return net->hub->Get_Steam_Supply(); }

double Game_Data::City_Demand() const { return net->hub->Get_Steam_Demand(); }

std::vector<GridPosition> Game_Data::Well_Positions() const {
    std::vector<GridPosition> wells;
    wells.reserve(net->well_list.size());
    for (const auto& well : net->well_list) wells.push_back(well->pos);
    return wells;
}

std::vector<Recorded_Node> Game_Data::Node_States() const {
    std::vector<Recorded_Node> nodes;
    nodes.reserve(net->node_list.size());
    for (const auto& node : net->node_list) {
        nodes.push_back(
            {node->pos, node->Kind() == Item_Kind::STEAM_MAKER, node->health, node->steam.charge});
    }
    return nodes;
}

std::vector<Recorded_Pipe> Game_Data::Pipe_States() const {
    std::vector<Recorded_Pipe> pipes;
    pipes.reserve(net->pipe_list.size());
    for (const auto& pipe : net->pipe_list)
        pipes.push_back({pipe->n1->pos, pipe->n2->pos, pipe->current_n1_to_n2});
    return pipes;
}

std::unique_ptr<Game_Data> New_Game(std::shared_ptr<Game_Random> demo, MenuCommand challenge,
                                    bool fixed_backdrop, Frame_Hooks* hooks) {
    const std::uint64_t seed = demo->Seeded_With();
    auto g = std::make_unique<Game_Data>(std::move(demo), challenge);
    if (seed != 0 && seed <= UINT32_MAX) g->map_seed = static_cast<std::uint32_t>(seed);
    if (fixed_backdrop) g->backdrop_rotation = 0;

    DIFFICULTY.Set(MenuCommand::INTERMEDIATE);
    for (int step = 0; step < WARM_UP_STEPS && g->net->hub->Get_Pressure() < PRESSURE_GOOD; ++step) {
        g->net->Steam_Think();
    }
    if (g->net->hub->Get_Pressure() < PRESSURE_GOOD) {
        throw std::logic_error("The starting network did not reach working pressure in its warm-up");
    }
    DIFFICULTY.Set(challenge);

    g->historian.push_back(Analyse_Network(*g));
    if (hooks) {
        hooks->Initialise_Messages();
        hooks->Set_Day(g->game_time.Get_Day());
    }
    Tutorial().Off();
    return g;
}

}  // namespace tolvane
