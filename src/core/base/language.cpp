#include "base/language.h"

#include <langinfo.h>
#include <libintl.h>
#include <locale.h>

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace tolvane {

namespace {

// The first of the variables gettext reads for the messages' language that is set and not
// empty; nothing when none is.
const char* Asked_Locale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) return value;
    }
    return nullptr;
}

// One conversion of a printf format: the argument it takes and the type it reads it as.
struct Conversion {
    int position;
    std::string type;
    bool operator<(const Conversion& other) const {
        return std::tie(position, type) < std::tie(other.position, other.type);
    }
    bool operator==(const Conversion& other) const = default;
};

// Reads a decimal number at `p`, moving past it; -1 when there is none.
int Read_Number(const char*& p) {
    if (!std::isdigit(static_cast<unsigned char>(*p))) return -1;
    int n = 0;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
        n = std::min(n * 10 + (*p - '0'), 1000);
        ++p;
    }
    return n;
}

// The conversions of `format` by position; nothing when the format cannot be read (an
// unknown conversion, %n, or a mix that printf would not take).
std::optional<std::vector<Conversion>> Conversions(const char* format) {
    std::vector<Conversion> found;
    int next = 1;
    for (const char* p = format; *p; ++p) {
        if (*p != '%') continue;
        ++p;
        if (*p == '%') continue;
        // An explicit position: "%2$s".
        int position = -1;
        {
            const char* q = p;
            const int n = Read_Number(q);
            if (n > 0 && *q == '$') {
                position = n;
                p = q + 1;
            }
        }
        while (*p && std::strchr("-+ #0'I", *p)) ++p;
        // A width or precision read from an argument takes one of its own.
        const auto star = [&] {
            if (*p != '*') return;
            ++p;
            const char* q = p;
            int n = Read_Number(q);
            if (n > 0 && *q == '$') {
                found.push_back({n, "d"});
                p = q + 1;
            } else {
                found.push_back({next++, "d"});
            }
        };
        star();
        Read_Number(p);
        if (*p == '.') {
            ++p;
            star();
            Read_Number(p);
        }
        std::string length;
        while (*p && std::strchr("hlLqjzt", *p)) length += *p++;
        char c = *p;
        std::string type;
        if (c && std::strchr("di", c)) {
            type = length + "d";
        } else if (c && std::strchr("ouxX", c)) {
            type = length + "u";
        } else if (c && std::strchr("eEfFgGaA", c)) {
            type = length + "f";
        } else if (c && std::strchr("csp", c)) {
            type = length + c;
        } else {
            return std::nullopt;
        }
        found.push_back({position > 0 ? position : next++, type});
    }
    std::sort(found.begin(), found.end());
    return found;
}

const char* Checked_Format(const char* english, const char* translated) {
    return Same_Conversions(english, translated) ? translated : english;
}

