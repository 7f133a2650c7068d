// The particle kinds and the making of their animations.
#include "play/particle_draw.h"

#include <algorithm>
#include <cmath>

#include "base/primitives.h"
#include "canvas/draw.h"
#include "canvas/draw_effects.h"
#include "canvas/resource.h"

namespace tolvane {

namespace {

// Both ends are included, so an index range is passed as 0 to count - 1; a must not exceed b, or
// the distribution is undefined.
int Whole(Looks_Generator& gen, int a, int b) { return std::uniform_int_distribution<int>(a, b)(gen); }
double Fraction(Looks_Generator& gen) { return std::uniform_real_distribution<double>(0.0, 1.0)(gen); }
double Normal(Looks_Generator& gen, double mean, double deviation) {
    return std::normal_distribution<double>(mean, deviation)(gen);
}

}  // namespace

// Seeded once, on the first call; later callers draw on from the same sequence, so one caller's
// draws shift what the next one gets.
Looks_Generator& Particle_Generator() {
    static Looks_Generator gen{std::random_device{}()};
    return gen;
}

Steam_Particle::Steam_Particle(Looks_Generator& gen) {
    const int size = Max_Size();
    const int m = size / 2;
    const double s2 = Get_Scaled_Size(2);
    // y starts on the bottom edge, which Trace_Particle counts as outside. That works because Next
    // moves before it reports and dy is at most -1, so the first position seen is already higher
    // up.
    x = Whole(gen, m - 1, m + 1);
    y = size;
    bright = Whole(gen, 80, 160);
    dx = Fraction(gen) * s2 - 1.0;
    dy = -(Fraction(gen) * s2 * 0.5 + 1.0);
    ddx = 0.001 * s2;
    db = Fraction(gen) * 2.0 + 3.0;
}

int Steam_Particle::Max_Size() const { return Get_Scaled_Size(MAX_STEAM_SIZE); }
int Steam_Particle::Particle_Size() const { return Get_Scaled_Size(2); }

NextParticleType Steam_Particle::Next() {
    x += dx;
    y += dy;
    // The damping bounds the climb: the steps add up to at most 20 times the first dy, so a start
    // of -1.5 rises less than 30 pixels. dx settles towards 20 * ddx, a slight drift to the right.
    dx *= 0.95;
    dy *= 0.95;
    dx += ddx;
    bright -= db;
    // The floor keeps old steam a dark grey, clear of the black that the frames treat as
    // transparent.
    if (bright < 40) bright = 40;
    const int b = static_cast<int>(bright);
    return {{x, y}, {b, b, b, 255}};
}

Storm_Particle::Storm_Particle(Looks_Generator& gen) : Storm_Particle(gen, Load_Image(Images::stormsample)) {}

Storm_Particle::Storm_Particle(Looks_Generator& gen, const SurfaceType& sample) {
    const double s4 = Get_Scaled_Size(4);
    const double s1 = s4 * 0.25;
    radius = s4 + Fraction(gen) * s1 * 1.8;
    angle = Fraction(gen) * TWO_PI;
    // The added 0.01 keeps dr above zero, so the radius grows at every step and the path is a
    // spiral, not a closed circle.
    dr = (std::fabs(Normal(gen, 0.0, 0.15)) + 0.01) * s1;
    // An empty sample gives black, which the frames treat as transparent.
    const int column = Whole(gen, 0, std::max(0, sample.width() - 1));
    const int row = Whole(gen, 0, std::max(0, sample.height() - 1));
    c = Get_Pixel(sample, {column, row}).value_or(Colour4{0, 0, 0, 255});
}

int Storm_Particle::Max_Size() const { return Get_Scaled_Size(MAX_STORM_SIZE); }
int Storm_Particle::Particle_Size() const { return Get_Scaled_Size(3); }

NextParticleType Storm_Particle::Next() {
    const int half = Max_Size() / 2;
    // Taken before the step, so the first position reported is the starting one. At 0.2 radians a
    // step, a full turn takes about 31 steps.
    const FloatSurfacePosition at{half + radius * std::cos(angle), half + radius * std::sin(angle)};
    angle += 0.2;
    radius += dr;
    return {at, c};
}

void Trace_Particle(std::vector<SurfaceType>& frames, Abstract_Particle& particle, int first_frame) {
    if (frames.empty()) return;
    const int count = static_cast<int>(frames.size());
    const int size = particle.Max_Size();
    const int q = particle.Particle_Size();
    // Brings a negative start into range too: with 10 frames, -3 gives -3, then 7.
    int j = ((first_frame % count) + count) % count;
    for (int step = 0; step < NUM_FRAMES; ++step) {
        const NextParticleType next = particle.Next();
        const double x = next.pos.x;
        const double y = next.pos.y;
        // Positions far outside the frame are clipped anyway; clamping keeps the casts defined.
        const int left = static_cast<int>(std::clamp(std::trunc(x), -1e6, 1e6)) - q / 2;
        const int top = static_cast<int>(std::clamp(std::trunc(y), -1e6, 1e6)) - q / 2;
        if (q > 0) frames[j].Fill(Colour{next.colour.r, next.colour.g, next.colour.b}, {left, top, q, q});
        // Tested after the fill, so a square that crosses the edge still shows its last part
        // there.
        if (!(x >= 0 && x < size && y >= 0 && y < size)) break;
        // Wrapping past the last frame lets the animation loop without a jump.
        j = (j + 1) % count;
    }
}

std::vector<SurfaceType> Make_Particle_Effect(Particle_Maker make, Looks_Generator& gen) {
    // Made only to be asked for size and number, yet it uses up draws from gen.
    const std::unique_ptr<Abstract_Particle> sizes = make(gen);
    const int size = sizes->Max_Size();
    std::vector<SurfaceType> frames;
    frames.reserve(NUM_FRAMES);
    for (int i = 0; i < NUM_FRAMES; ++i) {
        // A side of nothing still gets a one-pixel black frame, so every user can blit it.
        SurfaceType frame = SurfaceType::Create_Opaque(std::max(1, size), std::max(1, size));
        frame.Fill(Colour{0, 0, 0});
        frame.Set_Colour_Key(Colour{0, 0, 0});
        frames.push_back(std::move(frame));
    }
    for (int n = sizes->Num_Particles(), i = 0; i < n; ++i) {
        const int j = Whole(gen, 0, NUM_FRAMES - 1);
        const std::unique_ptr<Abstract_Particle> particle = make(gen);
        Trace_Particle(frames, *particle, j);
    }
    return frames;
}

}  // namespace tolvane
