// The saved game's snapshot: a versioned binary encoding of a whole Game_Data, its shared
// items and alien destinations written once each and referred to by their index.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <vector>

#include "base/game_types.h"
#include "game/game_data.h"

namespace tolvane {

// The first bytes of every snapshot; a change of layout changes the program version too.
inline constexpr std::uint8_t SNAPSHOT_MAGIC[4] = {'T', 'V', 'S', 'G'};

// The bytes are not a snapshot, are cut short, or hold a count, reference or value that
// does not fit the data; the text says what and where.
class Snapshot_Error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The whole game as it stands: the clock, every field, the network with its items, indexes
// and the kind of its random source (never its generator or streams, nor the pipes' dot
// positions, which Pre_Save drops anyway), the season object and the history.
std::vector<std::uint8_t> Encode_Snapshot(const Game_Data& g);

// The version stored at the start of a snapshot, read without decoding the rest.
VersionType Snapshot_Version(std::span<const std::uint8_t> bytes);

// A new Game_Data from a snapshot, with a random source of the saved kind that has no
// generator yet (Post_Load gives it one). Throws Snapshot_Error for damaged bytes; every
// count is checked against the bytes left, so nothing is allocated beyond their size.
std::unique_ptr<Game_Data> Decode_Snapshot(std::span<const std::uint8_t> bytes);

}  // namespace tolvane
