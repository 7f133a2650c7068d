// The history of kept games: the folder, kept recordings begun and finished, the list read
// through an index that is rebuilt from the recordings, and the limits.
#include "game/kept_games.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>
#include <unordered_map>

#include "base/config.h"
#include "base/language.h"
#include "game/film.h"
#include "game/snapshot.h"
#include "random/bzip2_stream.h"

namespace tolvane {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view INDEX_HEADER = "tolvane kept games 1";

// Creates the folder and any missing parents, each new one private to the player.
std::optional<std::string> Make_Folder(const std::string& folder) {
    fs::path built;
    for (const fs::path& part : fs::path(folder)) {
        built /= part;
        if (built.empty() || part == "/") continue;
        if (::mkdir(built.c_str(), 0700) != 0 && errno != EEXIST) {
            return "cannot create the folder " + built.string() + ": " + std::strerror(errno);
        }
    }
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return folder + " is not a folder";
    return std::nullopt;
}

// The local time `started` (seconds since the epoch) in strftime's `format`.
std::string Local_Stamp(std::int64_t started, const char* format) {
    const auto t = static_cast<std::time_t>(started);
    std::tm local{};
    localtime_r(&t, &local);
    char text[40];
    std::strftime(text, sizeof text, format, &local);
    return text;
}

// A new file name in the folder for a game begun at `started`.
std::string New_Kept_File(const std::string& folder, std::int64_t started, MenuCommand level) {
    std::string level_name(Name_Of(level));
    std::transform(level_name.begin(), level_name.end(), level_name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const std::string stem = Local_Stamp(started, "%Y%m%d-%H%M%S") + "-" + level_name;
    for (int n = 1;; ++n) {
        const fs::path file =
            fs::path(folder) / (stem + (n == 1 ? "" : "-" + std::to_string(n)) + std::string(KEPT_EXTENSION));
        std::error_code ec;
        if (!fs::exists(file, ec)) return file.string();
    }
}

struct File_Stamp {
    std::uint64_t bytes = 0;
    std::int64_t changed_ns = 0;
    bool operator==(const File_Stamp&) const = default;
};

std::optional<File_Stamp> Stamp_Of(const std::string& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return File_Stamp{static_cast<std::uint64_t>(st.st_size),
                      static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// One line of the index: the file's name and stamp, then what the list shows. Texts lose
// their tabs and line breaks.
std::string Clean(std::string text) {
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
    return text;
}

std::string Index_Line(const Kept_Game& game, const File_Stamp& stamp) {
    char numbers[200];
    std::snprintf(numbers, sizeof numbers, "%" PRIu64 "\t%" PRId64 "\t%" PRId64 "\t%d\t%.17g\t%d\t%u",
                  stamp.bytes, stamp.changed_ns, game.started, static_cast<int>(game.level), game.days,
                  static_cast<int>(game.outcome), game.map_seed.value_or(0));
    return Clean(fs::path(game.file).filename().string()) + "\t" + numbers + "\t" + Clean(game.origin) +
           "\t" + Clean(game.error);
}

std::vector<std::string> Split_Tabs(const std::string& line) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        parts.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos) return parts;
        start = tab + 1;
    }
}

template <typename T>
bool Parse_Number(const std::string& text, T& out) {
    std::istringstream in(text);
    in >> out;
    return !in.fail() && in.eof();
}

struct Index_Entry {
    Kept_Game game;
    File_Stamp stamp;
};

// The index's entries by file name; none when the index is missing or damaged anywhere.
std::optional<std::unordered_map<std::string, Index_Entry>> Read_Index(const std::string& folder) {
    std::ifstream in(fs::path(folder) / std::string(KEPT_INDEX_NAME), std::ios::binary);
    if (!in) return std::nullopt;
    std::string line;
    if (!std::getline(in, line) || line != INDEX_HEADER) return std::nullopt;
    std::unordered_map<std::string, Index_Entry> entries;
    while (std::getline(in, line)) {
        const std::vector<std::string> parts = Split_Tabs(line);
        if (parts.size() != 11) return std::nullopt;
        Index_Entry e;
        int level = 0, outcome = 0;
        std::uint32_t seed = 0;
        if (parts[0].empty() || parts[0].find('/') != std::string::npos ||
            !Parse_Number(parts[1], e.stamp.bytes) || !Parse_Number(parts[2], e.stamp.changed_ns) ||
            !Parse_Number(parts[3], e.game.started) || !Parse_Number(parts[4], level) ||
            !Parse_Number(parts[5], e.game.days) || !Parse_Number(parts[6], outcome) ||
            !Parse_Number(parts[7], seed)) {
            return std::nullopt;
        }
        const std::optional<MenuCommand> command = Menu_Command_By_Value(level);
        if (!command || outcome < 0 || outcome > static_cast<int>(Kept_Outcome::DAMAGED)) return std::nullopt;
        e.game.level = *command;
        e.game.outcome = static_cast<Kept_Outcome>(outcome);
        if (seed != 0) e.game.map_seed = seed;
        e.game.origin = parts[8];
        e.game.error = parts[9];
        e.game.file = (fs::path(folder) / parts[0]).string();
        e.game.bytes = e.stamp.bytes;
        if (!parts[10].empty()) return std::nullopt;
        entries[parts[0]] = std::move(e);
    }
    return entries;
}

// Writes the index beside itself and renames it over the old one; failures are silent (the
// list is rebuilt from the recordings next time).
void Write_Index(const std::string& folder, const std::vector<Index_Entry>& entries) {
    const fs::path index = fs::path(folder) / std::string(KEPT_INDEX_NAME);
    const fs::path temporary = fs::path(folder) / (std::string(KEPT_INDEX_NAME) + ".new");
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return;
        out << INDEX_HEADER << '\n';
        for (const Index_Entry& e : entries) out << Index_Line(e.game, e.stamp) << "\t\n";
        out.flush();
        if (!out) {
            std::error_code ec;
            fs::remove(temporary, ec);
            return;
        }
    }
    std::error_code ec;
    fs::rename(temporary, index, ec);
    if (ec) fs::remove(temporary, ec);
}

}  // namespace

