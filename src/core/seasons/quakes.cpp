// The quake season's cycle, fault lines and damage, and the line helper it shares with storms.
#include "seasons/quakes.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "base/feedback.h"
#include "base/language.h"
#include "random/game_random.h"
#include "seasons/season_world.h"
#include "world/intersect.h"

namespace tolvane {

// Steps a quake through its stages, one state per period, from warning to fault line, damage and
// aftermath. Make_Quake_SF_Points picks two ends on opposite sides of the map, Generate_Quake
// bends the line between them into fault_lines, and Apply_Damage tests the pipes against it. The
// line must therefore be generated before damage is applied. Between periods, Per_Frame counts
// unfurling up during the quake and takes the line away again in the aftermath.
std::array<GridPosition, 2> Make_Quake_SF_Points(Game_Random& demo, int off) {
    // These are the diagonals of a square around the map's centre. A line through the square parts
    // its corners and so meets a diagonal, which means that rejecting both crossings keeps the
    // straight line out of the middle.
    const FloatGridLine check1{{18, 18}, {32, 32}};
    const FloatGridLine check2{{18, 32}, {32, 18}};
    while (true) {
        GridPosition start, finish;
        // Chooses whether the line runs along y or along x. With off = 2 its ends lie at -2 and 52
        // on that axis.
        if (demo.randint(0, 1) == 0) {
            start.x = static_cast<int>(demo.randint(0, 49));
            start.y = -off;
            finish.x = static_cast<int>(demo.randint(0, 49));
            finish.y = 50 + off;
        } else {
            start.x = -off;
            start.y = static_cast<int>(demo.randint(0, 49));
            finish.x = 50 + off;
            finish.y = static_cast<int>(demo.randint(0, 49));
        }
        const FloatGridLine line{To_Float(start), To_Float(finish)};
        // A rejected pair is drawn again from scratch, so the number of draws varies from call to
        // call.
        if (!Lines_Intersect(line, check1) && !Lines_Intersect(line, check2)) return {start, finish};
    }
}

Quake_Season::Quake_Season(Network& network, double quake_difficulty)
    : Quiet_Season(network), damage(quake_difficulty) {
    name = "Quake";
}

void Quake_Season::Per_Period() {
    state += 1;
    // Starting over also empties the fault line and the counter, so the next quake begins with
    // neither.
    if (state >= RESET) {
        state = START;
        fault_lines.clear();
        unfurling = 0;
    }
    if (state == QUAKE_WARNING) {
        FX(Sounds::firealrm);
    } else if (state == QUAKE) {
        Generate_Quake();
    } else if (state == QUAKE_DAMAGE) {
        Apply_Damage();
    }
    // The sound starts one period before the quake itself and is set again each period until the
    // aftermath fades it.
    if (QUAKE - 1 <= state && state < QUAKE_AFTERMATH) {
        Quake_Sound().Set(1.0);
    } else if (state == QUAKE_AFTERMATH) {
        Quake_Sound().Fade_Out();
    }
}

void Quake_Season::Generate_Quake() {
    Game_Random& demo = Season_Random(*net);
    const auto ends = Make_Quake_SF_Points(demo, 2);
    std::vector<FloatGridPosition> line{To_Float(ends[0]), To_Float(ends[1])};

    // Jag the line: five new vertices, each displaced less than the one before.
    for (int i = 6; i >= 2; --i) {
        // A line of n points has n - 1 segments, so the last valid index is n - 2.
        const auto split = static_cast<std::size_t>(demo.randint(0, static_cast<int>(line.size()) - 2));
        const double f = demo.random();
        FloatGridPosition vertex = Part_Way(line[split], line[split + 1], f, 1.0);
        // The shift lies between -i and i on each axis: with i = 6, a draw of 0.75 gives 9 - 6 =
        // 3. Since the straight line alone was tested against the centre, a shifted vertex may
        // come nearer to it.
        vertex.x += demo.random() * 2.0 * i - i;
        vertex.y += demo.random() * 2.0 * i - i;
        line.insert(line.begin() + static_cast<std::ptrdiff_t>(split) + 1, vertex);
    }

    // Subdivide until no segment is longer than 10 squares.
    std::size_t i = 0;
    // The index stays put after a split, so the first half is measured again: 24 squares become
    // 12, then 6.
    while (i + 2 <= line.size()) {
        const double d = demo.hypot(line[i].x - line[i + 1].x, line[i].y - line[i + 1].y);
        if (d > 10.0) {
            line.insert(line.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                        Part_Way(line[i], line[i + 1], 0.5, 1.0));
        } else {
            ++i;
        }
    }

    // Per_Frame removes points from the front, so this toss decides which end disappears first.
    if (demo.randint(0, 1) == 0) std::reverse(line.begin(), line.end());
    fault_lines = std::move(line);
}

// Works in three passes: find the cut pipes, note the nodes at their ends, then destroy the pipes
// and damage the nodes. Collecting first means that no pipe is destroyed while the pipe list is
// being walked.
void Quake_Season::Apply_Damage() {
    // Pipes that cross any segment of the fault line, each once, in pipe list order.
    std::vector<Pipe_Ref> cut;
    for (const auto& pipe : Pipes_Of(*net)) {
        const FloatGridLine pipe_line{To_Float(pipe->n1->pos), To_Float(pipe->n2->pos)};
        // Adding to s rather than subtracting from the size keeps the test right for an empty
        // fault line, where an unsigned size - 1 would wrap.
        for (std::size_t s = 0; s + 1 < fault_lines.size(); ++s) {
            if (Lines_Intersect(pipe_line, FloatGridLine{fault_lines[s], fault_lines[s + 1]})) {
                cut.push_back(pipe);
                break;
            }
        }
    }
    std::vector<Node_Ref> ends;
    for (const auto& pipe : cut) {
        for (const auto& node : {pipe->n1, pipe->n2}) {
            // A node shared by several cut pipes is listed once, so it takes damage once. Nodes
            // without a cut pipe take none here.
            if (std::find(ends.begin(), ends.end(), node) == ends.end()) ends.push_back(node);
        }
    }
    for (const auto& pipe : cut) Destroy_Item(*net, pipe, "quakes");

    for (const auto& node : ends) {
        const double nx = node->pos.x;
        const double ny = node->pos.y;
        double distance = 10.0;
        for (const auto& v : fault_lines) {
            // The distance is the smallest gap along a single axis to any vertex, capped at 10. A
            // node at (20, 30) and a vertex at (23, 38) give 3, so the damage is 7 times the
            // acting strength.
            distance = std::min(distance, std::fabs(v.x - nx));
            distance = std::min(distance, std::fabs(v.y - ny));
        }
        const double dmg = std::max(0.0, (10.0 - distance) * Acting_Strength(damage));
        // Told as damaged only when it lost health: far from the line a node loses none.
        const int health_before = node->health;
        if (node->Take_Damage(dmg)) {
            Destroy_Item(*net, node, "quakes");
        } else if (node->health < health_before) {
            Note_Damage(*net, node, "quakes");
        }
    }

    // Weaker quakes bring 0 to 3 wells; a draw of 0 sends no mail and makes none.
    if (Acting_Strength(damage) < 2.0) {
        const int n = Season_Random(*net).randint(0, 3);
        if (n == 1) {
            New_Mail(tr("A new steam well has appeared!"));
        } else if (n > 1) {
            New_Mail(tr("Some new steam wells have appeared!"));
        }
        for (int k = 0; k < n; ++k) Make_New_Well(*net);
    }
}

void Quake_Season::Per_Frame(double /*frame_time*/) {
    if (QUAKE <= state && state < QUAKE_AFTERMATH) {
        unfurling += 1;
    } else if (state == QUAKE_AFTERMATH && !fault_lines.empty()) {
        // One point goes per frame, so a longer line takes more frames to vanish.
        fault_lines.erase(fault_lines.begin());
    }
}

std::vector<StatTuple> Quake_Season::Get_Extra_Info() const {
    if (QUAKE_WARNING <= state && state < QUAKE) return {StatTuple{Colour{255, 0, 0}, 16, std::string(tr("Quake warning!"))}};
    return {};
}

Persisting_Sound& Quake_Sound() {
    static Persisting_Sound sound(Sounds::earthquake);
    return sound;
}

// Builds the sound now instead of at the first quake.
void Init_Quakes() { Quake_Sound(); }

}  // namespace tolvane
