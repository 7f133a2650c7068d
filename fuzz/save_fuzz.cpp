// Fuzzes the restore of a slot file: any bytes give a game or the restore error, never a
// crash, a hang or an allocation beyond the input's size.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

#include "base/primitives.h"
#include "game/save_game.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The restore error is printed; keep the fuzzer's output readable.
    static const bool quiet = std::freopen("/dev/null", "w", stdout) != nullptr;
    (void)quiet;
    tolvane::Load_Result r = tolvane::Load_Bytes(tolvane::VERSION, std::span<const std::uint8_t>(data, size));
    if ((r.data == nullptr) != r.error.has_value()) __builtin_trap();
    if (r.data) {
        // A restored game must take a few frames' worth of steps without harm.
        r.data->net->Steam_Think();
        r.data->net->Work_Pulse(r.data->net->hub->Get_Avail_Work_Units());
    }
    return 0;
}
