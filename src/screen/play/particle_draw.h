// Looping particle animations made in advance: the steam plume of wells and steam makers and
// the swirling cloud of a storm. Their randomness only changes looks and is never recorded.
#pragma once

#include <memory>
#include <random>
#include <vector>

#include "base/game_types.h"
#include "canvas/surface.h"

namespace tolvane {

// Frame sides at a screen height of 768, and the length of every animation.
inline constexpr int MAX_STEAM_SIZE = 20;
inline constexpr int MAX_STORM_SIZE = 70;
inline constexpr int NUM_FRAMES = 80;

// The general generator for what only changes looks; never the game's random source.
using Looks_Generator = std::mt19937;
// The module-wide one, seeded unpredictably.
Looks_Generator& Particle_Generator();

class Abstract_Particle {
  public:
    virtual ~Abstract_Particle() = default;
    // The next position (pixels within the frame) and colour.
    virtual NextParticleType Next() { return {}; }
    // Side of the square frames, in pixels.
    virtual int Max_Size() const { return 0; }
    virtual int Num_Particles() const { return 0; }
    // Side of the square drawn for one position.
    virtual int Particle_Size() const { return 0; }
};

// Rises from the bottom centre, ever more slowly, drifting right and darkening towards grey 40.
class Steam_Particle : public Abstract_Particle {
  public:
    explicit Steam_Particle(Looks_Generator& gen);
    NextParticleType Next() override;
    int Max_Size() const override;
    int Num_Particles() const override { return 100; }
    int Particle_Size() const override;

    double x, y, bright, dx, dy, ddx, db;
};

// Spirals outward from the centre in a colour taken from a sample picture.
class Storm_Particle : public Abstract_Particle {
  public:
    // Takes its colour from the picture `stormsample`.
    explicit Storm_Particle(Looks_Generator& gen);
    Storm_Particle(Looks_Generator& gen, const SurfaceType& sample);
    NextParticleType Next() override;
    int Max_Size() const override;
    int Num_Particles() const override { return 250; }
    int Particle_Size() const override;

    double radius, angle, dr;
    Colour4 c;
};

using Particle_Maker = std::unique_ptr<Abstract_Particle> (*)(Looks_Generator&);

template <class Particle>
std::unique_ptr<Abstract_Particle> Make_Particle(Looks_Generator& gen) {
    return std::make_unique<Particle>(gen);
}

// Follows one particle from frame `first_frame` for up to NUM_FRAMES steps, one square per
// frame, wrapping from the last frame to the first; stops after the square it draws at a
// position outside the frame.
void Trace_Particle(std::vector<SurfaceType>& frames, Abstract_Particle& particle, int first_frame);

// NUM_FRAMES black frames, keyed on black, with the particles of one animation drawn on them.
std::vector<SurfaceType> Make_Particle_Effect(Particle_Maker make, Looks_Generator& gen);

template <class Particle>
std::vector<SurfaceType> Make_Particle_Effect() {
    return Make_Particle_Effect(&Make_Particle<Particle>, Particle_Generator());
}

}  // namespace tolvane
