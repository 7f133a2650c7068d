// The end-of-game review screen: the headline, the summary with the score, and one of eight
// graphs of the game's history, changed with a small menu until the player continues.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/game_types.h"
#include "base/primitives.h"
#include "canvas/events.h"
#include "canvas/surface.h"
#include "game/history.h"

namespace tolvane {

class Game_Data;

// One of the eight graphs: its heading, the record field it plots, and its line colour.
struct Graph_Kind {
    std::string_view heading;
    std::string_view field;
    Colour colour;
};
inline constexpr int NUMBER_OF_GRAPHS = 8;
extern const std::array<Graph_Kind, NUMBER_OF_GRAPHS> GRAPHS;

// What the summary shows, read from the game data when the review opens.
struct Review_Summary {
    bool win = false;
    MenuCommand challenge;
    double total_steam = 0.0;
    int day = 0;
    int wu_integral = 0;
    // Whether the game was won or lost; a recording that simply ends (cut short, or watched
    // to its end while its game still runs) is neither.
    bool finished = true;
};
Review_Summary Summarise(const Game_Data& game_object);
// The review's headline: won, lost, or not finished.
std::string_view Headline(const Review_Summary& summary);

// "Beginner" for the tutorial and beginner levels, "??" for what is not a level.
std::string_view Level_Name(MenuCommand challenge);
// Steam used per day (at least one day), eight times that for a won game, truncated.
long long Score(const Review_Summary& summary);

// (step, top of the axis) for an axis of `number_of_steps` grid lines holding `maximum`.
std::pair<int, int> Calc_Step_Max(double maximum, int number_of_steps);

// The round values (multiples of 1, 2 or 5 times a power of ten) that label an axis from 0 to
// `top`: at most `most` steps, 0 and every multiple up to `top`.
std::vector<long long> Axis_Labels(long long top, int most);

// One point of a graph; no value when the record lacks the graph's field.
struct Graph_Sample {
    int day = 0;
    std::optional<double> value;
};
std::vector<Graph_Sample> Graph_Samples(std::span<const Historical_Record> historian, int graph);

// Where Draw_Review put things, and the scales it chose (zero when no graph was drawn).
struct Review_Layout {
    RectType summary;  // the summary box's outline
    RectType window;   // the black graph window
    RectType plot;     // the plot area: time runs from left to right, values up from bottom
    int step_t = 0, top_t = 0, step_v = 0, top_v = 0;
    bool graph_drawn = false;
    // Where the words went: the headline and its line of thanks, the summary's heading, its
    // labels and values, and the graph's heading.
    std::vector<RectType> texts;
};

// Draws the whole review screen for graph `graph` (0 to 7) onto `surface`, whose size is the
// screen's. Samples lacking a value give the empty graph window and a line on standard output.
Review_Layout Draw_Review(SurfaceType& surface, const Review_Summary& summary, int graph,
                          std::span<const Graph_Sample> samples);

// The graph that the menu's command leads to from `graph`; any other command stays.
int Next_Graph(int graph, std::optional<MenuCommand> command);

// Shows the review until the player continues or closes the window; true when the window was
// closed, which ends the program.
[[nodiscard]] bool Review(const Game_Data& game_object, std::span<const Historical_Record> historian,
                          Events& event);
[[nodiscard]] bool Review(const Review_Summary& summary, std::span<const Historical_Record> historian,
                          Events& event);

}  // namespace tolvane
