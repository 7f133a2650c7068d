// Alien waves: choosing targets, flying to them, circling and firing, and leaving the map.
#include "seasons/alien_invasion.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/feedback.h"
#include "base/language.h"
#include "random/game_random.h"

namespace tolvane {

namespace {

// Runs waves of aliens against the network. Alien_Season ranks the pipes, nodes and steam makers
// into target_list, and each period it draws a route from that list, ends it with an exit point
// and gives every alien of the wave its own copy. Each frame an alien takes its next target, flies
// towards it or circles and fires, until its route is used up and it is marked done.
// Compute_Targets must have filled the list before a wave can form. All draws come from the
// season's generator, so changing their order changes the waves.
constexpr double PI = std::numbers::pi;

// Sorts ascending by key, keeping list order among equal keys, and keeps the last `keep`.
std::vector<Destination_Ref> Largest(std::vector<Destination_Ref> candidates, std::size_t keep) {
    // The whole SortKey is compared, so equal values are ordered by position.
    std::stable_sort(
        candidates.begin(), candidates.end(),
        [](const Destination_Ref& a, const Destination_Ref& b) { return a->sort_key < b->sort_key; });
    // Small keys are at the front, so those are dropped: keys 1, 3, 5 with keep 2 leave 3 and 5. A
    // shorter list is returned whole.
    if (candidates.size() > keep)
        candidates.erase(candidates.begin(), candidates.end() - static_cast<std::ptrdiff_t>(keep));
    return candidates;
}

}  // namespace

// A draw of 0.5 gives 0.075 radians, which Per_Frame adds on each call in the zone, whatever the
// frame time.
Alien::Alien(Network& network) : net(&network), rotation(0.05 + Season_Random(network).random() * 0.05) {}

void Alien::Per_Frame(double frame_time) {
    // A beam lasts one frame; it is set again at the end if the alien fires.
    laser.reset();
    // Choosing a target takes up the whole call: the alien doesn't move until the next one. An
    // empty list here means that even the exit point has been dealt with.
    if (!current_target) {
        if (targets.empty()) {
            done = true;
            return;
        }
        current_target = targets.front();
        targets.erase(targets.begin());
        countdown = MAX_TIME_PER_TARGET;
        const FloatGridPosition here = pos.value_or(FloatGridPosition{});
        // This is the angle from the target to the alien, and the heading is its opposite. With
        // the alien at (10, 5) and the target at (5, 5), the angle is 0, the heading is PI and the
        // firing position computed below is (7.5, 5).
        attack_angle = std::atan2(here.y - current_target->pos.y, here.x - current_target->pos.x);
        heading = attack_angle + PI;
        in_zone = false;
        return;
    }

    // Holding a reference keeps the destination usable for the laser after current_target is
    // reset.
    const Destination_Ref destination = current_target;
    double x = pos.value_or(FloatGridPosition{}).x;
    double y = pos.value_or(FloatGridPosition{}).y;
    const double tx = destination->pos.x + ATTACK_DIST * std::cos(attack_angle);
    const double ty = destination->pos.y + ATTACK_DIST * std::sin(attack_angle);
    // Taken before the turn below, so the triangle is drawn with the heading that belongs to this
    // frame's position.
    const double ha = heading;
    bool fire = false;

    // Position comes straight from the angle here, so turning attack_angle moves the alien around
    // a circle of radius ATTACK_DIST. The countdown runs only in this branch, so flying time
    // doesn't use it up.
    if (in_zone) {
        x = tx;
        y = ty;
        pos = FloatGridPosition{x, y};
        rookie = false;
        attack_angle += rotation;
        heading += rotation;
        countdown -= frame_time;
        if (countdown < 0) {
            current_target.reset();
        } else if (destination->item && destination->item->Take_Damage(Acting_Strength(alien_tech_level))) {
            Destroy_Item(*net, destination->item, "aliens");
            current_target.reset();
        } else {
            if (destination->item) {
                Popup_Item(*net, destination->item);
                Note_Damage(*net, destination->item, "aliens");
            }
            fire = true;
        }
    } else {
        const double dist = Season_Random(*net).hypot(tx - x, ty - y);
        if (dist > 0.1) {
            speed += ACC_PER_SECOND_PER_SECOND;
            speed = std::min(speed, MAX_DISTANCE_PER_SECOND);
            // Capping the step at the remaining distance keeps a fast alien from overshooting the
            // firing position.
            const double s = std::min(speed * frame_time, dist);
            x = x + std::cos(ha) * s;
            y = y + std::sin(ha) * s;
            pos = FloatGridPosition{x, y};
        } else {
            in_zone = true;
        }
    }

    const double corner_angles[3] = {0.0, TWO_THIRDS_PI, -TWO_THIRDS_PI};
    for (int i = 0; i < 3; ++i) {
        points[i] = {x + std::cos(corner_angles[i] + ha) * SIZE, y + std::sin(corner_angles[i] + ha) * SIZE};
    }
    shaped = true;

    if (fire) {
        laser = FloatGridLine{points[0], destination->pos};
        // Only the exit point is left once targets is empty, so the last leg is silent.
        if (!targets.empty()) Alien_Firing_Sound().Set(1.0);
    }
}

Alien_Season::Alien_Season(Network& network, double tech_level)
    : Quiet_Season(network), alien_tech_level(tech_level) {
    Compute_Targets(5);
    name = "Alien";
}

// Keeps up to 2m pipes by flow, m nodes by number of pipes and m steam makers by total flow. A
// steam maker can enter both as a node and as a maker, which makes it likelier to be drawn.
void Alien_Season::Compute_Targets(int m) {
    const auto keep = static_cast<std::size_t>(m);
    std::vector<Destination_Ref> pipes;
    for (const auto& pipe : Pipes_Of(*net)) {
        // The current is signed by direction, so its size is what ranks the pipe. The key breaks
        // ties by the position of n1, while the alien flies to the pipe's own position.
        pipes.push_back(std::make_shared<Alien_Destination>(Alien_Destination{
            {std::fabs(pipe->current_n1_to_n2), To_Float(pipe->n1->pos)}, pipe, To_Float(pipe->pos)}));
    }
    std::vector<Destination_Ref> junctions;
    std::vector<Destination_Ref> makers;
    for (const auto& node : Nodes_Of(*net)) {
        junctions.push_back(std::make_shared<Alien_Destination>(Alien_Destination{
            {static_cast<double>(node->pipes.size()), To_Float(node->pos)}, node, To_Float(node->pos)}));
        if (Is_Steam_Maker(node)) {
            double flow = 0.0;
            for (const auto& pipe : node->pipes) flow += std::fabs(pipe->current_n1_to_n2);
            makers.push_back(std::make_shared<Alien_Destination>(
                Alien_Destination{{flow, To_Float(node->pos)}, node, To_Float(node->pos)}));
        }
    }
    std::vector<Destination_Ref> all = Largest(std::move(pipes), 2 * keep);
    for (auto& d : Largest(std::move(junctions), keep)) all.push_back(std::move(d));
    for (auto& d : Largest(std::move(makers), keep)) all.push_back(std::move(d));
    // Cities are removed after the cut, so they use up places and the list can be shorter than 4m.
    std::erase_if(all, [this](const Destination_Ref& d) { return Is_City(*net, d->item); });
    target_list = std::move(all);
}

// Sends one wave, then drops finished aliens from the front of alien_list. One that finishes
// behind an active alien stays until those before it are done.
void Alien_Season::Per_Period() {
    Game_Random& demo = Season_Random(*net);
    // From this level on, targets are ranked afresh each period; below it the list from the
    // constructor is kept and merely reshuffled. The flag limits the sound to once and also
    // selects the second pair of colours.
    if (alien_tech_level >= 1.7) {
        Compute_Targets(3);
        if (!t2_announced) {
            FX(Sounds::alient2);
            t2_announced = true;
        }
    }
    const int level = static_cast<int>(Acting_Strength(alien_tech_level));
    // With a level of 1 there are 2 or 3 aliens and 1 or 2 targets.
    const int num_aliens = demo.randint(2, 2 + level);
    double angle = demo.random() * TWO_PI;
    // Lies opposite the entry point on a circle of radius 50 around (25, 25).
    const FloatGridPosition exit_point{25 + 50 * std::cos(angle + PI), 25 + 50 * std::sin(angle + PI)};
    const int num_targets = demo.randint(1, 1 + level);
    demo.shuffle(target_list);

    std::vector<Destination_Ref> route(
        target_list.begin(),
        target_list.begin() +
            std::min<std::ptrdiff_t>(num_targets, static_cast<std::ptrdiff_t>(target_list.size())));
    route.push_back(std::make_shared<Alien_Destination>(
        Alien_Destination{{0.0, exit_point}, Building_Ref{}, exit_point}));

    // An empty target list makes no aliens, and the list is not tidied either.
    if (route.size() == 1) return;
    {
        for (int k = 0; k < num_aliens; ++k) {
            Alien alien(*net);
            alien.pos = FloatGridPosition{25 + 50 * std::cos(angle), 25 + 50 * std::sin(angle)};
            alien.targets = route;
            alien.alien_tech_level = alien_tech_level;
            if (t2_announced) {
                alien.colour1 = {128, 128, 0};
                alien.colour2 = {255, 200, 0};
            } else {
                alien.colour1 = {128, 0, 0};
                alien.colour2 = {255, 100, 0};
            }
            // Spreads the wave along the circle, 50 * 0.15 = 7.5 squares apart.
            angle += 0.15;
            alien_list.push_back(std::move(alien));
            new_aliens = true;
        }
    }
    while (!alien_list.empty() && alien_list.front().done) alien_list.erase(alien_list.begin());
}

void Alien_Season::Per_Frame(double frame_time) {
    for (auto& alien : alien_list) alien.Per_Frame(frame_time);
    // Per_Period only sets the flag, so a wave rings once, on the next frame, however many aliens
    // it has.
    if (new_aliens) {
        FX(Sounds::ring);
        new_aliens = false;
    }
}

std::vector<StatTuple> Alien_Season::Get_Extra_Info() const {
    // One alien that hasn't yet begun circling its first target is enough to keep the warning up.
    for (const auto& alien : alien_list) {
        if (alien.rookie) return {StatTuple{Colour{255, 0, 0}, 16, std::string(tr("Aliens approaching!"))}};
    }
    return {};
}

Persisting_Sound& Alien_Firing_Sound() {
    static Persisting_Sound sound(Sounds::clicker);
    return sound;
}

// The sound is built on the first call to Alien_Firing_Sound, so calling it here fixes when that
// happens.
void Init_Aliens() { Alien_Firing_Sound(); }

}  // namespace tolvane