std::string Kept_Games_Folder() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return (fs::path(xdg) / "tolvane" / "games").string();
    const std::optional<std::string> home = config::Get_Home();
    if (home && !home->empty()) return (fs::path(*home) / ".local" / "share" / "tolvane" / "games").string();
    return "tolvane-games";
}

Kept_Game Read_Kept_Game(const std::string& file) {
    Kept_Game game;
    game.file = file;
    if (const std::optional<File_Stamp> stamp = Stamp_Of(file)) game.bytes = stamp->bytes;
    try {
        Play_and_Record reader;
        game.level = reader.begin_read(file);
        const Recording_Header& header = reader.Header();
        if (!header.kept) {
            game.outcome = Kept_Outcome::DAMAGED;
            // Stored in the index in English; Past Games translates it as it draws it.
            game.error = N_("not a kept game");
            return game;
        }
        game.started = header.started;
        game.origin = header.origin;
        game.map_seed = header.map_seed;
        if (!header.state.empty()) {
            // The day the game starts from, for a game that never reached a time stamp.
            try {
                game.days = Decode_Snapshot(header.state)->game_time.time();
            } catch (const Snapshot_Error& e) {
                game.outcome = Kept_Outcome::DAMAGED;
                game.error = e.what();
                return game;
            }
        }
        if (const std::optional<Recording_End> end = Read_Recording_End(file)) {
            game.days = end->time;
            game.outcome = end->outcome == Recorded_Outcome::WON    ? Kept_Outcome::WON
                           : end->outcome == Recorded_Outcome::LOST ? Kept_Outcome::LOST
                                                                    : Kept_Outcome::UNFINISHED;
            return game;
        }
        // No END: a game cut short. Its last time stamp tells how far it went.
        try {
            for (;;) {
                const Packet packet = reader.read_any();
                if (packet.name == "TS" && packet.payload.size() >= 8) {
                    double day = 0;
                    std::uint64_t bits = 0;
                    for (int i = 0; i < 8; ++i)
                        bits |= static_cast<std::uint64_t>(packet.payload[i]) << (8 * i);
                    std::memcpy(&day, &bits, sizeof day);
                    if (day >= 0 && day < 1e9) game.days = day;
                }
            }
        } catch (const PlaybackEOF&) {
        } catch (const PlaybackError&) {
        }
        game.outcome = Kept_Outcome::UNFINISHED;
    } catch (const PlaybackEOF&) {
        game.outcome = Kept_Outcome::DAMAGED;
        game.error = N_("the recording is empty");
    } catch (const std::exception& e) {
        game.outcome = Kept_Outcome::DAMAGED;
        game.error = e.what();
    }
    return game;
}

