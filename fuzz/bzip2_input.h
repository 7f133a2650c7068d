// Fuzz inputs given as a decompressed packet stream are compressed first, so that mutations
// reach the packet readers instead of stopping at the bzip2 checksums.
#pragma once

#include <bzlib.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tolvane::fuzzing {

// `data` compressed as a recording file stores it (empty if bzip2 refuses).
inline std::vector<std::uint8_t> Compress(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> out(size + size / 100 + 600);
    auto out_size = static_cast<unsigned>(out.size());
    if (BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out.data()), &out_size,
                                 const_cast<char*>(reinterpret_cast<const char*>(data)),
                                 static_cast<unsigned>(size), 1, 0, 0) != BZ_OK) {
        return {};
    }
    out.resize(out_size);
    return out;
}

}  // namespace tolvane::fuzzing
