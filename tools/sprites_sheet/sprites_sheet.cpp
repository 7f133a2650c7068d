// Contact sheet of the map's moving parts: a small network with selections and popups, storms,
// aliens firing and a fault line, plus the sprite and particle frames, at 768 and 1080 lines.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/feedback.h"
#include "canvas/draw.h"
#include "canvas/draw_obj.h"
#include "canvas/grid.h"
#include "canvas/resource.h"
#include "canvas/screen_height.h"
#include "play/map_items_draw.h"
#include "play/particle_draw.h"
#include "play/season_draw.h"
#include "random/game_random.h"
#include "world/network.h"

namespace {

using namespace tolvane;

// Sets full health and both completion flags by hand, because nothing in this tool builds up a
// node over time. Node_At calls it for nodes that should look finished.
void Finish(Building& b) {
    b.health = b.max_health;
    b.complete = true;
    b.was_once_complete = true;
}

// Makes a T at the given square, appends it to `nodes` and returns the typed pointer, so the list
// and the caller share one object. The order of calls is also the order in which the nodes are
// drawn later.
template <class T>
std::shared_ptr<T> Node_At(std::vector<std::shared_ptr<Node>>& nodes, GridPosition at, bool finished) {
    auto node = std::make_shared<T>(at);
    if (finished) {
        Finish(*node);
        // Finish leaves the picture alone, so the finished one is put in place here.
        node->draw_obj = node->draw_obj_finished;
    }
    nodes.push_back(node);
    return node;
}

// Draws one sheet at the given height: the map on the left, the frames on the right.
void Draw_Sheet(int height, const std::filesystem::path& file) {
    // These calls come before anything is measured or loaded. Both heights are drawn in one
    // process, so the cached draw objects must go, or the 1080 sheet could reuse pictures made for
    // 768. The storm graphics are told the height separately.
    Set_Screen_Height(height);
    Flush_Draw_Obj_Cache();
    Set_Storm_Screen_Height(height);
    const int sq = Get_Grid_Size();
    SurfaceType sheet = SurfaceType::Create_Opaque(sq * 50 + sq * 32, height);
    sheet.Fill(Colour{24, 28, 24});
    // A view into the sheet, not a copy: what is drawn on `map` lands in the left 50 squares of
    // `sheet` without a blit back.
    SurfaceType map = sheet.Sub_Surface({0, 0, sq * 50, sq * 50});
    map.Fill(Colour{40, 48, 40});
    std::vector<RectType> areas;
    const UpdateAreaMethod record = [&](const RectType& r) { areas.push_back(r); };

    std::vector<std::shared_ptr<Node>> nodes;
    // The well at (40, 8) lies under the unfinished maker_u; the one at (8, 40) stays bare.
    std::vector<std::shared_ptr<Well>> wells = {std::make_shared<Well>(GridPosition{8, 40}),
                                                std::make_shared<Well>(GridPosition{40, 8})};
    auto city = Node_At<City_Node>(nodes, {25, 25}, true);
    auto maker = Node_At<Well_Node>(nodes, {30, 25}, true);
    auto maker_u = Node_At<Well_Node>(nodes, {40, 8}, false);
    auto a = Node_At<Node>(nodes, {20, 18}, true);
    auto b = Node_At<Node>(nodes, {12, 18}, true);
    auto c = Node_At<Node>(nodes, {20, 32}, false);
    auto d = Node_At<Node>(nodes, {34, 14}, true);
    d->health = d->max_health / 3;  // damaged: the popup shows it
    struct Link {
        std::shared_ptr<Node> from, to;
        double flow;
        int health_percent;
    };
    // The order matters, as later code picks pipes by index: pipes[3] is city to c, at 40 percent
    // and incomplete, and pipes[4] is city to d. The -0.8 between a and b shows a flow against the
    // direction of the link.
    const std::vector<Link> links = {{maker, city, 3.0, 100}, {city, a, 1.5, 100}, {a, b, -0.8, 100},
                                     {city, c, 0.0, 40},      {city, d, 2.0, 100}, {d, maker_u, 0.0, 0}};
    std::vector<std::shared_ptr<Pipe>> pipes;
    for (const Link& l : links) {
        // The pipe's length is the straight distance in grid squares: maker (30, 25) to city (25,
        // 25) gives 5, city to a gives the root of 25 + 49, about 8.6.
        const double dx = l.from->pos.x - l.to->pos.x, dy = l.from->pos.y - l.to->pos.y;
        auto p = std::make_shared<Pipe>(l.from, l.to, std::sqrt(dx * dx + dy * dy));
        p->health = p->max_health * l.health_percent / 100;
        p->complete = l.health_percent == 100;
        p->current_n1_to_n2 = l.flow;
        // The flow is set before these steps, so all seven, 0.2 in total, run with it.
        for (int i = 0; i < 7; ++i) p->Frame_Advance(1.0 / 35);
        pipes.push_back(p);
    }
    for (auto& w : wells) Draw(*w, map);
    // Drawn before pipes and nodes, so these two highlights lie beneath them; the city's highlight
    // comes after the nodes and lies on top.
    areas.push_back(*Draw_Selected(*a, map, Colour{255, 255, 0}));
    areas.push_back(*Draw_Selected(*pipes[4], map, Colour{255, 255, 0}));
    for (auto& p : pipes) Draw(*p, map);
    for (auto& n : nodes) Draw(*n, map);
    areas.push_back(*Draw_Selected(*city, map, Colour{191, 191, 0}));

    auto demo = std::make_shared<Game_Random>(7);
    // This network serves the seasons' constructors. The nodes and pipes above are not added to
    // it; they are drawn straight from their lists.
    Network net(demo, Network::Restore_Tag{});
    Storm_Season storms(net, 1.0);
    storms.storms.emplace_back(net, 1.0);
    storms.storms.back().pos = {10, 8};
    storms.storms.emplace_back(net, 1.0);
    storms.storms.back().pos = {42, 40};
    // A later frame than the first storm's, so the two differ on the sheet.
    storms.storms.back().storm_frame = 40;
    Draw_Season(storms, map, record);

    Alien_Season aliens(net, 1.0);
    for (int i = 0; i < 3; ++i) {
        Alien& alien = aliens.alien_list.emplace_back(net);
        alien.colour1 = i == 2 ? Colour{255, 255, 0} : Colour{0, 0, 0};
        alien.colour2 = Colour{255, 0, 0};
        alien.shaped = true;
        // Three aliens stand around node a at (20, 18), 2.5 squares out, at 1.2, 3.3 and 5.4
        // radians, roughly a third of a turn apart.
        const double angle = 1.2 + i * 2.1;
        const FloatGridPosition at{20 + 2.5 * std::cos(angle), 18 + 2.5 * std::sin(angle)};
        // Half a turn from `angle` faces back to the node. Corner 0 therefore points at it and
        // ends 1.5 squares from its centre, with the other two corners a third of a turn to either
        // side.
        const double ha = angle + 3.14159265;
        for (int k = 0; k < 3; ++k) {
            const double corner = ha + (k == 0 ? 0 : k == 1 ? TWO_THIRDS_PI : -TWO_THIRDS_PI);
            alien.points[k] = {at.x + std::cos(corner), at.y + std::sin(corner)};
        }
        // The middle alien holds its fire, so the sheet shows both states; the others shoot from
        // the corner nearest the node.
        if (i != 1) alien.laser = FloatGridLine{alien.points[0], {20, 18}};
    }
    Draw_Season(aliens, map, record);

    Quake_Season quake(net, 1.0);
    quake.state = Quake_Season::QUAKE;
    quake.fault_lines = {{-2, 44}, {6, 41.5}, {11, 45}, {17.5, 43}, {24, 47.2}, {31, 44}, {38, 46}, {45, 43}};
    quake.unfurling = 6;  // still unfurling: the last two vertices are not shown yet
    Draw_Season(quake, map, record);

    // Popups come last on the map so that nothing covers them. The list is of Building because it
    // mixes nodes with a pipe, and a building without a popup adds no area.
    for (auto& n : std::vector<std::shared_ptr<Building>>{city, maker, d, c, pipes[3]}) {
        if (auto r = Draw_Popup(*n, map)) areas.push_back(*r);
    }

    // The right column: nine pulse frames of each sprite, steam and storm frames.
    int y = sq;
    const int x0 = sq * 50 + sq;
    for (Images img : {Images::node, Images::node_u, Images::maker, Images::maker_u, Images::city1}) {
        Real_Draw_Obj sprite(Load_Image(img), img == Images::city1 ? 3 : 1);
        int x = x0;
        for (const SurfaceType& f : sprite.frames) {
            sheet.Blit(f, {x, y});
            x += f.width() + 2;
        }
        // Moves down by the row's height and half a square; an empty first frame counts as one
        // square, so rows still advance.
        y += (sprite.frames[0] ? sprite.frames[0].height() : sq) + sq / 2;
    }
    // Shows frames 0, 8 and so on to 72 in two rows of five, so the effect must have at least 73
    // frames.
    const auto steam = Make_Particle_Effect<Steam_Particle>();
    for (int i = 0; i < 10; ++i)
        sheet.Blit(steam[i * 8],
                   {x0 + (i % 5) * (steam[0].width() + 4), y + (i / 5) * (steam[0].height() + 4)});
    y += 2 * (steam[0].height() + 4) + sq / 2;
    // Frames 0, 20, 40 and 60, two by two; fewer than 61 frames would put the index out of range.
    const auto& storm = Storm_Graphics();
    for (int i = 0; i < 4; ++i)
        sheet.Blit(storm[i * 20],
                   {x0 + (i % 2) * (storm[0].width() + 4), y + (i / 2) * (storm[0].height() + 4)});

    if (auto error = Save_PNG(sheet, file)) std::fprintf(stderr, "%s\n", error->c_str());
    // The middle of the network enlarged three times, to see dots, rings and meters pixel by pixel.
    const SurfaceType middle = map.Sub_Surface({sq * 15, sq * 12, sq * 24, sq * 18}).Copy();
    // Gives "x-768.zoom.png" beside "x-768.png".
    std::filesystem::path zoom = file;
    zoom.replace_extension("zoom.png");
    if (auto error = Save_PNG(Scale_Plain(middle, middle.width() * 3, middle.height() * 3), zoom))
        std::fprintf(stderr, "%s\n", error->c_str());
    std::printf("%s: %zu areas reported\n", file.c_str(), areas.size());
}

}  // namespace

// The second argument is a stem, not a file name: "x" gives "x-768.png" and "x-1080.png" plus
// their zoomed copies. A failed save is reported on stderr and the run goes on.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: tolvane-sprites-sheet DATA_DIR OUTPUT_STEM\n");
        return 2;
    }
    using namespace tolvane;
    // Sounds and messages from the game code are dropped here, as this tool has neither a player
    // nor a message area.
    Set_Sound_Sink([](Sounds) {});
    Set_Mail_Sink([](const std::string&, Colour) {});
    Set_DATA_DIR(argv[1]);
    // The directory, the preferred files and the sound setting are all given before Load, which is
    // when they are needed.
    Resources().Set_Preferred_Files(std::filesystem::path(argv[1]) / "Vera_ttf",
                                    std::filesystem::path(argv[1]) / "none");
    Resources().No_Sound();
    Resources().Load();
    for (int height : {768, 1080})
        Draw_Sheet(height, std::string(argv[2]) + "-" + std::to_string(height) + ".png");
    return 0;
}
