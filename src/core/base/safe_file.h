// Reading and replacing the player's own files so that nothing in their place can hang or
// flood the program and no write can lose them: only regular files are read, never more than
// a stated size; a file is replaced whole or not at all, through any symbolic link to it,
// keeping its permissions; and what an interrupted write left is cleared away later.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tolvane {

struct File_Read {
    // Exactly one of the two is present.
    std::optional<std::vector<unsigned char>> bytes;
    std::optional<std::string> error;
    // Whether the error is only that no file is there.
    bool missing = false;
};

// At most `max_bytes` of the file at `path` (a symbolic link is followed). A file that is not
// a regular file (a FIFO, directory or device) is refused without waiting on it, and so is one
// larger than `max_bytes` when `whole`; otherwise only its first `max_bytes` are read.
File_Read Read_Regular_File(const std::string& path, std::size_t max_bytes, bool whole);

// Faults a test can make a write meet: the disk fills once `write_limit` bytes are written,
// and syncing fails with the error number `sync_failure`.
struct Write_Faults {
    std::optional<std::size_t> write_limit;
    std::optional<int> sync_failure;
};

// Replaces the file at `path` with `bytes`, crash-safe: the new file is written beside the one
// it replaces, synced, and renamed over it, so the old file stays whole until the new one is.
// A symbolic link at `path` (or a chain of them) is written through: the file it leads to is
// replaced, in that file's directory, and the link stays. The new file keeps the permission
// bits of the file it replaces; a file that was not there gets 0666 less the umask. Stale
// temporary files of earlier interrupted writes of the same file are removed first. Returns
// none, or what failed (nothing is left behind then).
std::optional<std::string> Replace_File(const std::string& path, std::span<const std::uint8_t> bytes,
                                        const Write_Faults& faults = {});

// Removes what interrupted writes of `path` (of the file its links lead to) left beside it:
// files of the temporary naming Replace_File uses for it, owned by this user, that no running
// write holds (each holds a lock on its file until it ends) and that have not changed for a
// minute. Anything else is left alone. Failures are silent.
void Remove_Stale_Temporaries(const std::string& path);

// How long a temporary file must have stood unchanged before it counts as stale: it covers
// the moment between a write creating its file and locking it.
inline constexpr int STALE_TEMPORARY_SECONDS = 60;

}  // namespace tolvane
