// A game's data and the steps A to G of a frame: clock, pressure, seasons, timers, the end
// of the game and the history.
#include "game/game_data.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <random>
#include <stdexcept>

#include "base/config.h"
#include "base/difficulty.h"
#include "base/language.h"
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

// "The Storm season has started.", whole sentences so that each language words them its way.
std::string Season_Started(const std::string& name) {
    if (name == "Quiet") return tr("The Quiet season has started.");
    if (name == "Storm") return tr("The Storm season has started.");
    if (name == "Alien") return tr("The Alien season has started.");
    if (name == "Quake") return tr("The Quake season has started.");
    return "The " + name + " season has started.";
}

}  // namespace

std::string Season_Title(const std::string& name) {
    if (name == "Quiet") return tr("Quiet season");
    if (name == "Storm") return tr("Storm season");
    if (name == "Alien") return tr("Alien season");
    if (name == "Quake") return tr("Quake season");
    return name + " season";
}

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
    if (!paused) demo.Frame_Begins();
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
    // A game that stopped without a countdown (won, or at the tutorial's end) warns of nothing.
    const bool warns = game_running || game_ends_at.has_value();
    if (p < PRESSURE_DANGER && warns) {
        // While the tutorial's lessons hold the quiet season the player is still being taught,
        // and may be rebuilding the steam supply as a lesson asks: the countdown waits.
        if (!paused && !game_ends_at && Tutorial().Permit_Season_Change()) {
            FX(Sounds::steamcrit);
            warning_given = true;
            New_Mail(tr("Danger! The City needs more steam!"), {255, 0, 0});
            game_ends_at = frame.cur_time + DIFFICULTY.GRACE_TIME;
            New_Mail(tr_f("Game will end on Day %u unless supplies are increased.",
                          static_cast<unsigned>(static_cast<int>(*game_ends_at))),
                     {255, 0, 0});
        }
        if (frame.flash && !paused) frame.alarm.Set(0.6);
        if (frame.bright) {
            frame.demand_colour = {255, 0, 0};
        } else {
            frame.demand_colour = {128, 0, 0};
            frame.stats_back = {100, 0, 0};
        }
    } else if (p < PRESSURE_WARNING && warns) {
        // The countdown keeps running in this band: only a recovery to the warning level
        // cancels it, so a pressure hovering around the danger level cannot put it off forever.
        if (frame.flash && !paused) frame.alarm.Set(0.3);
        if (frame.bright) {
            frame.demand_colour = {255, 100, 0};
        } else {
            frame.demand_colour = {128, 50, 0};
            frame.stats_back = {50, 25, 0};
        }
    } else {
        if (!paused) {
            if (warning_given) {
                FX(Sounds::steamres);
                warning_given = false;
            }
            // The player learns that the rule was met, and which pressure met it.
            if (game_ends_at && game_running) {
                New_Mail(tr_f("The danger has passed: the City's pressure is back to %s P.",
                              Local_Number(PRESSURE_WARNING, 1).c_str()),
                         {0, 255, 0});
            }
            game_ends_at.reset();
        }
        frame.demand_colour = p < PRESSURE_OK ? Colour{128, 128, 0} : Colour{0, 128, 0};
        frame.alarm.Set(0.0);
    }
    frame.countdown = game_running ? game_ends_at : std::nullopt;
    // Step C: the City panel's work units.
    frame.avw = net->hub->Get_Avail_Work_Units();
    frame.wu_unused = frame.avw - work_units_used;
}

void Game_Data::Season_Frame(bool paused) {
    if (paused) return;
    season_fx->Per_Frame(RT_FRAME_LENGTH);
    for (const auto& pipe : net->pipe_list) pipe->Frame_Advance(RT_FRAME_LENGTH);
}

