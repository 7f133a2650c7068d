// Regular files only, bounded reads, and new files that honour the umask.
#include "base/safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>

namespace tolvane {

namespace {

std::string System_Message(const std::string& what, int error) { return what + ": " + std::strerror(error); }

File_Read Failure(std::string text) { return {std::nullopt, std::move(text)}; }

}  // namespace

File_Read Read_Regular_File(const std::string& path, std::size_t max_bytes, bool whole) {
    // Non-blocking, so that opening a FIFO returns at once instead of waiting for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        File_Read failure = Failure(System_Message("cannot open " + path, error));
        failure.missing = error == ENOENT;
        return failure;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        return Failure(System_Message("cannot read " + path, error));
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return Failure(path + " is not a regular file");
    }
    const auto size = static_cast<std::size_t>(info.st_size);
    if (whole && size > max_bytes) {
        ::close(fd);
        return Failure(path + " is larger than " + std::to_string(max_bytes) + " bytes");
    }
    // One byte more than allowed shows a file that grew since it was measured.
    const std::size_t limit = whole ? max_bytes + 1 : max_bytes;
    std::vector<unsigned char> bytes(std::min(size, max_bytes) + (whole ? 1 : 0));
    std::size_t got = 0;
    while (got < limit) {
        if (got == bytes.size()) bytes.resize(std::min(limit, bytes.size() * 2 + 64));
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            ::close(fd);
            return Failure(System_Message("cannot read " + path, error));
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (whole && got > max_bytes)
        return Failure(path + " is larger than " + std::to_string(max_bytes) + " bytes");
    bytes.resize(got);
    return {std::move(bytes), std::nullopt};
}

int Create_Beside(const std::string& path, std::string& temp) {
    static std::atomic<unsigned> counter{0};
    const std::filesystem::path target(path);
    const std::filesystem::path dir = target.parent_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto tick =
            static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
        const std::string suffix = std::to_string(::getpid()) + "." + std::to_string(counter++) + "." +
                                   std::to_string(tick % 1000000);
        temp = (dir / ("." + target.filename().string() + "." + suffix)).string();
        // Mode 0666 is filtered by the umask here; mkstemp would force 0600 instead.
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

}  // namespace tolvane
