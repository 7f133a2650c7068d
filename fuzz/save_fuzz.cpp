// Fuzzes the restore of a slot file: any bytes give a game or the restore error, never a
// crash, a hang or an allocation beyond the input's size. A game that loads is played on
// through every kind of season, so that a value that would only fail later in play is found.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>

#include "base/difficulty.h"
#include "base/primitives.h"
#include "game/save_game.h"
#include "game/unattended.h"
#include "random/game_random.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The restore error is printed; keep the fuzzer's output readable.
    static const bool quiet = std::freopen("/dev/null", "w", stdout) != nullptr;
    (void)quiet;
    tolvane::Load_Result r = tolvane::Load_Bytes(tolvane::VERSION, std::span<const std::uint8_t>(data, size));
    if ((r.data == nullptr) != r.error.has_value()) __builtin_trap();
    if (!r.data) return 0;
    tolvane::Game_Data& g = *r.data;
    // As a restore does; a fixed seed so that a failure found can be played again.
    tolvane::DIFFICULTY.Set(g.challenge);
    g.net->demo = std::make_shared<tolvane::Game_Random>(1);
    tolvane::Frame_State frame;
    frame.cur_time = g.game_time.time();
    // Two days as saved, then each season in turn for five days (long enough for aliens to
    // reach their targets), its periodic action brought forward so that it acts within them
    // (aliens otherwise wait 8 days).
    tolvane::Play_Unattended(g, frame, 2.0);
    for (int i = 0; i < 4 && g.game_running; ++i) {
        g.Advance_Season_Cheat();
        tolvane::Unattended_Frame(g, frame);
        g.season_effect = g.game_time.time();
        tolvane::Play_Unattended(g, frame, 5.0);
    }
    return 0;
}
