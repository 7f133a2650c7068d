// Regular files only, bounded reads, and whole replacements through links that keep the
// file's permissions.
#include "base/safe_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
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

namespace {

// Symbolic links followed at most, as the system does before it gives up with ELOOP.
constexpr int MAX_LINKS = 40;

// The file that `path` leads to: `path` itself, or the end of its chain of symbolic links,
// each relative link taken from its own link's directory. The end need not exist yet.
std::optional<std::string> Follow_Links(const std::string& path, int& error) {
    std::filesystem::path at(path);
    for (int hop = 0; hop <= MAX_LINKS; ++hop) {
        struct stat info {};
        if (::lstat(at.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return at.string();
        std::string target(static_cast<std::size_t>(PATH_MAX), '\0');
        const ssize_t n = ::readlink(at.c_str(), target.data(), target.size());
        if (n < 0) {
            error = errno;
            return std::nullopt;
        }
        target.resize(static_cast<std::size_t>(n));
        const std::filesystem::path next(target);
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    error = ELOOP;
    return std::nullopt;
}

std::string Directory_Of(const std::string& file) {
    const std::filesystem::path parent = std::filesystem::path(file).parent_path();
    return parent.empty() ? "." : parent.string();
}

// The temporary files of `file` are "." + its name + "." + three numbers: the writer's
// process, its count of writes and a clock tick.
std::string Temporary_Prefix(const std::string& file) {
    return "." + std::filesystem::path(file).filename().string() + ".";
}

bool Is_Temporary_Of(const std::string& name, const std::string& prefix) {
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return false;
    int numbers = 1;
    bool digit_before = false;
    for (std::size_t i = prefix.size(); i < name.size(); ++i) {
        const char c = name[i];
        if (c >= '0' && c <= '9') {
            digit_before = true;
        } else if (c == '.' && digit_before) {
            digit_before = false;
            ++numbers;
        } else {
            return false;
        }
    }
    return digit_before && numbers == 3;
}

// Creates the temporary file beside `file`, locked for as long as it is open, so that another
// process clearing stale ones can tell it from one whose writer has gone. Mode 0666 is
// filtered by the umask here; mkstemp would force 0600 instead. -1 with errno set on failure.
int Create_Beside(const std::string& file, std::string& temp) {
    static std::atomic<unsigned> counter{0};
    const std::filesystem::path dir = std::filesystem::path(Directory_Of(file));
    const std::string prefix = Temporary_Prefix(file);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto tick =
            static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
        const std::string suffix = std::to_string(::getpid()) + "." + std::to_string(counter++) + "." +
                                   std::to_string(tick % 1000000);
        temp = (dir / (prefix + suffix)).string();
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0) {
            // A file system without locks leaves the file unlocked; the cleaner then keeps it.
            while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
            }
            return fd;
        }
        if (errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

bool Write_All(int fd, std::span<const std::uint8_t> bytes, const Write_Faults& faults, int& error) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        std::size_t chunk = bytes.size() - written;
        if (faults.write_limit) {
            if (written >= *faults.write_limit) {
                error = ENOSPC;
                return false;
            }
            chunk = std::min(chunk, *faults.write_limit - written);
        }
        const ssize_t n = ::write(fd, bytes.data() + written, chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

int Sync(int fd, const Write_Faults& faults) {
    if (faults.sync_failure) {
        errno = *faults.sync_failure;
        return -1;
    }
    return ::fsync(fd);
}

void Remove_Stale_Beside(const std::string& file) {
    const std::string dir = Directory_Of(file);
    const std::string prefix = Temporary_Prefix(file);
    std::error_code ec;
    std::filesystem::directory_iterator entries(dir, ec);
    if (ec) return;
    const auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    for (const auto& entry : entries) {
        const std::string name = entry.path().filename().string();
        if (!Is_Temporary_Of(name, prefix)) continue;
        const int fd =
            ::open(entry.path().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) continue;
        struct stat info {};
        const bool stale = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
                           now - info.st_mtime >= STALE_TEMPORARY_SECONDS &&
                           ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (stale) ::unlink(entry.path().c_str());
        ::close(fd);
    }
}

}  // namespace

std::optional<std::string> Replace_File(const std::string& path, std::span<const std::uint8_t> bytes,
                                        const Write_Faults& faults) {
    int error = 0;
    const std::optional<std::string> target = Follow_Links(path, error);
    if (!target) return System_Message("cannot follow the link " + path, error);
    Remove_Stale_Beside(*target);

    // The permissions of the file being replaced; none for a new file, which keeps the umask's.
    std::optional<mode_t> mode;
    struct stat old {};
    if (::stat(target->c_str(), &old) == 0 && S_ISREG(old.st_mode)) mode = old.st_mode & 0777;

    std::string temp;
    const int fd = Create_Beside(*target, temp);
    if (fd < 0) return System_Message("cannot create a file beside " + *target, errno);
    std::optional<std::string> failure;
    if (!Write_All(fd, bytes, faults, error)) {
        failure = System_Message("cannot write " + temp, error);
    } else if (mode && ::fchmod(fd, *mode) != 0) {
        failure = System_Message("cannot set the mode of " + temp, errno);
    } else if (Sync(fd, faults) != 0) {
        failure = System_Message("cannot sync " + temp, errno);
    }
    // The file is renamed while still open and locked, so that no cleaner takes it before.
    if (!failure && std::rename(temp.c_str(), target->c_str()) != 0) {
        failure = System_Message("cannot replace " + *target, errno);
    }
    if (failure) ::unlink(temp.c_str());
    // The data was synced before the rename, so closing cannot lose it.
    ::close(fd);
    if (failure) return failure;
    // The rename itself survives a crash only once the directory is synced; a failure here
    // leaves a complete file in place either way.
    const int dfd = ::open(Directory_Of(*target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return std::nullopt;
}

void Remove_Stale_Temporaries(const std::string& path) {
    int error = 0;
    if (const auto target = Follow_Links(path, error)) Remove_Stale_Beside(*target);
}

}  // namespace tolvane