std::string Format(const char* format, va_list args) {
    va_list again;
    va_copy(again, args);
    const int size = std::vsnprintf(nullptr, 0, format, args);
    std::string text;
    if (size > 0) {
        text.resize(static_cast<std::size_t>(size) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        text.resize(static_cast<std::size_t>(size));
    }
    va_end(again);
    return text;
}

// Whether `file` is a whole GNU message catalogue: the library reading it trusts every offset
// and length in it, and a damaged one can crash it.
bool Whole_Catalogue(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::uint64_t size = bytes.size();
    if (!in.eof() && in.fail()) return false;
    if (size < 28) return false;
    const auto word = [&](std::uint64_t at, bool swapped) -> std::optional<std::uint32_t> {
        if (at + 4 > size) return std::nullopt;
        const auto* b = reinterpret_cast<const unsigned char*>(bytes.data() + at);
        return swapped ? (std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | b[3])
                       : (std::uint32_t{b[3]} << 24 | std::uint32_t{b[2]} << 16 | std::uint32_t{b[1]} << 8 | b[0]);
    };
    const std::uint32_t magic = *word(0, false);
    bool swapped = false;
    if (magic == 0xde120495u) {
        swapped = true;
    } else if (magic != 0x950412deu) {
        return false;
    }
    const auto at = [&](std::uint64_t offset) { return word(offset, swapped).value_or(0); };
    const std::uint32_t revision = at(4), count = at(8), originals = at(12), translations = at(16);
    const std::uint32_t hash_size = at(20), hash_at = at(24);
    if ((revision >> 16) > 1) return false;
    // Each table holds a length and an offset per text; each text ends with a zero byte.
    for (const std::uint64_t table : {originals, translations}) {
        if (table + 8ull * count > size) return false;
        for (std::uint64_t i = 0; i < count; ++i) {
            const std::uint64_t length = at(table + 8 * i), offset = at(table + 8 * i + 4);
            if (offset + length >= size || bytes[offset + length] != '\0') return false;
        }
    }
    // A minor revision adds tables of texts that depend on the system; they must lie in the
    // file too.
    std::uint64_t system_texts = 0;
    if ((revision & 0xffff) != 0) {
        if (size < 48) return false;
        const std::uint32_t segments = at(28), segments_at = at(32), strings = at(36);
        const std::uint32_t original_strings = at(40), translated_strings = at(44);
        if (segments_at + 8ull * segments > size || original_strings + 4ull * strings > size ||
            translated_strings + 4ull * strings > size)
            return false;
        system_texts = strings;
    }
    // The hash table holds a text's number plus one, or zero.
    if (hash_size > 0) {
        if (hash_at + 4ull * hash_size > size) return false;
        for (std::uint64_t i = 0; i < hash_size; ++i) {
            if (at(hash_at + 4 * i) > count + system_texts) return false;
        }
    }
    return true;
}

// The language part of a name as LANGUAGE or a locale gives it: "de" of "de_CH.UTF-8".
std::string Language_Part(const std::string& name) { return name.substr(0, name.find_first_of("_.@")); }

// Whether every catalogue in `locale_dir` of a language the environment asks for is whole.
// gettext picks among a language's catalogues by rules of its own ("de_CH", "de"), so every
// one of that language is checked.
bool Asked_Catalogues_Whole(const std::filesystem::path& locale_dir) {
    std::vector<std::string> asked;
    const char* messages = std::setlocale(LC_MESSAGES, nullptr);
    const char* language = std::getenv("LANGUAGE");
    if (messages && std::strcmp(messages, "C") != 0 && std::strcmp(messages, "POSIX") != 0 && language &&
        *language) {
        for (const char* p = language; *p;) {
            const std::size_t length = std::strcspn(p, ":");
            if (length > 0) asked.push_back(Language_Part(std::string(p, length)));
            p += length + (p[length] == ':');
        }
    }
    if (messages) asked.push_back(Language_Part(messages));
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(locale_dir, ec)) {
        const std::string name = entry.path().filename().string();
        if (std::find(asked.begin(), asked.end(), Language_Part(name)) == asked.end()) continue;
        const std::filesystem::path file = entry.path() / "LC_MESSAGES" / (std::string(TEXT_DOMAIN) + ".mo");
        if (std::filesystem::exists(file, ec) && !Whole_Catalogue(file)) return false;
    }
    return true;
}

// The desktop's locale for numbers and dates as drawn, apart from the global one, which
// stays "C" so that everything written keeps one form. Made by Choose_Language.
locale_t display_locale = nullptr;

locale_t Display_Locale() {
    if (!display_locale) display_locale = newlocale(LC_NUMERIC_MASK | LC_TIME_MASK, "C", nullptr);
    return display_locale;
}

}  // namespace

void Choose_Language(const std::filesystem::path& locale_dir) {
    if (!std::setlocale(LC_MESSAGES, "")) {
        // The desktop's locale is not installed on this machine. gettext translates nothing
        // in the C locale, so the messages take C.UTF-8, and the language asked for is
        // passed on through LANGUAGE, which gettext reads first.
        if (std::setlocale(LC_MESSAGES, "C.UTF-8")) {
            const char* language = std::getenv("LANGUAGE");
            const char* asked = Asked_Locale();
            if ((!language || !*language) && asked) setenv("LANGUAGE", asked, 1);
        }
    }
    // The character set stays the C locale's: gettext gives UTF-8 as bound below, and a
    // UTF-8 character set would change how the media library names the window to the X
    // server (a UTF8_STRING title, which some tools cannot read).
    // newlocale reads LC_ALL, LC_NUMERIC, LC_TIME and LANG as setlocale would.
    if (locale_t chosen = newlocale(LC_NUMERIC_MASK | LC_TIME_MASK, "", nullptr)) {
        if (display_locale) freelocale(display_locale);
        display_locale = chosen;
    }
    // A damaged catalogue of the language asked for leaves every text English: no folder of
    // catalogues at all.
    const std::filesystem::path catalogues =
        Asked_Catalogues_Whole(locale_dir) ? locale_dir : locale_dir / "(damaged catalogue)";
    bindtextdomain(TEXT_DOMAIN, catalogues.c_str());
    bind_textdomain_codeset(TEXT_DOMAIN, "UTF-8");
    textdomain(TEXT_DOMAIN);
}