void Game_Data::Run_Timers(Frame_State& frame, bool paused) {
    // A timer that the player's input made due while paused (the season key) runs in the
    // next unpaused frame, as in the playback.
    if (paused) return;
    const double cur_time = frame.cur_time;
    if (work_timer <= cur_time) {
        work_timer = cur_time + 0.1;
        // A game played on for ever stops the sum at the top of its range.
        wu_integral = static_cast<int>(
            std::clamp<long long>(static_cast<long long>(wu_integral) + frame.wu_unused,
                                  std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
        work_units_used = net->Work_Pulse(net->hub->Get_Avail_Work_Units());
        net->Steam_Think();
        net->Expire_Popups();
        net->losses.Pulse(net->hub->pos);
        Hooks_Of(frame).Expire_Messages();
        const bool was_running = game_running;
        Tutorial().Examine_Game(*this);
        if (was_running && !game_running) Tutorial_Stopped(frame);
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
    New_Mail(Season_Started(season_fx->name), {200, 200, 200});
}

void Game_Data::Tutorial_Stopped(Frame_State& frame) {
    // Nothing can be lost any more: the countdown and its warnings go, from the City panel,
    // the alarm and the messages, and none starts again while the game stands.
    game_ends_at.reset();
    warning_given = false;
    frame.alarm.Set(0.0);
    Hooks_Of(frame).Initialise_Messages();
}

bool Game_Data::Check_End(Frame_State& frame, bool paused, Game_Random& demo) {
    frame.ended_now = false;
    if (paused) return false;
    bool ended = false;
    if (game_ends_at && *game_ends_at <= frame.cur_time && game_running) {
        New_Mail(tr("The City ran out of steam."), {255, 0, 0});
        New_Mail(tr("Game Over!"), {255, 255, 0});
        FX(Sounds::krankor);
        ended = true;
    } else if (net->hub->tech_level >= DIFFICULTY.CITY_MAX_TECH_LEVEL && game_running) {
        win = true;
        New_Mail(tr("The City is now fully upgraded!"), {255, 255, 255});
        New_Mail(tr("You have won the game!"), {255, 255, 255});
        FX(Sounds::applause);
        ended = true;
    }
    if (ended) {
        game_running = false;
        historian.push_back(Analyse_Network(*this));
        demo.Game_Ended(win ? Recorded_Outcome::WON : Recorded_Outcome::LOST);
    }
    frame.ended_now = ended;
    return ended;
}

void Game_Data::Replay_Actions(bool paused, Game_Random& demo, Action_Player& ui,
                               Special_Action_Target& game) {
    // A game that has just been won or lost, or stopped by the tutorial, reads no more of its
    // recording: it waits in its menu, and a playback of it ends only when the window closes.
    if (!paused && game_running) demo.do_user_actions(ui, game);
}

void Game_Data::Sample_History(const Frame_State& frame, bool paused) {
    if (historian_time <= frame.cur_time && !paused) {
        historian.push_back(Analyse_Network(*this));
        historian_time = frame.cur_time + 4;
    }
}

Recorded_Outcome Outcome_Of(const Game_Data& g) {
    if (g.win) return Recorded_Outcome::WON;
    const bool lost = g.game_ends_at && *g.game_ends_at <= g.game_time.time();
    return !g.game_running && lost ? Recorded_Outcome::LOST : Recorded_Outcome::RUNNING;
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
    // One whole sentence a level, so that each language can give the level its own grammar.
    switch (challenge) {
        case MenuCommand::TUTORIAL:
            New_Mail(tr("You are playing a Tutorial game."));
            break;
        case MenuCommand::BEGINNER:
            New_Mail(tr("You are playing a Beginner game."));
            break;
        case MenuCommand::INTERMEDIATE:
            New_Mail(tr("You are playing an Intermediate game."));
            break;
        case MenuCommand::EXPERT:
            New_Mail(tr("You are playing an Expert game."));
            break;
        case MenuCommand::PEACEFUL:
            New_Mail(tr("You are playing a Peaceful game."));
            break;
        default:
            New_Mail("You are playing " + std::string(Level_With_Article(challenge)) + " game.");
            break;
    }
    New_Mail(tr_f("Win the game by upgrading your city to tech level %u.",
                  static_cast<unsigned>(DIFFICULTY.CITY_MAX_TECH_LEVEL)));
}

bool Panel_Flash_Bright(std::int64_t ms, bool standing_still) {
    if (standing_still) return true;
    // Floor division, so that the phases keep their length across zero.
    const std::int64_t phase = ms >= 0 ? ms / PANEL_FLASH_PHASE_MS : (ms + 1) / PANEL_FLASH_PHASE_MS - 1;
    return phase % 2 == 0;
}

std::vector<StatTuple> Game_Data::Default_Stats(double cur_time) const {
    std::vector<StatTuple> lines;
    lines.push_back({Colour{128, 0, 128}, 18, tr_f("Day %u", static_cast<unsigned>(game_time.Get_Day()))});
    lines.push_back({Colour{128, 128, 0}, 18, Season_Title(season_fx->name)});
    if (challenge == MenuCommand::PEACEFUL) {
        lines.push_back({Colour{128, 128, 128}, 12, tr("Peaceful mode")});
    } else if (challenge != MenuCommand::TUTORIAL) {
        lines.push_back(
            {Colour{128, 128, 128}, 12,
             // TRANSLATORS: the English text has one form for every number of days.
             tr_nf("(%d days until next season)", "(%d days until next season)",
                   static_cast<unsigned long>(std::max(0, static_cast<int>(season_ends - cur_time + 1))),
                   static_cast<int>(season_ends - cur_time + 1))});
    }
    for (auto& line : season_fx->Get_Extra_Info()) lines.push_back(std::move(line));
    return lines;
}

std::vector<StatTuple> Game_Data::Brief_Stats(double cur_time) const {
    constexpr int SMALL = 12;
    std::vector<StatTuple> lines = Default_Stats(cur_time);
    if (lines.size() < 2) return lines;
    // The day and the season's name share a line.
    const std::string day = std::get<std::string>(lines[0].content);
    lines.erase(lines.begin());
    lines[0].content = day + " - " + std::get<std::string>(lines[0].content);
    for (StatTuple& line : lines) {
        if (line.size) line.size = std::min(*line.size, SMALL);
    }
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
