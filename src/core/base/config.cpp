// The settings record, its small versioned text file, and the home directory.
#include "base/config.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <span>
#include <vector>

#include "base/safe_file.h"
#include "base/version.h"

namespace tolvane {

Config cfg;

namespace config {

std::string FILENAME = "config.dat";

namespace {

// The first line of every settings file; the number is the layout of the lines below it.
constexpr std::string_view MAGIC = "tolvane-settings 1";
// Settings files are a few dozen bytes; anything far larger is not one.
constexpr std::size_t MAX_FILE_SIZE = 4096;

std::string media_library_version = "unknown";

std::optional<int> Read_Int(std::string_view text) {
    if (text.empty()) return std::nullopt;
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Splits "key value" lines; the file must hold exactly the expected keys in order.
std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        auto end = text.find('\n');
        if (end == std::string_view::npos) {
            lines.push_back(text);  // a last line without its line end: a cut-off file
            lines.push_back({});
            break;
        }
        lines.push_back(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::optional<std::string_view> Value_Of(std::string_view line, std::string_view key) {
    if (line.size() <= key.size() || line.substr(0, key.size()) != key || line[key.size()] != ' ') {
        return std::nullopt;
    }
    return line.substr(key.size() + 1);
}

// Exactly "major.minor.increment", as Encode writes it.
std::optional<VersionType> Read_Version(std::string_view text) {
    auto first = text.find('.');
    if (first == std::string_view::npos) return std::nullopt;
    auto second = text.find('.', first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    auto major = Read_Int(text.substr(0, first));
    auto minor = Read_Int(text.substr(first + 1, second - first - 1));
    auto increment = Read_Int(text.substr(second + 1));
    if (!major || !minor || !increment) return std::nullopt;
    return VersionType{*major, *minor, *increment};
}

// The file's text; none when it is missing, too large or not a regular file (a FIFO would
// block the start), the last with a note on standard error, since the window is not open yet.
std::optional<std::string> Read_File(const std::string& path) {
    const File_Read file = Read_Regular_File(path, MAX_FILE_SIZE, true);
    if (file.error) {
        if (!file.missing) std::fprintf(stderr, "Using the default settings: %s\n", file.error->c_str());
        return std::nullopt;
    }
    return std::string(file.bytes->begin(), file.bytes->end());
}

std::string Readlink(const char* path) {
    std::string buffer(PATH_MAX, '\0');
    ssize_t n = ::readlink(path, buffer.data(), buffer.size());
    if (n <= 0) return "unknown";
    buffer.resize(static_cast<std::size_t>(n));
    return buffer;
}

}  // namespace

std::optional<std::string> Get_Home() {
    if (const char* home = std::getenv("HOME")) return std::string(home);
    if (const char* appdata = std::getenv("APPDATA")) return std::string(appdata);
    return std::nullopt;
}

std::string Encode_Settings(const Config& record) {
    std::string text(MAGIC);
    text += "\nversion " + Encode(record.version);
    text += "\nmute " + std::to_string(record.mute ? 1 : 0);
    text += "\ntest " + std::to_string(record.test);
    text += "\nwidth " + std::to_string(record.width);
    text += "\nheight " + std::to_string(record.height);
    text += "\nfullscreen " + std::to_string(record.fullscreen ? 1 : 0);
    text += "\n";
    return text;
}

std::optional<Config> Decode_Settings(std::string_view text) {
    auto lines = Lines(text);
    if ((lines.size() != 6 && lines.size() != 7) || lines[0] != MAGIC) return std::nullopt;
    Config record;
    auto version_text = Value_Of(lines[1], "version");
    if (!version_text) return std::nullopt;
    auto version = Read_Version(*version_text);
    if (!version) return std::nullopt;
    record.version = *version;

    auto mute_text = Value_Of(lines[2], "mute");
    if (!mute_text || (*mute_text != "0" && *mute_text != "1")) return std::nullopt;
    record.mute = *mute_text == "1";

    std::pair<std::string_view, int*> numbers[] = {
        {"test", &record.test}, {"width", &record.width}, {"height", &record.height}};
    for (std::size_t i = 0; i < 3; ++i) {
        auto value_text = Value_Of(lines[3 + i], numbers[i].first);
        if (!value_text) return std::nullopt;
        auto value = Read_Int(*value_text);
        if (!value) return std::nullopt;
        *numbers[i].second = *value;
    }
    if (lines.size() == 7) {
        // A damaged value falls back to the window rather than losing the whole record; a
        // line that is not the fullscreen line at all is no settings file of ours.
        if (lines[6].substr(0, 10) != "fullscreen") return std::nullopt;
        record.fullscreen = Value_Of(lines[6], "fullscreen") == std::optional<std::string_view>("1");
    }
    return record;
}

bool Accept(const Config& record) {
    return record.version.major == VERSION.major && record.version.minor == VERSION.minor &&
           record.width >= MINIMUM_WIDTH && record.height >= MINIMUM_HEIGHT &&
           record.width <= MAXIMUM_WINDOW_SIZE && record.height <= MAXIMUM_WINDOW_SIZE;
}

void Initialise(bool delete_file) {
    if (auto home = Get_Home()) {
        FILENAME = (std::filesystem::path(*home) / ".tolvane.cfg").string();
    } else {
        FILENAME = "config.dat";
    }
    if (delete_file) {
        Save();
        return;
    }
    auto text = Read_File(FILENAME);
    if (!text) return;
    auto record = Decode_Settings(*text);
    if (record && Accept(*record)) cfg = *record;
}

void Save() {
    // Replaced only once the new file is complete on disk, so a run that dies mid-write
    // leaves the previous settings intact. A failure keeps the old file, silently.
    const std::string text = Encode_Settings(cfg);
    Replace_File(FILENAME, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::string Timestamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char buffer[64];
    std::size_t n = std::strftime(buffer, sizeof buffer, "%a %b %e %H:%M:%S %Y", &local);
    return std::string(buffer, n);
}

void Set_Media_Library_Version(std::string version) { media_library_version = std::move(version); }

std::string Get_System_Info() {
    std::string platform = "unknown";
    struct utsname names {};
    if (::uname(&names) == 0) {
        platform = std::string(names.sysname) + " " + names.release + " " + names.machine;
    }
    std::string runtime = "C++ " + std::to_string(__cplusplus);
#ifdef __VERSION__
    runtime += " (compiler " + std::string(__VERSION__) + ")";
#endif
    const char* search = std::getenv("LD_LIBRARY_PATH");
    std::string executable = Readlink("/proc/self/exe");
    std::string install_dir =
        executable == "unknown" ? executable : std::filesystem::path(executable).parent_path().string();
    std::string info = Timestamp() + "; " + platform + "; " + runtime + "; media " + media_library_version +
                       "; search path " + (search && *search ? search : "(system default)") +
                       "; installed in " + install_dir + "; executable " + executable;
    if (info.size() > MAX_SYSTEM_INFO_BYTES) {
        // Cut at the start of a character, so that the text stays readable.
        std::size_t cut = MAX_SYSTEM_INFO_BYTES;
        while (cut > 0 && (static_cast<unsigned char>(info[cut]) & 0xC0) == 0x80) --cut;
        info.resize(cut);
    }
    return info;
}

}  // namespace config
}  // namespace tolvane
