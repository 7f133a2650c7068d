// Reading and creating the player's own files so that nothing in their place can hang or
// flood the program: only regular files are read, never more than a stated size, and new
// files take the mode the user's umask allows.
#pragma once

#include <cstddef>
#include <optional>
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

// Creates a new file for writing beside `path`, named "." + its name + a unique suffix, with
// mode 0666 less the umask, as every program creates files. Returns the descriptor and sets
// `temp` to its name; -1 with errno set on failure.
int Create_Beside(const std::string& path, std::string& temp);

}  // namespace tolvane