std::string Current_Language() {
    // A catalogue in use answers the empty text with its header, which names its language.
    const char* header = dgettext(TEXT_DOMAIN, "");
    if (!header || !*header) return "en";
    const char* at = std::strstr(header, "Language: ");
    if (!at) return "en";
    at += std::strlen("Language: ");
    std::string language(at, std::strcspn(at, "\n"));
    return language.empty() ? "en" : language;
}

const char* tr(const char* text) {
    if (!text || !*text) return text;
    const char* translated = dgettext(TEXT_DOMAIN, text);
    return translated && *translated ? translated : text;
}

const char* tr_n(const char* singular, const char* plural, unsigned long n) {
    const char* translated = dngettext(TEXT_DOMAIN, singular, plural, n);
    if (translated && *translated) return translated;
    return n == 1 ? singular : plural;
}

const char* tr_c(const char* context, const char* text) {
    // gettext joins a context to its text with an EOT character; an untranslated text comes
    // back as that joined key.
    std::string key = std::string(context) + '\004' + text;
    const char* translated = dgettext(TEXT_DOMAIN, key.c_str());
    if (!translated || translated == key.c_str() || !*translated || std::strcmp(translated, key.c_str()) == 0)
        return text;
    return translated;
}

namespace {

// The one character of a UTF-8 text, or -1 when it holds other than one character.
long Only_Character(const char* text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    long code = -1;
    int more = 0;
    if (p[0] < 0x80) {
        code = p[0];
    } else if ((p[0] & 0xE0) == 0xC0) {
        code = p[0] & 0x1F;
        more = 1;
    } else if ((p[0] & 0xF0) == 0xE0) {
        code = p[0] & 0x0F;
        more = 2;
    } else {
        return -1;
    }
    for (int i = 1; i <= more; ++i) {
        if ((p[i] & 0xC0) != 0x80) return -1;
        code = (code << 6) | (p[i] & 0x3F);
    }
    if (code == 0 || p[more + 1] != 0) return -1;
    return code;
}

// Lower case for the letters a hot key may be: ASCII and the Latin-1 letters.
long Lower(long code) {
    if (code >= 'A' && code <= 'Z') return code - 'A' + 'a';
    if (code >= 0xC0 && code <= 0xDE && code != 0xD7) return code + 0x20;
    return code;
}

}  // namespace

int Hot_Key(const char* label, const char* letter) {
    long code = Only_Character(tr_c(label, letter));
    if (code < 0 || code > 0xFF) code = Only_Character(letter);
    return static_cast<int>(Lower(code));
}

std::string tr_f(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = Format(Checked_Format(format, tr(format)), args);
    va_end(args);
    return text;
}

std::string tr_nf(const char* singular, const char* plural, unsigned long n, ...) {
    const char* english = n == 1 ? singular : plural;
    va_list args;
    va_start(args, n);
    std::string text = Format(Checked_Format(english, tr_n(singular, plural, n)), args);
    va_end(args);
    return text;
}

std::string Local_Time(const char* format, const std::tm& when) {
    char text[256];
    const std::size_t size = strftime_l(text, sizeof text, format, &when, Display_Locale());
    return std::string(text, size);
}

std::string Local_Number(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    std::string number = text;
    const char* point = nl_langinfo_l(RADIXCHAR, Display_Locale());
    if (point && *point && std::strcmp(point, ".") != 0) {
        if (const auto at = number.find('.'); at != std::string::npos) number.replace(at, 1, point);
    }
    return number;
}

bool Same_Conversions(const char* format, const char* translated) {
    if (format == translated) return true;
    const auto a = Conversions(format);
    const auto b = Conversions(translated);
    return a && b && *a == *b;
}

}  // namespace tolvane