namespace {

// The list, less the file named `skipped` (a game being written): that one is neither read
// nor listed, and its index entry, if any, is kept as it was.
std::vector<Kept_Game> List_Games(const std::string& folder, const std::string& skipped) {
    std::vector<Kept_Game> games;
    try {
        std::optional<std::unordered_map<std::string, Index_Entry>> index = Read_Index(folder);
        const bool index_whole = index.has_value();
        if (!index) index.emplace();
        std::vector<Index_Entry> entries;
        bool changed = !index_whole;
        std::error_code ec;
        std::vector<std::string> names;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            const fs::path path = it->path();
            if (path.extension() != KEPT_EXTENSION) continue;
            names.push_back(path.filename().string());
        }
        std::sort(names.begin(), names.end());
        std::optional<Index_Entry> skipped_entry;
        for (const std::string& name : names) {
            const std::string file = (fs::path(folder) / name).string();
            auto known = index->find(name);
            if (name == skipped) {
                if (known != index->end()) skipped_entry = known->second;
                continue;
            }
            const std::optional<File_Stamp> stamp = Stamp_Of(file);
            if (!stamp) continue;
            if (known != index->end() && known->second.stamp == *stamp) {
                entries.push_back(known->second);
                continue;
            }
            changed = true;
            entries.push_back({Read_Kept_Game(file), *stamp});
        }
        if (entries.size() + (skipped_entry ? 1 : 0) != index->size()) changed = true;
        if (changed) {
            std::vector<Index_Entry> written = entries;
            if (skipped_entry) written.push_back(*skipped_entry);
            Write_Index(folder, written);
        }
        for (Index_Entry& e : entries) games.push_back(std::move(e.game));
    } catch (const std::exception&) {
        // Whatever went wrong, the list shows what it has.
    }
    std::stable_sort(games.begin(), games.end(), [](const Kept_Game& a, const Kept_Game& b) {
        if (a.started != b.started) return a.started > b.started;
        return a.file > b.file;
    });
    return games;
}

}  // namespace

std::vector<Kept_Game> List_Kept_Games(const std::string& folder) { return List_Games(folder, ""); }

std::optional<std::string> Delete_Kept_Game(const std::string& file) {
    std::error_code ec;
    if (!fs::remove(file, ec) || ec) {
        return tr_f("Cannot delete %s: %s", file.c_str(), ec ? ec.message().c_str() : tr("no such file"));
    }
    // The list drops the index's entry when it next looks at the folder.
    return std::nullopt;
}

std::vector<std::string> Prune_Kept_Games(const std::string& folder, const std::string& playing,
                                          std::size_t max_games, std::uint64_t max_bytes) {
    // The game being written counts as it stands on disk; only the others may go.
    std::error_code ec;
    const bool playing_here = !playing.empty() && fs::equivalent(fs::path(playing).parent_path(), folder, ec);
    const std::string playing_name = playing_here ? fs::path(playing).filename().string() : "";
    std::vector<Kept_Game> games = List_Games(folder, playing_name);
    std::uint64_t bytes = 0;
    std::size_t count = games.size();
    if (playing_here) {
        if (const std::optional<File_Stamp> stamp = Stamp_Of(playing)) {
            bytes += stamp->bytes;
            ++count;
        }
    }
    for (const Kept_Game& g : games) bytes += g.bytes;
    std::vector<std::string> deleted;
    // Oldest last in the list: delete from the back.
    for (auto it = games.rbegin(); it != games.rend() && (count > max_games || bytes > max_bytes); ++it) {
        if (!playing.empty() && fs::equivalent(it->file, playing, ec)) continue;
        if (Delete_Kept_Game(it->file)) continue;
        deleted.push_back(it->file);
        --count;
        bytes -= std::min(bytes, it->bytes);
    }
    if (!deleted.empty()) List_Games(folder, playing_name);
    return deleted;
}

