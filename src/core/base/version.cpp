// Conversion between a program version and its text form.
#include "base/version.h"

#include <charconv>
#include <optional>
#include <vector>

#include "base/primitives.h"

namespace tolvane {

namespace {

// Decode strips the text, cuts it at each dot and hands the first two or three pieces to Read_Int,
// which strips each again and accepts nothing but a whole integer. Encode goes the other way, and
// Version_Text applies it to the program's own VERSION. Bad text raises no error: one refused
// piece turns the whole result into the default VersionType.
bool Is_Blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view Strip(std::string_view s) {
    while (!s.empty() && Is_Blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && Is_Blank(s.back())) s.remove_suffix(1);
    return s;
}

// A decimal integer with an optional sign and blanks around it.
std::optional<int> Read_Int(std::string_view part) {
    part = Strip(part);
    if (!part.empty() && part.front() == '+') {
        part.remove_prefix(1);
        // from_chars takes a minus but no plus, so the plus is dropped by hand; without this test
        // "+-5" would read as -5.
        if (!part.empty() && part.front() == '-') return std::nullopt;
    }
    if (part.empty()) return std::nullopt;
    int value = 0;
    auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
    // Refuses overflow as well as leftovers: "5rc1" stops at the "r", short of the end.
    if (ec != std::errc() || end != part.data() + part.size()) return std::nullopt;
    return value;
}

}  // namespace

std::string Encode(const VersionType& version) {
    return std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
           std::to_string(version.increment);
}

VersionType Decode(std::string_view text) {
    text = Strip(text);
    std::vector<std::string_view> parts;
    for (;;) {
        auto dot = text.find('.');
        parts.push_back(text.substr(0, dot));
        if (dot == std::string_view::npos) break;
        text.remove_prefix(dot + 1);
    }
    if (parts.size() < 2) return {};
    auto major = Read_Int(parts[0]);
    auto minor = Read_Int(parts[1]);
    // A missing third part counts as 0, so "1.5" gives 1, 5, 0; one that is present but empty, as
    // in "1.5.", is refused.
    std::optional<int> increment = 0;
    if (parts.size() > 2) increment = Read_Int(parts[2]);
    if (!major || !minor || !increment) return {};
    return {*major, *minor, *increment};
}

std::string Version_Text() {
    return std::string(TITLE) + " " + Encode(VERSION) + "\nCopyright (C) 2026 The Tolvane developers\n" +
           std::string(LICENCE_LINE) +
           "\nThis is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}

}  // namespace tolvane
