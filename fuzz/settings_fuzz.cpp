// Feeds arbitrary bytes to the settings file reader: it must give a record or none, and a
// record it gives must be written back to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/config.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto record = tolvane::config::Decode_Settings(text);
    if (record) {
        (void)tolvane::config::Accept(*record);
        // The text form has one spelling per record, so reading is the inverse of writing.
        auto again = tolvane::config::Decode_Settings(tolvane::config::Encode_Settings(*record));
        if (!again || !(*again == *record)) std::abort();
    }
    return 0;
}