Kept_Growth_Watch::Kept_Growth_Watch(std::string playing, const std::string& folder, std::uint64_t step,
                                     std::size_t max_games, std::uint64_t max_bytes)
    : playing_(std::move(playing)), step_(step), max_games_(max_games), max_bytes_(max_bytes) {
    std::error_code ec;
    if (!playing_.empty() && fs::equivalent(fs::path(playing_).parent_path(), folder, ec)) folder_ = folder;
}

std::vector<std::string> Kept_Growth_Watch::Check() {
    // A look at the file's size about once a second of play; the prune itself once a step.
    constexpr unsigned LOOK_EVERY = FRAME_RATE;
    if (folder_.empty() || calls_++ % LOOK_EVERY != 0) return {};
    const std::optional<File_Stamp> stamp = Stamp_Of(playing_);
    if (!stamp || stamp->bytes < pruned_at_ + step_) return {};
    pruned_at_ = stamp->bytes;
    return Prune_Kept_Games(folder_, playing_, max_games_, max_bytes_);
}

namespace {

Kept_Recording Begin_Kept(Recording_Header header, const std::string& folder) {
    Kept_Recording kept;
    if (const std::optional<std::string> failure = Make_Folder(folder)) {
        kept.error = std::string(KEPT_FAILURE) + *failure;
        return kept;
    }
    // Room for the new game within the limits.
    Prune_Kept_Games(folder, "", KEPT_MAX_GAMES - 1, KEPT_MAX_BYTES);
    header.started = std::time(nullptr);
    kept.file = New_Kept_File(folder, header.started, header.challenge);
    try {
        auto demo = std::make_shared<Play_and_Record>();
        demo->begin_write_kept(kept.file, std::move(header));
        kept.demo = std::move(demo);
    } catch (const std::exception& e) {
        kept.error = std::string(KEPT_FAILURE) + e.what();
        std::error_code ec;
        fs::remove(kept.file, ec);
    }
    return kept;
}

}  // namespace

Kept_Recording Begin_Kept_Game(MenuCommand level, std::optional<std::uint32_t> seed,
                               const std::string& folder) {
    Recording_Header header;
    header.challenge = level;
    header.seed = seed.value_or(0);
    return Begin_Kept(std::move(header), folder);
}

Kept_Recording Begin_Kept_From_State(Game_Data& g, std::string_view origin, const std::string& folder) {
    Recording_Header header;
    header.challenge = g.challenge;
    header.origin = std::string(origin);
    header.map_seed = g.map_seed;
    try {
        header.state = Encode_Snapshot(g);
    } catch (const std::exception& e) {
        Kept_Recording failed;
        failed.error = std::string(KEPT_FAILURE) + e.what();
        return failed;
    }
    Kept_Recording kept = Begin_Kept(std::move(header), folder);
    if (kept.demo) g.net->demo = kept.demo;
    return kept;
}

void Finish_Kept_Game(Play_and_Record& demo, const Game_Data& g) {
    if (!demo.Is_Kept()) return;
    const std::string file = demo.Record_File();
    // A game won or lost has finished its recording already; one still running ends here.
    (void)g;
    demo.Close_Streams();
    // A recording that failed is not entered; the list finds what was written of it.
    if (file.empty() || demo.Write_Failed()) return;
    // Enter the finished game in the index at once, so that the list need not read it.
    List_Kept_Games(fs::path(file).parent_path().string());
}

bool Is_Kept(const Game_Random& demo) {
    const auto* recorder = dynamic_cast<const Play_and_Record*>(&demo);
    return recorder && recorder->Is_Kept() && recorder->Is_Recording();
}

std::string Taken_Over_Origin(const Kept_Game& from, double day) {
    const std::string when = from.started != 0 ? "the game of " + Local_Stamp(from.started, "%Y-%m-%d %H:%M")
                                               : fs::path(from.file).filename().string();
    return "Taken over from " + when + " on day " + std::to_string(static_cast<long>(day));
}

}  // namespace tolvane
