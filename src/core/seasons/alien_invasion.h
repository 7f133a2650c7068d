// The alien season: waves of craft that circle the network's busiest parts and fire on them.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "seasons/quiet_season.h"
#include "seasons/season_world.h"

namespace tolvane {

class Persisting_Sound;

// Ranks targets: by value, then by position (x, then y).
struct SortKey {
    double value = 0.0;
    FloatGridPosition pos;
    auto operator<=>(const SortKey&) const = default;
};

// One place an alien flies to: a pipe or node to attack, or the exit point (no item).
// Shared between the aliens of a wave and the season's target list.
struct Alien_Destination {
    SortKey sort_key;
    Building_Ref item;
    FloatGridPosition pos;
};

using Destination_Ref = std::shared_ptr<Alien_Destination>;

class Alien {
  public:
    static constexpr double ATTACK_DIST = 2.5;
    static constexpr double MAX_DISTANCE_PER_SECOND = 14.0;
    static constexpr double ACC_PER_SECOND_PER_SECOND = 0.4;
    static constexpr double MAX_TIME_PER_TARGET = 1.2;
    static constexpr double SIZE = 1;

    // Draws random() once, for the rate of turn.
    explicit Alien(Network& network);

    // One frame of flight and attack.
    void Per_Frame(double frame_time);

    std::optional<FloatGridPosition> pos;
    std::vector<Destination_Ref> targets;
    Network* net;
    double alien_tech_level = 1.0;
    Colour colour1{0, 0, 0};
    Colour colour2{0, 0, 0};
    bool done = false;
    bool rookie = true;
    // The triangle's corners in map squares, nose first; the screen converts them to pixels.
    std::array<FloatGridPosition, 3> points{{{-1, -1}, {-1, -1}, {-1, -1}}};
    // From the nose to the target, in map squares, in a frame in which the alien fires.
    std::optional<FloatGridLine> laser;
    Destination_Ref current_target;
    double speed = 0.0;
    double attack_angle = 0.0;
    double heading = 0.0;
    bool in_zone = false;
    double countdown = 0.0;
    double rotation;
    // Whether the shape has been computed at least once (the screen draws nothing before).
    bool shaped = false;
};

class Alien_Season : public Quiet_Season {
  public:
    Alien_Season(Network& network, double alien_tech_level);

    Season_Kind Kind() const override { return Season_Kind::ALIEN; }
    int Get_Period() const override { return 16; }
    void Per_Period() override;
    void Per_Frame(double frame_time) override;
    std::vector<StatTuple> Get_Extra_Info() const override;

    double alien_tech_level;
    std::vector<Destination_Ref> target_list;
    std::vector<Alien> alien_list;
    bool new_aliens = false;
    bool t2_announced = false;

  private:
    void Compute_Targets(int m);
};

// Makes the module-wide firing sound; the core keeps it for the whole run.
void Init_Aliens();
Persisting_Sound& Alien_Firing_Sound();

}  // namespace tolvane
