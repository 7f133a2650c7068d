// The recipes of Tolvane's sound effects: oscillators, noise, envelopes and filters, then levelling.
#include "assets/sounds.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>

#include "assets/canvas.h"

namespace tolvane::assets {

namespace {

// Synthesises each effect as mono samples in code. Make_Sound picks a recipe, which layers
// oscillators, struck tones and filtered noise into a Buffer of doubles; it then softens the ends
// of sounds that do not loop, converts to float and brings the result to a common loudness.
// Oscillators and filters carry state from one sample to the next, so a recipe depends on Render
// calling its function in time order. Recipes that need randomness make their own Rng from a fixed
// number, so a change to one leaves the draws of the others alone.
constexpr double PI = 3.14159265358979323846;
constexpr double SR = SAMPLE_RATE;

using Buffer = std::vector<double>;

// Rounds to the nearest sample. Lengths and start times both go through here, so equal durations
// give equal counts.
std::size_t Samples(double seconds) { return static_cast<std::size_t>(std::lround(seconds * SR)); }

Buffer Silence(double seconds) { return Buffer(Samples(seconds), 0.0); }

// Adds src into dst starting at the given time, growing dst if needed.
void Mix_In(Buffer& dst, const Buffer& src, double at, double gain) {
    // The buffer may come out longer than it went in, which is why several recipes trim it with
    // resize afterwards.
    std::size_t start = Samples(at);
    if (dst.size() < start + src.size()) dst.resize(start + src.size(), 0.0);
    for (std::size_t i = 0; i < src.size(); ++i) dst[start + i] += src[i] * gain;
}

// A sound of the given length whose sample i is f(t) with t in seconds.
Buffer Render(double seconds, const std::function<double(double)>& f) {
    // Calls f exactly once per sample in rising order; lambdas that step an oscillator, filter or
    // Rng rely on that.
    Buffer b(Samples(seconds));
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = f(static_cast<double>(i) / SR);
    return b;
}

// A phase accumulator, so that frequency can glide without jumps.
struct Osc {
    // Position within the cycle, counted in whole turns from 0 up to 1, not in radians.
    double phase = 0.0;
    double Sine(double freq) {
        double v = std::sin(2 * PI * phase);
        Step(freq);
        return v;
    }
    // A square wave made of its first odd harmonics, so that it does not alias.
    double Soft_Square(double freq, int harmonics = 7) {
        // Sums k = 1, 3, 5, 7 at strength 1/k and skips those at or above half the sample rate,
        // which would fold back as false tones.
        double v = 0.0;
        for (int k = 1; k <= harmonics; k += 2)
            if (freq * k < SR / 2) v += std::sin(2 * PI * phase * k) / k;
        Step(freq);
        return v * 0.9;
    }
    // Like Soft_Square but with even harmonics too, which gives a fuller, buzzier tone.
    double Saw(double freq, int harmonics = 12) {
        double v = 0.0;
        for (int k = 1; k <= harmonics; ++k)
            if (freq * k < SR / 2) v += std::sin(2 * PI * phase * k) / k;
        Step(freq);
        return v * 0.6;
    }
    // Drops whole turns to keep the phase small and precise. The harmonics stay continuous across
    // the wrap because k is a whole number. Recipes that read phase themselves call this directly.
    void Step(double freq) {
        phase += freq / SR;
        phase -= std::floor(phase);
    }
};

// RBJ biquad filters.
struct Biquad {
    // The b values weigh the input and the a values the earlier output; the defaults pass the
    // signal through unchanged. The setters leave the history x1 to y2 alone, so a filter can be
    // retuned at each sample without a break.
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    // Gain is 1 at the centre frequency, and a higher q narrows the band. The clamp keeps w above
    // zero and below half the sample rate. Dividing by a0 here spares Run that step.
    void Set_Bandpass(double freq, double q) {
        double w = 2 * PI * std::clamp(freq, 10.0, SR * 0.45) / SR, alpha = std::sin(w) / (2 * q);
        double a0 = 1 + alpha;
        b0 = alpha / a0;
        b1 = 0;
        b2 = -alpha / a0;
        a1 = -2 * std::cos(w) / a0;
        a2 = (1 - alpha) / a0;
    }
    // Steady input passes with gain 1. The default q gives a flat response up to the cutoff, while
    // a higher one such as 1.2 adds a resonant bump there.
    void Set_Lowpass(double freq, double q = 0.707) {
        double w = 2 * PI * std::clamp(freq, 10.0, SR * 0.45) / SR, alpha = std::sin(w) / (2 * q);
        double a0 = 1 + alpha, c = std::cos(w);
        b0 = (1 - c) / 2 / a0;
        b1 = (1 - c) / a0;
        b2 = b0;
        a1 = -2 * c / a0;
        a2 = (1 - alpha) / a0;
    }
    // Mirror image of the low-pass: steady input is removed and the highest frequencies pass with
    // gain 1.
    void Set_Highpass(double freq, double q = 0.707) {
        double w = 2 * PI * std::clamp(freq, 10.0, SR * 0.45) / SR, alpha = std::sin(w) / (2 * q);
        double a0 = 1 + alpha, c = std::cos(w);
        b0 = (1 + c) / 2 / a0;
        b1 = -(1 + c) / a0;
        b2 = b0;
        a1 = -2 * c / a0;
        a2 = (1 - alpha) / a0;
    }
    double Run(double x) {
        double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        // The older values must be shifted before the newer ones are overwritten.
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// Rescales a draw, so 0.25 becomes -0.5. Each call uses up one number, so adding a call changes
// the noise that follows it in the recipe.
double Noise(Rng& rng) { return rng.Uniform() * 2.0 - 1.0; }

// Exponential decay with the given time constant.
double Decay(double t, double tau) { return t < 0 ? 0.0 : std::exp(-t / tau); }

// A quick rise from silence, to keep attacks free of clicks.
double Attack(double t, double seconds) {
    // Half a cosine, 0 at the start and 0.5 halfway. Called with the time that remains, as in
    // Attack(0.3 - t, 0.006), it serves as a fade-out.
    return t >= seconds ? 1.0 : 0.5 - 0.5 * std::cos(PI * t / seconds);
}

// Fades the last seconds of a buffer to silence.
void Fade_Out(Buffer& b, double seconds) {
    // A buffer shorter than the fade is faded over its whole length, and an empty one is left as
    // it is.
    std::size_t n = std::min(b.size(), Samples(seconds));
    for (std::size_t i = 0; i < n; ++i) {
        double g = 0.5 - 0.5 * std::cos(PI * static_cast<double>(i) / static_cast<double>(n));
        // Counts back from the end: i = 0 is the last sample and gets gain 0.
        b[b.size() - 1 - i] *= g;
    }
}

// A struck resonant body: partials with their own ratios, levels and decay times.
struct Partial {
    // ratio multiplies the base frequency, and tau is the time in seconds in which the partial
    // falls to about 37 percent.
    double ratio, level, tau;
};
// Frequencies are fixed, so each sine is computed straight from t without an Osc. With f0 = 520 a
// ratio of 2.76 sounds at 1435.2 Hz. Ratios that are not whole numbers make it sound like wood or
// metal rather than a string.
Buffer Strike(double f0, std::initializer_list<Partial> partials, double seconds, double attack = 0.0015) {
    return Render(seconds, [&](double t) {
        double v = 0.0;
        for (const Partial& p : partials)
            v += p.level * std::sin(2 * PI * f0 * p.ratio * t) * Decay(t, p.tau);
        return v * Attack(t, attack);
    });
}

// A short burst of band-passed noise: the body of clicks, knocks and claps.
Buffer Noise_Burst(Rng& rng, double freq, double q, double tau, double seconds) {
    // A new filter for each burst, so nothing rings over from an earlier one.
    Biquad bp;
    bp.Set_Bandpass(freq, q);
    return Render(seconds, [&](double t) { return bp.Run(Noise(rng)) * Decay(t, tau) * Attack(t, 0.0005); });
}

// Makes a buffer of noise-like sound loop without a seam: the first xfade seconds are blended
// with what follows the loop's end, so that the last sample leads straight into the first.
Buffer Seamless(const Buffer& longer, double loop_seconds, double xfade) {
    // The source must hold the loop plus the stretch blended into its start.
    std::size_t L = Samples(loop_seconds), X = Samples(xfade);
    if (longer.size() < L + X) throw std::logic_error("the loop source is too short");
    Buffer out(longer.begin(), longer.begin() + static_cast<std::ptrdiff_t>(L));
    for (std::size_t i = 0; i < X; ++i) {
        double f = static_cast<double>(i) / static_cast<double>(X);
        // At i = 0 the result is longer[L], the natural successor of the last sample longer[L -
        // 1]. The squares of the two weights add up to 1, which keeps the power of unrelated noise
        // steady through the blend.
        out[i] = longer[i] * std::sin(f * PI / 2) + longer[L + i] * std::cos(f * PI / 2);
    }
    return out;
}

// ----- The effects -----

Buffer Knock_Node() {
    Rng rng(101);
    // Higher partials die sooner, as in a struck solid; the 4 ms noise burst adds the moment of
    // contact.
    Buffer b = Strike(520, {{1.0, 1.0, 0.08}, {2.76, 0.45, 0.035}, {5.4, 0.2, 0.015}}, 0.35);
    Mix_In(b, Noise_Burst(rng, 2200, 2.0, 0.004, 0.03), 0, 0.5);
    return b;
}

Buffer Clonk_Maker() {
    Rng rng(102);
    Buffer b = Strike(330, {{1.0, 1.0, 0.14}, {2.3, 0.5, 0.06}, {4.1, 0.25, 0.03}}, 0.5);
    // A second strike 90 ms later at 1.5 times the pitch, a fifth higher.
    Mix_In(b, Strike(495, {{1.0, 0.7, 0.10}, {2.3, 0.3, 0.05}}, 0.4), 0.09, 0.6);
    Mix_In(b, Noise_Burst(rng, 1500, 2.0, 0.005, 0.03), 0, 0.5);
    return b;
}

Buffer Bonk_Pipe() {
    Rng rng(103);
    Osc o;
    Buffer b = Render(0.45, [&](double t) {
        // The pitch drops from 270 to 210 Hz within a few hundredths of a second.
        double f = 210 + 60 * std::exp(-t / 0.03);
        return o.Sine(f) * Decay(t, 0.12) * Attack(t, 0.002);
    });
    // The high q leaves a narrow band around 820 Hz that sounds hollow; the gain of 1.6 makes up
    // for the energy the filter removes.
    Mix_In(b, Noise_Burst(rng, 820, 18.0, 0.09, 0.35), 0, 1.6);
    return b;
}

Buffer Ratchet_Upgrade() {
    Rng rng(104);
    Buffer b = Silence(0.65);
    // Five clicks 35 ms apart climb from 2000 to 3800 Hz. The last starts at 0.14 s, just before
    // the ping at 0.19 s.
    for (int i = 0; i < 5; ++i) Mix_In(b, Noise_Burst(rng, 2000 + 450 * i, 4.0, 0.006, 0.04), 0.035 * i, 0.9);
    Mix_In(b, Strike(1568, {{1.0, 1.0, 0.18}, {2.01, 0.3, 0.08}, {3.0, 0.12, 0.04}}, 0.45), 0.19, 0.55);
    return b;
}

Buffer Crunch_Destroy() {
    Rng rng(105);
    Biquad lp;
    Osc thud;
    Buffer b = Render(0.8, [&](double t) {
        // Closing the filter from 4250 Hz towards 250 Hz turns the crunch from bright to dull.
        lp.Set_Lowpass(4000 * std::exp(-t / 0.18) + 250, 0.9);
        // Sparse spikes: the chance per sample starts at 2 percent and fades with the sound. A
        // second number is drawn only when a spike occurs.
        double crackle = rng.Uniform() < 0.02 * std::exp(-t / 0.2) ? Noise(rng) * 3.0 : 0.0;
        double n = lp.Run(Noise(rng) + crackle) * Decay(t, 0.22);
        double low = thud.Sine(40 + 35 * std::exp(-t / 0.05)) * Decay(t, 0.25);
        return (n * 0.9 + low) * Attack(t, 0.002);
    });
    return b;
}

Buffer Double_Ping() {
    Buffer b = Strike(1046.5, {{1.0, 1.0, 0.25}, {2.0, 0.25, 0.12}, {3.01, 0.1, 0.06}}, 0.55);
    // Starts at 0.12 s and lasts 0.65 s, so the buffer grows from 0.55 to 0.77 s.
    Mix_In(b, Strike(1568, {{1.0, 1.0, 0.3}, {2.0, 0.25, 0.12}, {3.01, 0.1, 0.06}}, 0.65), 0.12, 0.9);
    return b;
}

Buffer Clank_Whirr() {
    Rng rng(107);
    Buffer b = Strike(180, {{1.0, 0.6, 0.2}, {2.61, 0.5, 0.12}, {6.1, 0.35, 0.05}}, 0.6);
    Mix_In(b, Noise_Burst(rng, 1200, 3.0, 0.02, 0.1), 0, 0.8);
    Osc motor, gear;
    Biquad lp;
    lp.Set_Lowpass(1400);
    Buffer whirr = Render(1.0, [&](double t) {
        // Over 0.6 s the hum rises from 90 to 160 Hz and the tooth rate from 25 to 60 per second.
        double rise = Clamp01(t / 0.6);
        double teeth_rate = 25 + 35 * rise;
        double hum = motor.Saw(90 + 70 * rise);
        // gear is used only as a clock: noise sounds during the first 8 percent of each turn, one
        // click per tooth.
        double tooth_phase = gear.phase;
        gear.Step(teeth_rate);
        double click = tooth_phase < 0.08 ? Noise(rng) : 0.0;
        return lp.Run(hum * 0.5 + click * 0.8) * Attack(t, 0.15);
    });
    // Faded before mixing, so that the fade does not touch the strike.
    Fade_Out(whirr, 0.35);
    Mix_In(b, whirr, 0.15, 0.7);
    return b;
}

Buffer Alien_Ring() {
    Osc carrier, mod, vib;
    Buffer b = Render(1.1, [&](double t) {
        double v = vib.Sine(6.5) * 8.0;
        double f = 880 * (1.0 - 0.06 * t) + v;
        // Frequency modulation: the depth falls from 4 towards 0.5, so the ring starts rich in
        // overtones and ends almost pure.
        double index = 0.5 + 3.5 * std::exp(-t / 0.25);
        double m = mod.Sine(f * 1.414) * index;
        // The modulator shifts the carrier's phase, which Osc::Sine has no argument for, so the
        // sine is written out and the carrier stepped by hand.
        double v_out = std::sin(2 * PI * carrier.phase + m);
        carrier.Step(f);
        return v_out * Decay(t, 0.35) * Attack(t, 0.004);
    });
    return b;
}

Buffer Whoosh_Complete() {
    Rng rng(109);
    Biquad bp;
    Buffer b = Render(0.75, [&](double t) {
        double x = t / 0.55;
        // The centre climbs from 300 Hz to 3000 Hz at x = 0.5, then falls to 810 Hz at x = 1.
        // Powers make the glide even to the ear.
        double f = x < 0.5 ? 300 * std::pow(10.0, x * 2.0) : 3000 * std::pow(0.27, (x - 0.5) * 2.0);
        bp.Set_Bandpass(f, 2.5);
        // A single arch that is closed from 0.55 s on; the remaining time belongs to the ping.
        double env = std::sin(PI * Clamp01(x)) * (t < 0.55 ? 1.0 : 0.0);
        return bp.Run(Noise(rng)) * env * 2.0;
    });
    Mix_In(b, Strike(2093, {{1.0, 1.0, 0.15}, {2.0, 0.2, 0.06}}, 0.4), 0.36, 0.25);
    return b;
}

// Two tones of a klaxon, each a whole number of periods, with short ramps: it loops seamlessly.
Buffer Pressure_Alarm() {
    Buffer b;
    // In 0.3 s these make 264 and 198 full cycles. A new pitch needs a whole number too, to keep
    // each tone's end in phase with its start.
    for (double f : {880.0, 660.0}) {
        Osc o;
        Buffer seg = Render(0.3, [&](double t) {
            // The smaller of a rise and a fall shapes both ends of the tone with one expression.
            double ramp = std::min(Attack(t, 0.006), Attack(0.3 - t, 0.006));
            return o.Soft_Square(f) * ramp;
        });
        b.insert(b.end(), seg.begin(), seg.end());
    }
    return b;
}

Buffer Storm_Beeps() {
    // The last beep ends at 0.35 s; the silence after it is the pause between groups when the
    // sound loops.
    Buffer b = Silence(1.0);
    for (double at : {0.0, 0.14, 0.28}) {
        Osc o;
        Buffer beep = Render(0.07, [&](double t) {
            return o.Soft_Square(2093, 5) * std::min(Attack(t, 0.004), Attack(0.07 - t, 0.004));
        });
        Mix_In(b, beep, at, 1.0);
    }
    b.resize(Samples(1.0));
    return b;
}

Buffer Fire_Bell() {
    Buffer b = Silence(1.7);
    // Strikes come 18 times a second and last 0.2 s, so several ring at once and merge into a
    // continuous bell.
    for (double at = 0.0; at < 1.5; at += 1.0 / 18.0)
        Mix_In(b, Strike(1200, {{1.0, 1.0, 0.09}, {2.21, 0.6, 0.05}, {3.42, 0.35, 0.03}}, 0.2), at, 0.6);
    b.resize(Samples(1.7));
    Fade_Out(b, 0.25);
    return b;
}

// Laser zaps at fixed moments; each dies away before the loop ends, so the loop joins in silence.
Buffer Alien_Guns() {
    Rng rng(113);
    Buffer b = Silence(1.2);
    double at = 0.0;
    // A zap starts before 1.05 s and lasts at most 0.12 s, so it is over by 1.17 s, inside the 1.2
    // s loop.
    while (at < 1.05) {
        double len = rng.Uniform(0.07, 0.12);
        double f0 = rng.Uniform(1800, 2800), f1 = rng.Uniform(250, 450);
        Osc o;
        Buffer zap = Render(len, [&](double t) {
            // Glides from f0 to f1 by equal ratios, reaching f1 at t = len.
            double f = f0 * std::pow(f1 / f0, t / len);
            // The linear term closes the zap during its last 10 ms, where the decay alone would
            // still leave it audible.
            double env = Attack(t, 0.002) * std::min(1.0, (len - t) / 0.01) * Decay(t, len * 0.6);
            return o.Soft_Square(f, 3) * env;
        });
        Mix_In(b, zap, at, rng.Uniform(0.6, 1.0));
        at += len + rng.Uniform(0.01, 0.12);
    }
    b.resize(Samples(1.2));
    return b;
}

Buffer Aliens_Approach() {
    Rng rng(114);
    Osc voice, vib, ring;
    Biquad bp;
    const double notes[] = {440, 660, 523, 784, 698};
    Buffer b = Render(2.4, [&](double t) {
        // Position in the note list, 0.45 s per note. At t = 1.0 it is 2.22, so the tone is moving
        // from 523 towards 784 Hz. From 1.8 s on it stays at 4, the last note.
        double pos = std::min(t / 0.45, 4.0);
        int i = static_cast<int>(pos);
        double frac = pos - i;
        double glide = Smoothstep(0.0, 0.35, frac);
        // The inner min keeps the index inside the array on the last note.
        double f = notes[i] + (notes[std::min(i + 1, 4)] - notes[i]) * glide;
        f *= 1.0 + 0.012 * vib.Sine(6.0);
        // The 37 Hz wobble varies the level between 0.4 and 1.0, which roughens the voice.
        double tone = voice.Sine(f) * (0.7 + 0.3 * ring.Sine(37));
        bp.Set_Bandpass(400 + 2000 * t / 2.4, 3.0);
        double air = bp.Run(Noise(rng)) * 0.6;
        return (tone + air) * Smoothstep(0.0, 1.6, t) * Attack(t, 0.05);
    });
    Fade_Out(b, 0.5);
    return b;
}

Buffer Alien_Signal() {
    Rng rng(115);
    Buffer b = Silence(1.5);
    const double scale[] = {587, 740, 831, 988, 1109, 1319};
    for (int i = 0; i < 10; ++i) {
        double f = scale[rng.Int(0, 5)];
        Osc o, r;
        Buffer blip = Render(0.06, [&](double t) {
            // Multiplying two sines gives their sum and difference: f = 1000 is heard as 1510 and
            // 490 Hz.
            return o.Sine(f) * r.Sine(f * 0.51) * std::min(Attack(t, 0.004), Attack(0.06 - t, 0.01));
        });
        Mix_In(b, blip, 0.07 * i, 1.0);
    }
    // A short echo gives it distance.
    std::size_t d = Samples(0.13);
    // Runs forward in place, so b[i - d] already holds its own echo. One blip therefore returns
    // every 0.13 s at 0.45, then about 0.20, then 0.09 of its level.
    for (std::size_t i = d; i < b.size(); ++i) b[i] += b[i - d] * 0.45;
    b.resize(Samples(1.5));
    Fade_Out(b, 0.3);
    return b;
}

Buffer Applause() {
    Rng rng(116);
    Buffer b = Silence(2.8);
    for (double t = 0.0; t < 2.6;) {
        // Claps per second: swells towards 43, then thins out. The added 3.0 keeps the divisor
        // below from reaching zero.
        double density = 40.0 * Smoothstep(0.0, 0.35, t) * (1.0 - Smoothstep(1.6, 2.6, t)) + 3.0;
        // Random gaps with an average of 1 / density, as for independent clappers. A draw of 0.5
        // at density 43 gives about 16 ms.
        t += -std::log(1.0 - rng.Uniform()) / density;
        Mix_In(b, Noise_Burst(rng, rng.Uniform(800, 2600), 1.4, rng.Uniform(0.006, 0.012), 0.05), t,
               rng.Uniform(0.4, 1.0));
    }
    Biquad lp;
    lp.Set_Lowpass(2500);
    // A quiet bed of low noise fills the gaps between single claps.
    Buffer bed = Render(2.8, [&](double t) {
        return lp.Run(Noise(rng)) * 0.15 * Smoothstep(0.0, 0.3, t) * (1.0 - Smoothstep(1.5, 2.7, t));
    });
    Mix_In(b, bed, 0, 1.0);
    // The last clap can start after 2.6 s and run past the end, so the length is cut back.
    b.resize(Samples(2.8));
    Fade_Out(b, 0.2);
    return b;
}

Buffer Computer_Chirps() {
    Rng rng(117);
    Buffer b = Silence(0.5);
    const double scale[] = {1047, 1175, 1319, 1568, 1760, 2093};
    Biquad lp;
    lp.Set_Lowpass(4000);
    for (int i = 0; i < 8; ++i) {
        double f = scale[rng.Int(0, 5)];
        Osc o;
        Buffer beep = Render(0.045, [&](double t) {
            return o.Soft_Square(f, 5) * std::min(Attack(t, 0.003), Attack(0.045 - t, 0.003));
        });
        Mix_In(b, beep, 0.055 * i, 1.0);
    }
    // One pass over the finished mix, so the filter also rounds off the edges of the beeps.
    for (double& v : b) v = lp.Run(v);
    Fade_Out(b, 0.01);
    return b;
}

Buffer City_Fanfare() {
    Buffer b = Silence(1.7);
    const double notes[] = {523.25, 659.25, 783.99, 1046.5};
    for (int i = 0; i < 4; ++i) {
        // The last note rings longer and, through its gain, louder than the three before it.
        double tau = i == 3 ? 0.5 : 0.3;
        Mix_In(b, Strike(notes[i], {{1.0, 1.0, tau}, {2.0, 0.3, tau * 0.5}, {3.0, 0.12, tau * 0.3}}, 1.2),
               0.12 * i, i == 3 ? 1.0 : 0.8);
    }
    // Enters together with the last note, an octave above the second one.
    Mix_In(b, Strike(1318.5, {{1.0, 1.0, 0.5}, {2.0, 0.2, 0.2}}, 1.2), 0.36, 0.35);
    b.resize(Samples(1.7));
    Fade_Out(b, 0.2);
    return b;
}

Buffer Menu_Click() {
    Rng rng(119);
    // The 0.5 ratio puts a weaker, longer partial at 900 Hz under the 1800 Hz tone and gives the
    // click some body.
    Buffer b = Strike(1800, {{1.0, 1.0, 0.012}, {0.5, 0.6, 0.018}}, 0.07, 0.0005);
    Mix_In(b, Noise_Burst(rng, 3500, 1.5, 0.0015, 0.01), 0, 0.8);
    Fade_Out(b, 0.01);
    return b;
}

Buffer Hover_Tick() {
    Rng rng(120);
    // The tone decays within 5 ms, so the attack is shorter than Strike's default of 1.5 ms, which
    // would swallow much of it.
    Buffer b = Strike(3200, {{1.0, 1.0, 0.005}}, 0.035, 0.0004);
    Mix_In(b, Noise_Burst(rng, 5000, 2.0, 0.001, 0.006), 0, 0.3);
    Fade_Out(b, 0.008);
    return b;
}

// Brown noise through a low-pass filter with a slow swell and the odd crack of rock; the ends are
// cross-faded so that it loops seamlessly.
Buffer Quake_Rumble() {
    Rng rng(121);
    Biquad lp, lp2, crack_bp;
    lp.Set_Lowpass(110, 0.8);
    lp2.Set_Lowpass(160, 0.7);
    crack_bp.Set_Bandpass(320, 2.0);
    Fractal_Noise swell(122, 3, 3, 0.5);
    double brown = 0.0;
    // Seamless needs 2.5 + 0.5 s; the extra 0.1 s keeps clear of its length check.
    const double total = 3.1;
    Buffer b = Render(total, [&](double t) {
        // A running sum of noise favours low frequencies; the factor 0.995 makes it leak, so it
        // cannot drift away.
        brown = brown * 0.995 + Noise(rng) * 0.1;
        double low = lp2.Run(lp.Run(brown));
        double mod = 0.7 + 0.3 * swell.At(t / total, 0.37);
        // A rare single spike that sets crack_bp ringing near 320 Hz. The filter runs on the zeros
        // too, or the ringing would stop at once.
        double crack = rng.Uniform() < 0.0004 ? Noise(rng) * 30.0 : 0.0;
        return low * 6.0 * mod + crack_bp.Run(crack) * 0.08;
    });
    return Seamless(b, 2.5, 0.5);
}

Buffer Error_Buzz() {
    Buffer b = Silence(0.36);
    Biquad lp;
    lp.Set_Lowpass(2200);
    for (double at : {0.0, 0.17}) {
        Osc a, c;
        Buffer buzz = Render(0.13, [&](double t) {
            // 140 and 147 Hz beat against each other seven times a second, which makes the buzz
            // harsh.
            return (a.Soft_Square(140, 15) + c.Soft_Square(147, 15)) * 0.5 *
                   std::min(Attack(t, 0.005), Attack(0.13 - t, 0.01));
        });
        Mix_In(b, buzz, at, 1.0);
    }
    for (double& v : b) v = lp.Run(v);
    Fade_Out(b, 0.02);
    return b;
}

Buffer Doom_Chord() {
    Rng rng(123);
    Osc v1, v2, v3, boom;
    Biquad lp, rumble_lp;
    rumble_lp.Set_Lowpass(120);
    Buffer b = Render(3.0, [&](double t) {
        // The chord sinks to 0.75 of its pitch, so its lowest voice goes from 110 to 82.5 Hz.
        double slide = std::pow(0.75, Smoothstep(0.2, 2.6, t));
        lp.Set_Lowpass(2400 * std::exp(-t / 1.2) + 200, 1.2);
        // The small factors 1.003 and 0.997 detune the voices, so that they drift against each
        // other instead of standing still.
        double chord = v1.Saw(110 * slide) + v2.Saw(130.81 * slide * 1.003) + v3.Saw(164.81 * slide * 0.997);
        double body = lp.Run(chord * 0.5);
        // The drum-like hit falls quickly from 100 to 50 Hz.
        double hit = boom.Sine(50 * (1 + std::exp(-t / 0.08))) * Decay(t, 0.6) * 1.2;
        double rumble = rumble_lp.Run(Noise(rng)) * 2.0 * Decay(t, 1.5);
        return (body + hit + rumble) * Attack(t, 0.01);
    });
    Fade_Out(b, 0.8);
    return b;
}

Buffer Quake_Siren() {
    Rng rng(124);
    Osc o;
    Biquad lp, rumble_lp;
    lp.Set_Lowpass(1800);
    rumble_lp.Set_Lowpass(90);
    Buffer b = Render(2.3, [&](double t) {
        double cycle = std::fmod(t, 1.0);
        // Rises from 300 to 600 Hz and returns within each second, so the pitch does not jump
        // where cycle wraps to 0.
        double f = 300 + 300 * std::sin(PI * cycle);
        double tone = lp.Run(o.Soft_Square(f, 5));
        double rumble = rumble_lp.Run(Noise(rng)) * 6.0 * Smoothstep(0.0, 2.0, t);
        return (tone * 0.8 + rumble) * Attack(t, 0.02);
    });
    Fade_Out(b, 0.3);
    return b;
}

Buffer Steam_Critical() {
    Rng rng(125);
    Osc o;
    Biquad lp, hiss;
    lp.Set_Lowpass(2500);
    hiss.Set_Highpass(3000);
    Buffer b = Render(1.25, [&](double t) {
        double seg = std::fmod(t, 0.32);
        // Each 0.32 s sweep falls from 1200 to 500 Hz, passing about 775 Hz halfway.
        double f = 1200 * std::pow(500.0 / 1200.0, seg / 0.32);
        // Three sweeps fill 0.96 s. The envelope is closed at each restart, which hides the jump
        // back to 1200 Hz; after the third only steam is left.
        double env = t < 0.96 ? std::min(Attack(seg, 0.005), Attack(0.32 - seg, 0.01)) : 0.0;
        double tone = lp.Run(o.Soft_Square(f, 7)) * env;
        double sputter = 0.5 + 0.5 * std::sin(2 * PI * 9 * t);
        double steam = hiss.Run(Noise(rng)) * 0.5 * sputter * Smoothstep(0.0, 0.2, t);
        return tone + steam;
    });
    Fade_Out(b, 0.25);
    return b;
}

Buffer Steam_Restored() {
    Rng rng(126);
    Biquad hiss;
    hiss.Set_Highpass(2000);
    Buffer b =
        Render(1.2, [&](double t) { return hiss.Run(Noise(rng)) * 0.6 * Decay(t, 0.25) * Attack(t, 0.01); });
    Mix_In(b, Strike(659.25, {{1.0, 1.0, 0.3}, {2.0, 0.25, 0.12}}, 0.8), 0.15, 0.8);
    // The second tone is a fifth above the first and ends at 1.15 s, inside the 1.2 s buffer.
    Mix_In(b, Strike(987.77, {{1.0, 1.0, 0.4}, {2.0, 0.25, 0.15}}, 0.8), 0.35, 0.8);
    b.resize(Samples(1.2));
    Fade_Out(b, 0.15);
    return b;
}

// Ends in silence: the storm's looping beeps follow it directly.
Buffer Storm_Damage() {
    Rng rng(127);
    Biquad crackle_bp, thunder_lp;
    crackle_bp.Set_Bandpass(3000, 1.2);
    thunder_lp.Set_Lowpass(150);
    double brown = 0.0;
    Buffer b = Render(1.2, [&](double t) {
        double crack = Noise(rng) * Decay(t, 0.03) * 1.2;
        // The chance of a spike fades along with the crack, so the crackle thins out.
        double spikes = rng.Uniform() < 0.06 * Decay(t, 0.3) ? Noise(rng) * 4.0 : 0.0;
        brown = brown * 0.99 + Noise(rng) * 0.1;
        // Decay returns 0 for negative times, which holds the thunder back until 0.05 s.
        double thunder = thunder_lp.Run(brown) * 5.0 * Decay(t - 0.05, 0.4) * Smoothstep(0.0, 0.08, t);
        return crack + crackle_bp.Run(spikes) + thunder;
    });
    Fade_Out(b, 0.3);
    return b;
}

Buffer Storm_Wind() {
    Rng rng(128);
    Biquad bp, bp2, thunder_lp;
    Osc lfo;
    thunder_lp.Set_Lowpass(140);
    double brown = 0.0;
    Buffer b = Render(2.5, [&](double t) {
        // The wind's pitch climbs from 300 to 900 Hz and then settles at 650 Hz.
        double sweep = 300 + 600 * Smoothstep(0.0, 1.2, t) - 250 * Smoothstep(1.2, 2.4, t);
        double wobble = lfo.Sine(0.9) * 80;
        bp.Set_Bandpass(sweep + wobble, 7.0);
        bp2.Set_Bandpass((sweep + wobble) * 1.5, 9.0);
        // Both filters get the same noise, so the second band, tuned 1.5 times higher, moves as an
        // overtone of the first.
        double n = Noise(rng);
        double wind = (bp.Run(n) + bp2.Run(n) * 0.6) * 2.5 * Smoothstep(0.0, 1.0, t);
        // Advanced from the start although thunder is heard only after 1.3 s, so the noise is
        // already in motion by then.
        brown = brown * 0.99 + Noise(rng) * 0.1;
        double thunder =
            t > 1.3 ? thunder_lp.Run(brown) * 5.0 * Decay(t - 1.3, 0.45) * Smoothstep(1.3, 1.4, t) : 0.0;
        return wind + thunder;
    });
    Fade_Out(b, 0.5);
    return b;
}

// There is no default case, so a compiler can warn when a new sound lacks a recipe. A value
// outside the list reaches the throw.
Buffer Recipe(Sounds sound) {
    switch (sound) {
        case Sounds::bamboo:
            return Knock_Node();
        case Sounds::bamboo1:
            return Clonk_Maker();
        case Sounds::bamboo2:
            return Bonk_Pipe();
        case Sounds::crisp:
            return Ratchet_Upgrade();
        case Sounds::destroy:
            return Crunch_Destroy();
        case Sounds::double_:
            return Double_Ping();
        case Sounds::mechanical_1:
            return Clank_Whirr();
        case Sounds::ring:
            return Alien_Ring();
        case Sounds::whoosh1:
            return Whoosh_Complete();
        case Sounds::emergency:
            return Pressure_Alarm();
        case Sounds::stormbeeps:
            return Storm_Beeps();
        case Sounds::firealrm:
            return Fire_Bell();
        case Sounds::clicker:
            return Alien_Guns();
        case Sounds::aliensappr:
            return Aliens_Approach();
        case Sounds::alient2:
            return Alien_Signal();
        case Sounds::applause:
            return Applause();
        case Sounds::computer:
            return Computer_Chirps();
        case Sounds::cityups:
            return City_Fanfare();
        case Sounds::click:
            return Menu_Click();
        case Sounds::click_s:
            return Hover_Tick();
        case Sounds::earthquake:
            return Quake_Rumble();
        case Sounds::error:
            return Error_Buzz();
        case Sounds::krankor:
            return Doom_Chord();
        case Sounds::quakewarn:
            return Quake_Siren();
        case Sounds::steamcrit:
            return Steam_Critical();
        case Sounds::steamres:
            return Steam_Restored();
        case Sounds::stormdmg:
            return Storm_Damage();
        case Sounds::stormwarn:
            return Storm_Wind();
    }
    throw std::invalid_argument("unknown sound");
}

}  // namespace

// Make_Sound leaves the ends of these alone, since a fade would be heard as a dip at each repeat.
// A recipe listed here must join its own end to its start.
bool Is_Loop(Sounds sound) {
    return sound == Sounds::emergency || sound == Sounds::clicker || sound == Sounds::earthquake ||
           sound == Sounds::stormbeeps;
}

// Level subtracts this from the target, so a positive number makes a sound quieter: 9 dB scales
// the amplitude by about 0.35.
double Loudness_Offset_Db(Sounds sound) {
    switch (sound) {
        case Sounds::click_s:
            return 9.0;
        case Sounds::click:
            return 3.0;
        case Sounds::emergency:
            return 3.0;
        default:
            return 0.0;
    }
}

// The largest absolute value, or 0 for an empty buffer.
double Peak(const std::vector<float>& samples) {
    double p = 0.0;
    for (float v : samples) p = std::max(p, static_cast<double>(std::fabs(v)));
    return p;
}

// Finds the loudest 0.1 s, moving in steps of 10 ms, and returns its mean square in decibels. A
// constant 1.0 gives 0 dB and a constant 0.5 about -6. Silence and empty input give -200 instead
// of the logarithm of zero.
double Loudness_Db(const std::vector<float>& samples) {
    const std::size_t window = Samples(0.1), hop = Samples(0.01);
    double best = 0.0;
    // The start == 0 test lets a sound shorter than the window be measured once.
    for (std::size_t start = 0; start == 0 || start + window <= samples.size(); start += hop) {
        std::size_t end = std::min(samples.size(), start + window);
        double sum = 0.0;
        for (std::size_t i = start; i < end; ++i) sum += static_cast<double>(samples[i]) * samples[i];
        // Short sounds are measured over a full window, so a click counts as brief.
        best = std::max(best, sum / static_cast<double>(window));
        if (end == samples.size()) break;
    }
    return best > 0.0 ? 10.0 * std::log10(best) : -200.0;
}

void Level(std::vector<float>& samples, double offset_db) {
    double now = Loudness_Db(samples);
    // Silence is left alone; the -200 marker would otherwise produce an enormous gain.
    if (now <= -199.0) return;
    // Divides by 20 because the gain applies to amplitude: a sound 6 dB too quiet is scaled by
    // about 2.
    double gain = std::pow(10.0, (TARGET_LOUDNESS_DB - offset_db - now) / 20.0);
    double peak = Peak(samples);
    // The peak limit wins over loudness, so a sound with sharp spikes can end up below the target.
    if (peak * gain > PEAK_LIMIT) gain = PEAK_LIMIT / peak;
    for (float& v : samples) v = static_cast<float>(v * gain);
}

// Levelling comes last, so it measures the sound with its fades applied.
std::vector<float> Make_Sound(Sounds sound) {
    Buffer b = Recipe(sound);
    if (!Is_Loop(sound)) {
        // Whatever a recipe leaves ringing at its end dies away instead of stopping with a click,
        // and nothing starts with a jump.
        Fade_Out(b, 0.06);
        // Lifts the first millisecond from zero; the min covers shorter buffers.
        for (std::size_t i = 0; i < std::min(b.size(), Samples(0.001)); ++i) b[i] *= Attack(i / SR, 0.001);
    }
    std::vector<float> out(b.begin(), b.end());
    Level(out, Loudness_Offset_Db(sound));
    return out;
}

}  // namespace tolvane::assets
