// Particle animations: frame sizes, where steam and storm particles start and how they move,
// the wrap from the last frame to the first, and the black that stays transparent.
#include "play/particle_draw.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "canvas/draw.h"
#include "screen/canvas/sprites_support.h"

namespace tolvane {
namespace {

using testing_sprites::Drawn_Bounds;
using testing_sprites::RGB;
using testing_sprites::Screen_Height_Scope;

// A particle that stays at (5, 5) of a 10-pixel frame for `life` steps and then leaves it;
// its red tells the step (1 for the first).
class Scripted_Particle : public Abstract_Particle {
  public:
    // The default life of 1000 lies far beyond the 80 steps of one lap, so such a particle stays
    // in the frame for the whole animation.
    explicit Scripted_Particle(int life = 1000) : life(life) {}
    NextParticleType Next() override {
        ++step;
        // The position changes only after `life` steps: with a life of 2, steps 1 and 2 give x = 5
        // and step 3 gives x = 10, the first column outside the 10-pixel frame.
        const double x = step > life ? 10.0 : 5.0;
        return {{x, 5.0}, {step, 0, 0, 255}};
    }
    int Max_Size() const override { return 10; }
    int Num_Particles() const override { return 3; }
    int Particle_Size() const override { return 1; }
    int life;
    int step = 0;
};

std::vector<SurfaceType> Black_Frames(int side) {
    std::vector<SurfaceType> frames;
    for (int i = 0; i < NUM_FRAMES; ++i) frames.push_back(SurfaceType::Create_Opaque(side, side));
    return frames;
}

// One opaque pixel of a colour that is neither grey nor black, so storm squares can be told from
// both steam and background. The static is built on the first call and lives until the program
// ends, so the returned reference stays valid.
const SurfaceType& Storm_Sample() {
    static SurfaceType sample = [] {
        SurfaceType s = SurfaceType::Create_Opaque(1, 1);
        s.Fill(Colour{10, 20, 30});
        return s;
    }();
    return sample;
}

// Storm_Particle needs a sample besides the generator; this binds the sample so that the function
// has the form of a Particle_Maker, like Make_Particle<Steam_Particle>.
std::unique_ptr<Abstract_Particle> Make_Test_Storm(Looks_Generator& gen) {
    return std::make_unique<Storm_Particle>(gen, Storm_Sample());
}

TEST(Make_Particle_Effect, EveryFrameHasTheScaledSideAndIsKeyedOnBlack) {
    struct Case {
        int height;
        Particle_Maker make;
        int side;
    };
    // The sides grow with the screen height and are whole pixels: 20 * 1080 / 768 = 28.125 gives
    // 28, and 70 * 1080 / 768 = 98.4 gives 98.
    const std::vector<Case> cases = {
        {768, &Make_Particle<Steam_Particle>, 20},
        {1080, &Make_Particle<Steam_Particle>, 28},
        {768, &Make_Test_Storm, 70},
        {1080, &Make_Test_Storm, 98},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side);
        // The height must be set before the frames are made, because their side is derived from
        // it.
        Screen_Height_Scope height(c.height);
        Looks_Generator gen(7);
        const std::vector<SurfaceType> frames = Make_Particle_Effect(c.make, gen);
        ASSERT_EQ(frames.size(), 80u);
        bool anything_drawn = false;
        for (const SurfaceType& f : frames) {
            EXPECT_EQ(f.width(), c.side);
            EXPECT_EQ(f.height(), c.side);
            Uint32 key;
            // SDL_GetColorKey fails when a surface has no key and then leaves `key` unset, so the
            // test has to stop here before reading it.
            ASSERT_EQ(SDL_GetColorKey(f.sdl(), &key), 0);
            // Only the three colour bytes count; the unused top byte of the pixel value is masked
            // off.
            EXPECT_EQ(key & 0xffffff, 0u);
            // Without an alpha channel, the colour key alone decides what is transparent.
            EXPECT_EQ(f.sdl()->format->Amask, 0u);
            // Gathered over all 80 frames: a single frame without a square is no failure, but a
            // wholly black animation is.
            anything_drawn = anything_drawn || Drawn_Bounds(f, {0, 0, 0}).has_value();
        }
        EXPECT_TRUE(anything_drawn);
    }
}

TEST(Make_Particle_Effect, SteamIsGreyBetween40And160AndStormTakesTheSampleColour) {
    Screen_Height_Scope height(768);
    Looks_Generator gen(11);
    for (const SurfaceType& f : Make_Particle_Effect(&Make_Particle<Steam_Particle>, gen)) {
        for (int y = 0; y < f.height(); ++y) {
            for (int x = 0; x < f.width(); ++x) {
                const Colour c = RGB(f, {x, y});
                // Black is the background. Skipping it hides no steam, whose darkest grey is 40.
                if (c == Colour{0, 0, 0}) continue;
                ASSERT_EQ(c.r, c.g);
                ASSERT_EQ(c.r, c.b);
                ASSERT_GE(c.r, 40);
                ASSERT_LE(c.r, 160);
            }
        }
    }
    // The generator goes on from where the steam left it; the storm's colour must come from the
    // sample and not from the random numbers.
    for (const SurfaceType& f : Make_Particle_Effect(&Make_Test_Storm, gen)) {
        for (int y = 0; y < f.height(); ++y) {
            for (int x = 0; x < f.width(); ++x) {
                const Colour c = RGB(f, {x, y});
                if (c != Colour{0, 0, 0}) {
                    ASSERT_EQ(c, (Colour{10, 20, 30}));
                }
            }
        }
    }
}

TEST(Make_Particle_Effect, PixelsNoParticleCoversStayBlack) {
    Looks_Generator gen(3);
    // The maker ignores the generator. It names the base class as its return type, since
    // make_unique alone would give a pointer to Scripted_Particle and a different signature.
    const auto frames = Make_Particle_Effect(
        [](Looks_Generator&) -> std::unique_ptr<Abstract_Particle> {
            return std::make_unique<Scripted_Particle>();
        },
        gen);
    ASSERT_EQ(frames.size(), 80u);
    for (const SurfaceType& f : frames) {
        const auto drawn = Drawn_Bounds(f, {0, 0, 0});
        // Three immortal particles, one step each per frame: every frame has the one pixel.
        EXPECT_EQ(drawn, (RectType{5, 5, 1, 1}));
    }
}

TEST(Trace_Particle, AParticleStartingInFrame75WrapsToFrame0) {
    std::vector<SurfaceType> frames = Black_Frames(10);
    Scripted_Particle particle;
    Trace_Particle(frames, particle, 75);
    for (int step = 1; step <= 80; ++step) {
        // Step 1 falls in frame 75, step 5 in frame 79, step 6 in (74 + 6) % 80 = 0, and step 80
        // in frame 74. As the red is the step's number, a second lap would overwrite these values
        // and show up here.
        const int frame = (74 + step) % 80;
        EXPECT_EQ(RGB(frames[frame], {5, 5}), (Colour{step, 0, 0})) << "frame " << frame;
    }
    EXPECT_EQ(particle.step, 80);  // at most 80 steps
}

TEST(Trace_Particle, StopsAfterDrawingTheSquareThatLeftTheFrame) {
    std::vector<SurfaceType> frames = Black_Frames(10);
    Scripted_Particle particle(2);  // steps 1 and 2 inside, step 3 at x = 10
    Trace_Particle(frames, particle, 10);
    EXPECT_EQ(Drawn_Bounds(frames[10], {0, 0, 0}), (RectType{5, 5, 1, 1}));
    EXPECT_EQ(Drawn_Bounds(frames[11], {0, 0, 0}), (RectType{5, 5, 1, 1}));
    // Step 3 lies outside: clipped away, and the particle stops there.
    EXPECT_EQ(Drawn_Bounds(frames[12], {0, 0, 0}), std::nullopt);
    EXPECT_EQ(particle.step, 3);
    // The particle is used up: its next step is 4, past its life of 2, so it is outside at once.
    // The calls from here on have no expectations and pass by returning.
    Trace_Particle(frames, particle, 0);  // an empty list or odd start never writes outside
    std::vector<SurfaceType> none;
    Trace_Particle(none, particle, 0);
}

TEST(Steam_Particle, FirstSquareIsOneStepAboveTheBottomAndItNeverFallsBelowGrey40) {
    for (int h : {768, 1080}) {
        SCOPED_TRACE(h);
        Screen_Height_Scope height(h);
        Looks_Generator gen(h);
        for (int n = 0; n < 200; ++n) {
            Steam_Particle p(gen);
            const int side = p.Max_Size();
            const double s2 = Get_Scaled_Size(2);
            // It starts on the row just past the last one, so nothing of it shows until the first
            // Next() has lifted it.
            ASSERT_EQ(p.y, side);
            ASSERT_GE(p.x, side / 2 - 1);
            ASSERT_LE(p.x, side / 2 + 1);
            const NextParticleType first = p.Next();
            // The first step rises by at least 1 and at most 1 + s2 / 2. With a side of 20, the
            // first y is therefore no more than 19.
            ASSERT_LE(first.pos.y, side - 1.0);
            ASSERT_GE(first.pos.y, side - 1.0 - s2 * 0.5);
            for (int i = 0; i < 80; ++i) {
                // Next() changes the particle, so the step already taken above is reused as number
                // 0 rather than lost. The loop runs for a full 80 steps, even past the frame's
                // edge, to catch a grey that fades too far.
                const NextParticleType next = i == 0 ? first : p.Next();
                ASSERT_GE(next.colour.r, 40);
                ASSERT_EQ(next.colour.a, 255);
            }
        }
    }
}

TEST(Storm_Particle, FirstSquareIsAtItsStartingRadiusAndTheSpiralTurnsBy02) {
    Screen_Height_Scope height(768);
    Looks_Generator gen(5);
    Storm_Particle p(gen, Storm_Sample());
    EXPECT_EQ(p.c, (Colour4{10, 20, 30, 255}));
    // Saved before Next(), which changes the particle's state.
    const double r0 = p.radius, a0 = p.angle, dr = p.dr;
    EXPECT_GE(r0, 4.0);
    EXPECT_LT(r0, 4.0 + 1.8);
    const NextParticleType first = p.Next();
    // The centre is (35, 35), half of the 70-pixel side at height 768. The distance equals the old
    // radius, so Next() places the square first and moves the angle and radius on afterwards. The
    // tolerance allows for rounding in the trigonometry.
    EXPECT_NEAR(std::hypot(first.pos.x - 35, first.pos.y - 35), r0, 1e-9);
    EXPECT_DOUBLE_EQ(p.angle, a0 + 0.2);
    EXPECT_DOUBLE_EQ(p.radius, r0 + dr);
}

TEST(Storm_Particle, AnEmptySampleGivesInvisibleBlack) {
    Looks_Generator gen(1);
    // A surface without pixels has no colour to sample, so the particle falls back to black, which
    // is also the frames' key colour.
    Storm_Particle p(gen, SurfaceType{});
    EXPECT_EQ(p.c, (Colour4{0, 0, 0, 255}));
}

TEST(Make_Particle_Effect, TinyScreensGiveFramesWithoutDividingByZero) {
    Screen_Height_Scope height(10);  // every scaled size is 0
    Looks_Generator gen(2);
    const auto frames = Make_Particle_Effect(&Make_Particle<Steam_Particle>, gen);
    ASSERT_EQ(frames.size(), 80u);
    // The frames are still made, all 80 of them, but squares of size 0 leave no pixel in them.
    for (const SurfaceType& f : frames) EXPECT_EQ(Drawn_Bounds(f, {0, 0, 0}), std::nullopt);
}

}  // namespace
}  // namespace tolvane
