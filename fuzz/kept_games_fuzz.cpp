// Feeds arbitrary bytes to what the list of kept games reads from its folder: a kept
// recording's header (KEPT, ORIGIN, STATE and the state's snapshot), its end found in the
// file's last bzip2 stream or by reading it through, and the folder's index. Nothing may come
// out but a listed game (damaged or not): no crash, no exception, no hang.
//
// The first byte chooses the form of the rest. Bits 0-1: 0 and 1, the rest is the packet
// stream, compressed here as one bzip2 stream (0) or cut into two streams at a packet
// boundary chosen by the second byte, as a kept recording is written (1); 2, the rest is the
// file as stored; 3, the rest is the folder's index, listed beside a small kept recording.
#include <bzlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bzip2_input.h"
#include "game/kept_games.h"
#include "random/game_random.h"

namespace {

namespace fs = std::filesystem;
using namespace tolvane;

using fuzzing::Compress;

// The offset of the packet boundary nearest after `wanted` in a packet stream (its end when
// none follows).
std::size_t Packet_Boundary(const std::uint8_t* data, std::size_t size, std::size_t wanted) {
    std::size_t at = 0;
    while (at < wanted && at + 2 <= size) at += 2 + data[at] + data[at + 1];
    return std::min(at, size);
}

void Write_File(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (!out) __builtin_trap();
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) __builtin_trap();
    std::fclose(out);
}

const fs::path& Folder() {
    static const fs::path folder = [] {
        const fs::path made = fs::temp_directory_path() / ("tolvane-kept-fuzz-" + std::to_string(::getpid()));
        fs::create_directories(made);
        return made;
    }();
    return folder;
}

// A small kept recording as written, for the index's inputs to lie beside.
const std::vector<std::uint8_t>& Small_Kept_Recording() {
    static const std::vector<std::uint8_t> bytes = [] {
        const fs::path made = Folder() / "small.bin";
        {
            Play_and_Record demo(1);
            Recording_Header header;
            header.challenge = MenuCommand::BEGINNER;
            header.seed = 7;
            header.started = 1700000000;
            header.map_seed = 7;
            header.origin = "Restored game";
            demo.begin_write_kept(made.string(), header);
            demo.Close_Streams();
        }
        std::FILE* in = std::fopen(made.c_str(), "rb");
        if (!in) __builtin_trap();
        std::vector<std::uint8_t> read(1 << 16);
        read.resize(std::fread(read.data(), 1, read.size(), in));
        std::fclose(in);
        return read;
    }();
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t mode = data[0] & 3;
    const std::uint8_t* rest = data + 1;
    const std::size_t rest_size = size - 1;
    const fs::path folder = Folder();
    const fs::path file = folder / "game.rec";
    std::error_code ec;
    fs::remove(folder / std::string(KEPT_INDEX_NAME), ec);

    std::vector<std::uint8_t> stored;
    if (mode == 0) {
        stored = Compress(rest, rest_size);
    } else if (mode == 1) {
        const std::size_t cut = rest_size > 0 ? Packet_Boundary(rest + 1, rest_size - 1, rest[0] * 4u) : 0;
        const std::size_t body = rest_size > 0 ? rest_size - 1 : 0;
        stored = Compress(rest + 1, cut);
        const std::vector<std::uint8_t> second = Compress(rest + 1 + cut, body - cut);
        stored.insert(stored.end(), second.begin(), second.end());
    } else if (mode == 2) {
        stored.assign(rest, rest + rest_size);
    } else {
        stored = Small_Kept_Recording();
        Write_File(folder / std::string(KEPT_INDEX_NAME), std::vector<std::uint8_t>(rest, rest + rest_size));
    }
    Write_File(file, stored);

    if (mode == 3) {
        // The index names the file, or anything: the list is what the folder holds.
        const std::vector<Kept_Game> games = List_Kept_Games(folder.string());
        if (games.size() != 1 || games[0].file != file.string()) __builtin_trap();
    } else {
        const Kept_Game game = Read_Kept_Game(file.string());
        // A damaged game says what is wrong; any listed game names its file.
        if (game.outcome == Kept_Outcome::DAMAGED && game.error.empty()) __builtin_trap();
        if (game.file != file.string() || game.bytes != stored.size()) __builtin_trap();
    }
    return 0;
}
