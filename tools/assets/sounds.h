// Tolvane's sound effects: synthesised from fixed seeds, levelled, and encoded as Ogg Vorbis.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/primitives.h"

namespace tolvane::assets {

inline constexpr int SAMPLE_RATE = 44100;
// Every effect is levelled so that its loudest 100 ms reach this RMS level, less its own offset...
inline constexpr double TARGET_LOUDNESS_DB = -16.0;
// ...unless that would take a peak above this level; then the peak decides.
inline constexpr double PEAK_LIMIT = 0.89;

// The levelled mono samples (-1..1) of an effect.
std::vector<float> Make_Sound(Sounds sound);
// True for the effects that the game repeats back to back; they join without a click.
bool Is_Loop(Sounds sound);
// How much quieter than the others an effect is meant to be, in dB (the hover tick, for one).
double Loudness_Offset_Db(Sounds sound);

double Peak(const std::vector<float>& samples);
// The RMS level of the loudest 100 ms window, in dBFS.
double Loudness_Db(const std::vector<float>& samples);
// Scales the samples to the target loudness less offset_db, within PEAK_LIMIT.
void Level(std::vector<float>& samples, double offset_db);

// Ogg Vorbis, mono at SAMPLE_RATE; the stream serial number keeps the bytes reproducible.
std::vector<unsigned char> Encode_Ogg(const std::vector<float>& samples, int serial);
// Decodes an Ogg Vorbis stream to mono samples (the first channel); throws on bad data.
std::vector<float> Decode_Ogg(const std::vector<unsigned char>& bytes);

}  // namespace tolvane::assets
