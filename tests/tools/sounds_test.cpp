// Checks of the generated sound effects: levels, lengths, clean starts and ends, seamless loops.
#include "assets/sounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>

namespace tolvane::assets {
namespace {

std::string Name(Sounds s) { return std::string(Sound_Stem(s)); }

// How big the step from the last sample back to the first is, against the typical step between
// neighbouring samples: near or below 1 means the loop joins as smoothly as it runs.
double Wrap_Jump_Ratio(const std::vector<float>& x) {
    double sum = 0.0;
    for (std::size_t i = 1; i < x.size(); ++i) sum += std::pow(x[i] - x[i - 1], 2.0);
    double rms_step = std::sqrt(sum / static_cast<double>(x.size() - 1));
    double jump = std::fabs(x.front() - x.back());
    return jump / std::max(rms_step, 1e-4);
}

double Level_Db(const float* begin, const float* end) {
    double sum = 0.0;
    for (const float* p = begin; p != end; ++p) sum += static_cast<double>(*p) * *p;
    double mean = sum / static_cast<double>(end - begin);
    return mean > 0 ? 10 * std::log10(mean) : -200.0;
}

TEST(Sounds, EveryEffectIsShortUnclippedAndLevelled) {
    for (Sounds s : ALL_SOUNDS) {
        SCOPED_TRACE(Name(s));
        std::vector<float> x = Make_Sound(s);
        double seconds = static_cast<double>(x.size()) / SAMPLE_RATE;
        EXPECT_GE(seconds, 0.03);
        EXPECT_LE(seconds, 3.0);
        double peak = Peak(x);
        EXPECT_LE(peak, PEAK_LIMIT + 1e-6);
        double want = TARGET_LOUDNESS_DB - Loudness_Offset_Db(s);
        double got = Loudness_Db(x);
        // Only an effect whose peak reached the limit may stay below its loudness.
        if (peak < PEAK_LIMIT - 1e-3)
            EXPECT_NEAR(got, want, 0.25);
        else
            EXPECT_LT(got, want + 0.25);
        EXPECT_GT(got, want - 6.0) << "too quiet beside the others";
    }
}

TEST(Sounds, OneShotsStartAndEndInSilence) {
    for (Sounds s : ALL_SOUNDS) {
        if (Is_Loop(s)) continue;
        SCOPED_TRACE(Name(s));
        std::vector<float> x = Make_Sound(s);
        EXPECT_LT(std::fabs(x.front()), 0.02);
        const std::size_t tail = SAMPLE_RATE / 200;  // the last 5 ms
        EXPECT_LT(Level_Db(x.data() + x.size() - tail, x.data() + x.size()), -50.0);
    }
}

TEST(Sounds, LoopsJoinWithoutAClickAfterEncoding) {
    for (Sounds s : ALL_SOUNDS) {
        if (!Is_Loop(s)) continue;
        SCOPED_TRACE(Name(s));
        std::vector<float> x = Make_Sound(s);
        EXPECT_LT(Wrap_Jump_Ratio(x), 3.0);
        std::vector<float> decoded = Decode_Ogg(Encode_Ogg(x, 1));
        // The codec must give back exactly as many samples, or the loop would gain a gap or a cut.
        ASSERT_EQ(decoded.size(), x.size());
        EXPECT_LT(Wrap_Jump_Ratio(decoded), 3.0);
        EXPECT_LT(Peak(decoded), 0.99);
    }
}

TEST(Sounds, TheJoinCheckSeesACutThroughAWave) {
    // A sine cut a quarter of the way through a period ends at its peak and restarts at zero.
    std::vector<float> cut(SAMPLE_RATE / 4 + SAMPLE_RATE / 1760);
    for (std::size_t i = 0; i < cut.size(); ++i)
        cut[i] = static_cast<float>(0.5 * std::sin(2 * 3.14159265358979 * 440.0 * i / SAMPLE_RATE));
    EXPECT_GT(Wrap_Jump_Ratio(cut), 3.0);
}

TEST(Sounds, TheStormLoopFollowsTheDamageSoundSmoothly) {
    // The storm plays stormdmg once and then alert2 over and over: the first ends in silence and
    // the second starts there.
    std::vector<float> damage = Make_Sound(Sounds::stormdmg), beeps = Make_Sound(Sounds::stormbeeps);
    EXPECT_LT(std::fabs(damage.back()), 0.01);
    EXPECT_LT(std::fabs(beeps.front()), 0.01);
}

TEST(Sounds, TheHoverTickIsSofterThanTheClick) {
    EXPECT_LT(Loudness_Db(Make_Sound(Sounds::click_s)) + 3.0, Loudness_Db(Make_Sound(Sounds::click)));
}

TEST(Sounds, SynthesisAndEncodingAreReproducible) {
    for (Sounds s : {Sounds::applause, Sounds::earthquake, Sounds::stormdmg}) {
        SCOPED_TRACE(Name(s));
        std::vector<float> a = Make_Sound(s), b = Make_Sound(s);
        EXPECT_EQ(a, b);
        EXPECT_EQ(Encode_Ogg(a, 7), Encode_Ogg(b, 7));
    }
}

TEST(Sounds, LevellingMeetsTheTargetOrThePeakLimit) {
    struct Case {
        const char* what;
        double amplitude;
        bool spike;
    };
    for (const Case& c : {Case{"quiet steady tone", 0.01, false}, Case{"loud steady tone", 0.99, false},
                          Case{"quiet tone with one spike", 0.01, true}}) {
        SCOPED_TRACE(c.what);
        std::vector<float> x(SAMPLE_RATE / 2);
        for (std::size_t i = 0; i < x.size(); ++i)
            x[i] = static_cast<float>(c.amplitude * std::sin(2 * 3.14159265358979 * 300.0 * i / SAMPLE_RATE));
        if (c.spike) x[1000] = 1.0f;
        Level(x, 0.0);
        if (c.spike) {
            EXPECT_NEAR(Peak(x), PEAK_LIMIT, 1e-4);
            EXPECT_LT(Loudness_Db(x), TARGET_LOUDNESS_DB);
        } else {
            EXPECT_NEAR(Loudness_Db(x), TARGET_LOUDNESS_DB, 0.05);
        }
    }
}

TEST(Sounds, DecodingRejectsWhatIsNotVorbis) {
    std::vector<unsigned char> junk(4000);
    std::iota(junk.begin(), junk.end(), 0);
    EXPECT_THROW(Decode_Ogg(junk), std::runtime_error);
    EXPECT_THROW(Decode_Ogg({}), std::runtime_error);
    std::vector<unsigned char> truncated = Encode_Ogg(Make_Sound(Sounds::click), 3);
    truncated.resize(60);
    EXPECT_THROW(Decode_Ogg(truncated), std::runtime_error);
}

}  // namespace
}  // namespace tolvane::assets
