// The saved game's snapshot: a versioned binary encoding of a whole Game_Data, its shared
// items and alien destinations written once each and referred to by their index.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <vector>

#include "base/game_types.h"
#include "base/primitives.h"
#include "game/game_data.h"
#include "seasons/quiet_season.h"

namespace tolvane {

// The first bytes of every snapshot; a change of layout changes the program version too.
inline constexpr std::uint8_t SNAPSHOT_MAGIC[4] = {'T', 'V', 'S', 'G'};

// What a game can reach, with generous room; a snapshot beyond it is damaged or made by
// hand and is refused whole, since loading it would only fail later, in play.
// Counters and amounts that the game keeps far below the int range.
inline constexpr int SAVED_MAX_AMOUNT = 1 << 26;
// The clock never passes the last day the history can count.
inline constexpr double SAVED_MAX_DAY = SAVED_MAX_AMOUNT;
// Timers are set at most one season ahead of the clock.
inline constexpr double SAVED_MAX_TIMER = SAVED_MAX_DAY + LENGTH_OF_SEASON;
// Seasons start at strength 1 and only ever grow; the top is MAX_SEASON_STRENGTH.
inline constexpr double SAVED_MIN_STRENGTH = 1.0;
// A store holds at most 50 + 15 per upgrade (275 for an Expert City at its last level),
// and one step moves less than that between stores: a thousandfold room.
inline constexpr double SAVED_MAX_STEAM = 1e6;
// A pipe's resistance is (length + 2) x 0.55, times 0.8 per upgrade: 0.7 to 56 on the map.
inline constexpr double SAVED_MIN_RESISTANCE = 0.1;
inline constexpr double SAVED_MAX_RESISTANCE = 1e3;
// Every store's capacitance is 1.
inline constexpr double SAVED_MIN_CAPACITANCE = 1e-3;
inline constexpr double SAVED_MAX_CAPACITANCE = 1e3;
// The highest City tech level of any level of play (Expert's winning level); the City of a
// save is also held to its own level's.
inline constexpr int SAVED_MAX_CITY_TECH_LEVEL = 15;

// The bytes are not a snapshot, are cut short, or hold a count, reference or value that
// does not fit the data; the text says what and where.
class Snapshot_Error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The whole game as it stands: the clock, every field, the network with its items, indexes
// and the kind of its random source (never its generator or streams, nor the pipes' dot
// positions, which Pre_Save drops anyway), the season object and the history, and last the
// map's seed when known (a snapshot without it still loads, with the seed unknown).
std::vector<std::uint8_t> Encode_Snapshot(const Game_Data& g);

// The version stored at the start of a snapshot, read without decoding the rest.
VersionType Snapshot_Version(std::span<const std::uint8_t> bytes);

// A new Game_Data from a snapshot, with a random source of the saved kind that has no
// generator yet (Post_Load gives it one). Throws Snapshot_Error for damaged bytes; every
// count is checked against the bytes left, so nothing is allocated beyond their size.
std::unique_ptr<Game_Data> Decode_Snapshot(std::span<const std::uint8_t> bytes);

}  // namespace tolvane
