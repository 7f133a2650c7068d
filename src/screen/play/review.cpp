// The review screen: summary, score and the eight graphs of the game's history.
#include "play/review.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>

#include "base/language.h"
#include "canvas/draw.h"
#include "canvas/draw_effects.h"
#include "canvas/font.h"
#include "canvas/menu.h"
#include "game/game_data.h"
#include "play/key_help.h"
#include "play/shown_names.h"
#include "play/text_fit.h"

namespace tolvane {

const std::array<Graph_Kind, NUMBER_OF_GRAPHS> GRAPHS = {{
    // TRANSLATORS: the headings of the review's graphs of the game's history.
    {N_("Steam Supply"), "supply", {0, 255, 0}},
    {N_("Steam Demand"), "demand", {255, 0, 0}},
    {N_("Number of Nodes"), "num_nodes", {200, 200, 0}},
    {N_("Number of Pipes"), "num_pipes", {0, 128, 0}},
    {N_("City Technology Level"), "tech_level", {255, 255, 0}},
    {N_("Work Unit Usage"), "work_units_used", {255, 0, 255}},
    {N_("Work Unit Availability"), "work_units_avail", {0, 255, 255}},
    {N_("City Steam Pressure"), "city_pressure", {70, 130, 255}},
}};

namespace {

constexpr Colour WHITE{255, 255, 255};
constexpr Colour FRAME_GREY{128, 128, 128};
constexpr Colour TIME_GRID{55, 55, 55};
constexpr Colour VALUE_GRID{75, 75, 75};
// Beyond this an axis is meaningless and pixel positions would overflow.
constexpr double AXIS_LIMIT = 1e9;

constexpr int AXIS_LABEL_SIZE = 12;

enum class Align { LEFT, CENTRE, RIGHT };

// Draws text (white by default) with its top at y, placed by x as its left, centre or right,
// and adds where to `placed` if given; returns the next y, 5 below the text.
int Place_Text(SurfaceType& surface, const std::string& text, int size, int x, int y, Align align,
               Colour colour = WHITE, std::vector<RectType>* placed = nullptr) {
    TTF_Font* font = Get_Font(size);
    if (!font) return y + 5;
    if (text.empty()) return y + TTF_FontHeight(font) + 5;
    SDL_Surface* raw =
        TTF_RenderUTF8_Blended(font, text.c_str(),
                               SDL_Color{static_cast<Uint8>(colour.r), static_cast<Uint8>(colour.g),
                                         static_cast<Uint8>(colour.b), 255});
    if (!raw) return y + TTF_FontHeight(font) + 5;
    SurfaceType rendered = SurfaceType::Adopt(raw);
    int left = x;
    if (align == Align::CENTRE) left = x - rendered.width() / 2;
    if (align == Align::RIGHT) left = x - rendered.width();
    surface.Blit(rendered, {left, y});
    if (placed) placed->push_back({left, y, rendered.width(), rendered.height()});
    return y + rendered.height() + 5;
}

std::string Printf(const char* format, auto value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// A value as the graph plots it: negative (and not-a-number) at 0, huge ones held in range.
double Plotted(double v) {
    if (!(v > 0.0)) return 0.0;
    return std::min(v, AXIS_LIMIT);
}

double Plotted_Day(int day) { return std::clamp(static_cast<double>(day), -AXIS_LIMIT, AXIS_LIMIT); }

}  // namespace

Review_Summary Summarise(const Game_Data& g) {
    Review_Summary s;
    s.win = g.win;
    // Lost: the countdown ran out and stopped the game.
    const bool lost = !g.game_running && g.game_ends_at && *g.game_ends_at <= g.game_time.time();
    s.finished = g.win || lost;
    s.challenge = g.challenge;
    s.total_steam = g.net && g.net->hub ? g.net->hub->total_steam : 0.0;
    s.day = g.game_time.Get_Day();
    s.wu_integral = g.wu_integral;
    return s;
}

std::string_view Headline(const Review_Summary& summary) {
    // TRANSLATORS: the review's headline, in large letters across the screen.
    if (summary.win) return tr("You have won the game!");
    if (summary.finished) return tr("You have lost the game!");
    return tr("The game was not finished.");
}

std::string_view Level_Name(MenuCommand challenge) {
    switch (challenge) {
        case MenuCommand::TUTORIAL:
        case MenuCommand::BEGINNER:
            // TRANSLATORS: a level of the game, as the review, the slot menu and the list of
            // past games name it.
            return N_("Beginner");
        case MenuCommand::INTERMEDIATE:
            return N_("Intermediate");
        case MenuCommand::EXPERT:
            return N_("Expert");
        case MenuCommand::PEACEFUL:
            return N_("Peaceful");
        default:
            return "??";
    }
}

long long Score(const Review_Summary& s) {
    double score = s.total_steam / std::max(1.0, static_cast<double>(s.day));
    if (s.win) score *= 8;
    if (std::isnan(score)) return 0;
    return static_cast<long long>(std::clamp(score, -9.0e18, 9.0e18));
}

std::pair<int, int> Calc_Step_Max(double maximum, int number_of_steps) {
    if (number_of_steps < 1) number_of_steps = 1;
    if (std::isnan(maximum)) maximum = 0.0;
    maximum = std::clamp(maximum, -AXIS_LIMIT, AXIS_LIMIT);
    const double step = std::max(1.0, std::trunc(maximum / number_of_steps + 1));
    return {static_cast<int>(step), static_cast<int>(std::trunc(step * number_of_steps))};
}

std::vector<long long> Axis_Labels(long long top, int most) {
    std::vector<long long> labels{0};
    if (top <= 0 || most < 1) return labels;
    long long step = 1;
    for (long long power = 1; step * most < top; power *= 10) {
        for (long long m : {1, 2, 5, 10}) {
            step = m * power;
            if (step * most >= top) break;
        }
    }
    for (long long v = step; v <= top; v += step) labels.push_back(v);
    return labels;
}

std::vector<Graph_Sample> Graph_Samples(std::span<const Historical_Record> historian, int graph) {
    std::vector<Graph_Sample> out;
    out.reserve(historian.size());
    for (const Historical_Record& r : historian) {
        double v = 0.0;
        switch (graph) {
            case 0:
                v = r.supply;
                break;
            case 1:
                v = r.demand;
                break;
            case 2:
                v = r.num_nodes;
                break;
            case 3:
                v = r.num_pipes;
                break;
            case 4:
                v = r.tech_level;
                break;
            case 5:
                v = r.work_units_used;
                break;
            case 6:
                v = r.work_units_avail;
                break;
            case 7:
                v = r.city_pressure;
                break;
            default:
                break;
        }
        out.push_back({r.day, v});
    }
    return out;
}

Review_Layout Draw_Review(SurfaceType& surface, const Review_Summary& summary, int graph,
                          std::span<const Graph_Sample> samples) {
    Review_Layout layout;
    if (!surface) return layout;
    const Graph_Kind& kind = GRAPHS[static_cast<std::size_t>(std::clamp(graph, 0, NUMBER_OF_GRAPHS - 1))];
    const int W = surface.width(), H = surface.height();
    Tile_Texture(surface, Images::i006metal, surface.Rect());

    // Texts wider than their room take a smaller font, step by step.
    const std::string headline(Headline(summary)), thanks = tr("Thankyou for playing!");
    const int headline_next = Place_Text(surface, headline, Fitting_Size(headline, 36, W - 20), W / 2, 10,
                                         Align::CENTRE, WHITE, &layout.texts);
    Place_Text(surface, thanks, Fitting_Size(thanks, 15, W - 20), W / 2, headline_next, Align::CENTRE, WHITE,
               &layout.texts);
    int y = headline_next + H / 10;

    // The summary box.
    const std::string level = Shown_Level_Name(summary.challenge);
    RectType r{25, y, W / 2, 1};
    // TRANSLATORS: the heading of the review's box of figures about the game.
    y = Place_Text(surface, tr("Summary"), 18, 25 + (W / 2) / 2, y, Align::CENTRE, WHITE, &layout.texts);
    const unsigned days = static_cast<unsigned>(summary.day);
    const std::pair<std::string, std::string> rows[] = {
        // TRANSLATORS: the review's summary: each label at the left of a box, its value at
        // the right.
        {tr("Game length"), tr_nf("%u day", "%u days", days, days)},
        // TRANSLATORS: U is the unit of steam.
        {tr("Steam used"), tr_f("%s U", Local_Number(summary.total_steam, 1).c_str())},
        {tr("Unused work units"), Printf("%u", static_cast<unsigned>(summary.wu_integral))},
        {tr("Game level"), level},
        // TRANSLATORS: %s is the level's name ("Your Beginner Score").
        {tr_f("Your %s Score", level.c_str()), std::to_string(Score(summary))},
    };
    for (const auto& [label, value] : rows) {
        // The label and its value stay a gap apart within the box.
        int size = 18;
        while (size > SMALLEST_FITTED_SIZE &&
               Text_Width(label, size) + 10 + Text_Width(value, size) > r.width)
            --size;
        Place_Text(surface, label, size, r.left, y, Align::LEFT, WHITE, &layout.texts);
        y = Place_Text(surface, value, size, r.right(), y, Align::RIGHT, WHITE, &layout.texts);
    }
    r.height = y - r.top;
    r = r.Inflate(10, 10);
    Draw_Rect(surface, FRAME_GREY, r, 2);
    layout.summary = r;

    // The graph window and its plot area.
    const int g_top = r.bottom() + H / 10;
    const RectType g{r.left, g_top, r.width, H - g_top - 25};
    Draw_Filled_Rect(surface, Colour{0, 0, 0}, g);
    Draw_Rect(surface, FRAME_GREY, g, 2);
    RectType p = g.Inflate(-25, -25);
    const std::string heading = tr(std::string(kind.heading).c_str());
    Place_Text(surface, heading, Fitting_Size(heading, 18, p.width), p.left + p.width / 2, g.top + 5,
               Align::CENTRE, WHITE, &layout.texts);
    p.top += 30;
    p.height -= 30;
    layout.window = g;
    layout.plot = p;

    if (std::any_of(samples.begin(), samples.end(), [](const Graph_Sample& s) { return !s.value; })) {
        // TRANSLATORS: a record of the game's history lacks the field that a graph plots.
        std::cout << tr_f("Attribute %s not present", std::string(kind.field).c_str()) << '\n' << std::flush;
        return layout;
    }

    double max_t = 1.0, max_v = 1.0;
    for (const Graph_Sample& s : samples) {
        max_t = std::max(max_t, std::ceil(Plotted_Day(s.day)));
        max_v = std::max(max_v, std::ceil(Plotted(*s.value)));
    }
    const auto [step_t, top_t] = Calc_Step_Max(max_t, 20);
    const auto [step_v, top_v] = Calc_Step_Max(max_v, 10);
    layout.step_t = step_t;
    layout.top_t = top_t;
    layout.step_v = step_v;
    layout.top_v = top_v;
    layout.graph_drawn = true;
    // Room for the numbers: the values at the left of the plot, the days below it.
    const std::vector<long long> t_labels = Axis_Labels(top_t, 5), v_labels = Axis_Labels(top_v, 5);
    TTF_Font* label_font = Get_Font(AXIS_LABEL_SIZE);
    int label_w = 0;
    for (long long v : v_labels) {
        int w = 0;
        if (label_font) TTF_SizeUTF8(label_font, std::to_string(v).c_str(), &w, nullptr);
        label_w = std::max(label_w, w);
    }
    const int label_h = label_font ? TTF_FontHeight(label_font) : 0;
    if (label_w + 6 < p.width / 3 && label_h + 4 < p.height / 3) {
        p.left += label_w + 6;
        p.width -= label_w + 6;
        p.height -= label_h + 4;
        layout.plot = p;
    }
    const double t_scale = static_cast<double>(p.width) / top_t;
    const double v_scale = -(static_cast<double>(p.height) / top_v);
    const auto x_of = [&](double t) { return static_cast<int>(std::trunc(t * t_scale)) + p.left; };
    const auto y_of = [&](double v) { return static_cast<int>(std::trunc(v * v_scale)) + p.bottom(); };

    for (long long t = 0; t < top_t; t += step_t) {
        const int x = x_of(static_cast<double>(t));
        Draw_Line(surface, TIME_GRID, {x, p.bottom()}, {x, p.top});
        Draw_Line(surface, WHITE, {x, p.bottom()}, {x, p.bottom() - 2});
    }
    for (long long v = 0; v < top_v; v += step_v) {
        const int yv = y_of(static_cast<double>(v));
        Draw_Line(surface, VALUE_GRID, {p.left, yv}, {p.right(), yv});
        // The value axis gets white ticks like the time axis, so its scale can be read.
        Draw_Line(surface, WHITE, {p.left, yv}, {p.left + 2, yv});
    }

    std::vector<SurfacePosition> line{{p.left, p.bottom()}};
    for (const Graph_Sample& s : samples) line.push_back({x_of(Plotted_Day(s.day)), y_of(Plotted(*s.value))});
    Draw_Lines(surface, kind.colour, false, line);

    Draw_Line(surface, WHITE, {p.left, p.top}, {p.left, p.bottom()});
    Draw_Line(surface, WHITE, {p.right(), p.bottom()}, {p.left, p.bottom()});

    for (long long t : t_labels) {
        const int x = x_of(static_cast<double>(t));
        Draw_Line(surface, kind.colour, {x, p.bottom() + 1}, {x, p.bottom() + 3});
        Place_Text(surface, std::to_string(t), AXIS_LABEL_SIZE, x, p.bottom() + 3, Align::CENTRE,
                   kind.colour);
    }
    for (long long v : v_labels) {
        const int yv = y_of(static_cast<double>(v));
        Draw_Line(surface, kind.colour, {p.left - 3, yv}, {p.left - 1, yv});
        Place_Text(surface, std::to_string(v), AXIS_LABEL_SIZE, p.left - 5, yv - label_h / 2, Align::RIGHT,
                   kind.colour);
    }
    return layout;
}

int Next_Graph(int graph, std::optional<MenuCommand> command) {
    if (command == MenuCommand::PREV) return (graph + NUMBER_OF_GRAPHS - 1) % NUMBER_OF_GRAPHS;
    if (command == MenuCommand::NEXT) return (graph + 1) % NUMBER_OF_GRAPHS;
    return graph;
}

bool Review(const Game_Data& game_object, std::span<const Historical_Record> historian, Events& event) {
    return Review(Summarise(game_object), historian, event);
}

bool Review(const Review_Summary& summary, std::span<const Historical_Record> historian, Events& event) {
    Menu menu({
        {std::nullopt, std::nullopt, {}},
        {MenuCommand::PREV, tr("Previous Graph"), {SDLK_LEFT}},
        {MenuCommand::NEXT, tr("Next Graph"), {SDLK_RIGHT}},
        {std::nullopt, std::nullopt, {}},
        // TRANSLATORS: leaves the review for the title screen.
        {MenuCommand::MENU, tr("Continue"), {SDLK_ESCAPE}},
    });
    int n = 0;
    // What the window system refused meanwhile (a fullscreen), shown until the player moves on.
    std::vector<std::string> notices;
    while (true) {
        // Taken anew each time, so that a resize is honoured.
        SurfaceType screen = event.resurface();
        Draw_Review(screen, summary, n, Graph_Samples(historian, n));
        for (std::string& notice : event.Take_Notices()) notices.push_back(std::move(notice));
        Draw_Notices(screen, notices, screen.width() * 3 / 4);
        menu.Select(std::nullopt);  // the screen under it was redrawn: draw the menu again
        const auto [quit, command] = Menu_Loop_With_Help(
            screen, menu, SurfacePosition{screen.width() * 3 / 4, screen.height() / 2}, event);
        if (quit) return true;
        if (command == MenuCommand::MENU) return false;
        if (command) notices.clear();
        n = Next_Graph(n, command);
    }
}

}  // namespace tolvane
