// What may stand in the place of one of the player's files when the game writes it, and what
// the write must leave: links written through and kept, permissions kept, stale temporary
// files of interrupted writes cleared, and everything else (a write running now included)
// left alone. The settings and the saved-game tests run their own writer through it.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/app_test_support.h"

namespace tolvane::testing_support {

namespace fs = std::filesystem;

struct Place_Case {
    const char* name;
    // Puts the case in the place of `file` in `home`. Returns the regular file the write must
    // land in, or an empty path when the write must fail and change nothing.
    std::function<fs::path(const fs::path& home, const fs::path& file)> make;
    // The permission bits of that file after the write, under a umask of 022.
    mode_t mode = 0644;
    // Files, relative to `home`, that the write removes.
    std::vector<std::string> gone = {};
};

// A file standing unchanged for an hour, or a fresh one.
inline void Put(const fs::path& path, bool old, const std::string& text = "partial") {
    testing::Write_File(path, text);
    if (!old) return;
    const auto hour_ago = fs::file_time_type::clock::now() - std::chrono::hours(1);
    fs::last_write_time(path, hour_ago);
}

// The name a write of `file` gives its temporary file, with made-up numbers.
inline std::string Temporary_Of(const fs::path& file, const std::string& numbers = "4242.0.123456") {
    return "." + file.filename().string() + "." + numbers;
}

// Open descriptors that hold locks for a case, as a save running in another process would.
inline std::vector<int>& Held_Locks() {
    static std::vector<int> held;
    return held;
}

inline std::vector<Place_Case> Place_Cases() {
    auto chmod_file = [](mode_t mode) {
        return [mode](const fs::path&, const fs::path& file) {
            Put(file, false, "old");
            ::chmod(file.c_str(), mode);
            return file;
        };
    };
    // The real file in another directory, private.
    auto elsewhere = [](const fs::path& home) {
        fs::create_directories(home / "synced");
        const fs::path real = home / "synced" / "real.dat";
        Put(real, false, "old");
        ::chmod(real.c_str(), 0600);
        return real;
    };
    return {
        {"no file yet", [](const fs::path&, const fs::path& file) { return file; }},
        {"a file made private", chmod_file(0600), 0600},
        {"a file the group may read", chmod_file(0640), 0640},
        {"a file anyone may write", chmod_file(0666), 0666},
        {"a link to a private file elsewhere",
         [=](const fs::path& home, const fs::path& file) {
             const fs::path real = elsewhere(home);
             fs::create_symlink(real, file);
             return real;
         },
         0600},
        {"a relative link",
         [=](const fs::path& home, const fs::path& file) {
             const fs::path real = elsewhere(home);
             fs::create_symlink("synced/real.dat", file);
             return real;
         },
         0600},
        {"a chain of two links",
         [=](const fs::path& home, const fs::path& file) {
             const fs::path real = elsewhere(home);
             fs::create_symlink("real.dat", home / "synced" / "hop");
             fs::create_symlink(home / "synced" / "hop", file);
             return real;
         },
         0600},
        {"a link to a file not made yet",
         [](const fs::path& home, const fs::path& file) {
             fs::create_directories(home / "synced");
             fs::create_symlink(home / "synced" / "new.dat", file);
             return home / "synced" / "new.dat";
         }},
        {"a link to itself",
         [](const fs::path&, const fs::path& file) {
             fs::create_symlink(file.filename(), file);
             return fs::path();
         }},
        {"a stale temporary file of an interrupted write",
         [](const fs::path&, const fs::path& file) {
             Put(file.parent_path() / Temporary_Of(file), true);
             return file;
         },
         0644,
         {Temporary_Of(".tolvane.file")}},
        {"a stale temporary file beside the link's target",
         [=](const fs::path& home, const fs::path& file) {
             const fs::path real = elsewhere(home);
             fs::create_symlink(real, file);
             Put(home / "synced" / Temporary_Of(real), true);
             return real;
         },
         0600,
         {"synced/" + Temporary_Of("real.dat")}},
        {"the temporary file of a write running now",
         [](const fs::path&, const fs::path& file) {
             Put(file.parent_path() / Temporary_Of(file), false);
             return file;
         }},
        {"an old temporary file that a running write holds",
         [](const fs::path&, const fs::path& file) {
             const fs::path temp = file.parent_path() / Temporary_Of(file);
             Put(temp, true);
             // A lock on another open description of the file, as another process holds it.
             const int fd = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC);
             EXPECT_EQ(::flock(fd, LOCK_EX), 0);
             Held_Locks().push_back(fd);
             return file;
         }},
        {"old files of other names",
         [](const fs::path& home, const fs::path& file) {
             const std::string name = file.filename().string();
             for (const std::string& other :
                  std::vector<std::string>{"." + name + ".bak", "." + name + ".1.2", "." + name + ".1.2.3.4",
                                           "." + name + ".1.x.3", "." + name + "..2.3", name + ".1.2.3",
                                           ".tolvane.other.1.2.3", "." + name + "1.2.3"}) {
                 Put(home / other, true);
             }
             fs::create_directory(home / Temporary_Of(file, "7.7.7"));
             fs::create_symlink(home / "target", home / Temporary_Of(file, "8.8.8"));
             Put(home / "target", true);
             return file;
         }},
    };
}

// Every file and directory under `dir`, relative to it, links not followed.
inline std::set<std::string> Listing(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        names.insert(entry.path().lexically_relative(dir).string());
    return names;
}

// Runs every case on the file `file` in the empty directory `home`: `write` writes it and
// says whether the writer reported success (checked when `reports`), and `written` tells the
// writer's bytes from anything else. The file's own name in the cases' lists of removed
// files is ".tolvane.file".
inline void Expect_Each_Place_Written_Through(const fs::path& home, const fs::path& file,
                                              const std::function<bool()>& write, bool reports,
                                              const std::function<bool(const std::string&)>& written) {
    const mode_t old_mask = ::umask(022);
    for (const Place_Case& c : Place_Cases()) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : fs::directory_iterator(home)) fs::remove_all(entry.path());
        const fs::path target = c.make(home, file);
        std::optional<fs::path> link;
        if (fs::is_symlink(file)) link = fs::read_symlink(file);
        std::set<std::string> expected = Listing(home);
        for (std::string gone : c.gone) {
            if (const auto at = gone.find(".tolvane.file"); at != std::string::npos) {
                gone.replace(at, 13, file.filename().string());
            }
            EXPECT_EQ(expected.erase(gone), 1u) << gone;
        }
        if (!target.empty()) expected.insert(target.lexically_relative(home).string());

        const bool ok = write();
        if (reports) {
            EXPECT_EQ(ok, !target.empty());
        }
        for (int fd : Held_Locks()) ::close(fd);
        Held_Locks().clear();

        EXPECT_EQ(Listing(home), expected);
        if (link) {
            EXPECT_TRUE(fs::is_symlink(file));
            if (fs::is_symlink(file)) {
                EXPECT_EQ(fs::read_symlink(file), *link) << "the link changed";
            }
        }
        if (target.empty()) continue;
        // Every case is checked even when one fails: no ASSERT here.
        struct stat info {};
        if (::lstat(target.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
            ADD_FAILURE() << "no regular file at " << target;
            continue;
        }
        EXPECT_EQ(info.st_mode & 0777, c.mode);
        const auto text = testing::Read_File(target);
        EXPECT_TRUE(text && written(*text)) << "the file holds " << text.value_or("nothing").substr(0, 40);
    }
    ::umask(old_mask);
}

}  // namespace tolvane::testing_support
