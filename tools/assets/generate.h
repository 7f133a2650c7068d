// Writes the whole data directory: every picture, every sound effect and the font.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tolvane::assets {

struct Generated_File {
    std::string name;
    std::uintmax_t bytes;
};

// Makes every data file in dir (created if missing), each written whole under a temporary name
// and then renamed, so an interrupted run never leaves a half-written file behind. The font is
// copied from font. Returns the files written, in the order the game loads them.
std::vector<Generated_File> Generate_Data(const std::filesystem::path& dir,
                                          const std::filesystem::path& font);

// The encoded effect, checked by decoding it again: a peak that the codec pushed near full scale
// is brought down and the effect encoded anew.
std::vector<unsigned char> Encoded_Sound(int index);

}  // namespace tolvane::assets
