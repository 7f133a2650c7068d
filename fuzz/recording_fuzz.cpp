// Feeds arbitrary bytes to the recording reader; only a playback error or a clean end may come out.
//
// The first byte chooses the form of the rest: odd, the rest is a recording file as stored
// (bzip2); even, the rest is the decompressed packet stream, compressed here first, so that
// mutations reach the packet reader instead of stopping at the bzip2 checksums. An input
// whose second bit is set is also played through into a new recording (written to /dev/null).
#include <bzlib.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bzip2_input.h"
#include "random/game_random.h"

namespace {

using namespace tolvane;

constexpr std::array<Field, 3> RANDINT{INT32_FIELD, INT32_FIELD, INT32_FIELD};
constexpr std::array<Field, 3> HYP{DOUBLE_FIELD, DOUBLE_FIELD, DOUBLE_FIELD};
constexpr std::array<Field, 1> LENGTH{UINT32_FIELD};
constexpr std::array<Field, 6> TS{DOUBLE_FIELD, DOUBLE_FIELD, DOUBLE_FIELD,
                                  UINT32_FIELD, UINT32_FIELD, UINT32_FIELD};
constexpr std::array<Field, 4> ST{UINT32_FIELD, DOUBLE_FIELD, DOUBLE_FIELD, DOUBLE_FIELD};

// Bounds the work per input: a small bzip2 input can expand to a great many packets.
constexpr int MAX_PACKETS = 20000;

struct Null_Game : Action_Player, Special_Action_Target {
    void Playback_Action(std::string_view, const std::vector<std::uint8_t>&) override {}
    void Special_Action(std::string_view) override {}
};

// A game state that echoes a recorded time stamp back, so the following "W", "N" and "P"
// packets are read and compared too.
struct Echo_State : Timestamp_Source {
    Packet_Values ts;
    double Game_Time() const override { return std::get<double>(ts[0]); }
    double City_Supply() const override { return std::get<double>(ts[1]); }
    double City_Demand() const override { return std::get<double>(ts[2]); }
    std::vector<GridPosition> Well_Positions() const override { return std::vector<GridPosition>(Count(3)); }
    std::vector<Recorded_Node> Node_States() const override { return std::vector<Recorded_Node>(Count(4)); }
    std::vector<Recorded_Pipe> Pipe_States() const override { return std::vector<Recorded_Pipe>(Count(5)); }
    std::size_t Count(std::size_t i) const {
        return static_cast<std::size_t>(std::min<std::int64_t>(std::get<std::int64_t>(ts[i]), 64));
    }
};

using fuzzing::Compress;

// Reads the next packet through the operation that would meet it in a game, with arguments
// taken from the packet itself so that the checks past the name are reached.
void Step(Play_and_Record& source, Null_Game& game) {
    const Packet next = source.peek_any();
    const std::string& name = next.name;
    if (name == "RANDOM") {
        source.random();
    } else if (name == "RANDINT") {
        const auto v = Decode_Payload(RANDINT, next.payload);
        const std::int64_t a = v ? std::get<std::int64_t>((*v)[0]) : 0;
        const std::int64_t b = v ? std::get<std::int64_t>((*v)[1]) : 1;
        if (a <= b) {
            source.randint(static_cast<int>(a), static_cast<int>(b));
        } else {
            source.randint(static_cast<int>(b), static_cast<int>(a));
        }
    } else if (name == "HYP") {
        const auto v = Decode_Payload(HYP, next.payload);
        source.hypot(v ? std::get<double>((*v)[0]) : 3.0, v ? std::get<double>((*v)[1]) : 4.0);
    } else if (name == "SHUFFLE") {
        const auto v = Decode_Payload(LENGTH, next.payload);
        std::vector<int> list(
            v ? static_cast<std::size_t>(std::min<std::int64_t>(std::get<std::int64_t>((*v)[0]), 64)) : 3);
        source.shuffle(list);
    } else if (name == "TS") {
        Echo_State state;
        if (const auto v = Decode_Payload(TS, next.payload)) {
            state.ts = *v;
            source.timestamp(state);
        } else {
            source.read_specific("TS", TS);
        }
    } else if (name == "ST") {
        source.read_specific("ST", ST);
    } else if (name.starts_with("ACTION_")) {
        source.do_user_actions(game, game);
    } else {
        source.read_any();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t mode = data[0];
    std::vector<std::uint8_t> file =
        (mode & 1) ? std::vector<std::uint8_t>(data + 1, data + size) : Compress(data + 1, size - 1);
    Play_and_Record source(1);
    Null_Game game;
    try {
        const MenuCommand challenge = source.begin_read_bytes(std::move(file));
        if (mode & 2) source.begin_write("/dev/null", challenge);
        for (int i = 0; i < MAX_PACKETS; ++i) Step(source, game);
    } catch (const PlaybackError&) {
    } catch (const PlaybackEOF&) {
    }
    return 0;
}
