#include "base/language.h"

#include <gtest/gtest.h>

#include <locale.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/app_test_support.h"
#include "core/base/language_support.h"

namespace tolvane {
namespace {

// A damaged or careless catalogue must never make printf read an argument as what it is
// not: only a translation with the English format's conversions is used.
TEST(LanguageTest, ATranslatedFormatIsUsedOnlyWithTheEnglishConversions) {
    struct Case {
        const char* english;
        const char* translated;
        bool same;
    };
    const Case cases[] = {
        {"Day %d: %s", "Tag %d: %s", true},
        {"%s damaged %d pipes", "%2$d Rohre beschädigt (%1$s)", true},
        {"%s damaged %d pipes", "%d Rohre beschädigt (%s)", false},
        {"%d%% of the network", "%d %% du réseau", true},
        {"%zu games", "%zu Spiele", true},
        {"%zu games", "%d Spiele", false},
        {"%.1f P", "%.2f P", true},
        {"%.1f P", "%s P", false},
        {"Day %d", "Tag", false},
        {"Day %d", "Tag %d %d", false},
        {"%s", "%n", false},
        {"%s", "%", false},
        {"no number", "keine Zahl", true},
        {"%*d", "%*d", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.english) + " / " + c.translated);
        EXPECT_EQ(Same_Conversions(c.english, c.translated), c.same);
    }
}

TEST(LanguageTest, WithoutACatalogueTheEnglishTextsAreRead) {
    Choose_Language("/nonexistent");
    EXPECT_STREQ(tr("Restore Game"), "Restore Game");
    EXPECT_STREQ(tr_n("%d pipe", "%d pipes", 1), "%d pipe");
    EXPECT_STREQ(tr_n("%d pipe", "%d pipes", 3), "%d pipes");
    EXPECT_STREQ(tr_c("menu key: Restore Game", "R"), "R");
    EXPECT_EQ(tr_f("Day %d: %s", 12, "Storms"), "Day 12: Storms");
    EXPECT_EQ(tr_nf("%lu pipe lost", "%lu pipes lost", 2, 2ul), "2 pipes lost");
    EXPECT_EQ(Hot_Key("Restore Game", "R"), 'r');
    EXPECT_EQ(Current_Language(), "en");
}

namespace fs = std::filesystem;

const fs::path CATALOGUES = TOLVANE_TEST_LOCALE;

// One language as the tests' catalogues speak it.
struct Spoken {
    const char* language;  // LANGUAGE; empty for none
    const char* current;   // Current_Language()
    const char* play;      // "Play New Game"
    int play_key;          // its hot key
    const char* day;       // "Day %u: %s" with 12 and "Storms"
    const char* days;      // the plural "%s, %s, %ld day, %s"
};

const Spoken SPOKEN[] = {
    {"", "en", "Play New Game", 'n', "Day 12: Storms", "today, Beginner, 3 days, Won"},
    {"de", "de", "Spiel beginnen", 'b', "Tag 12: Storms", "today, Beginner, 3 Tage, Won"},
    {"fr_FR.UTF-8", "fr", "Nouvelle partie", 'p', "Storms (jour 12)", "today, Beginner, 3 jours, Won"},
    // A language with no catalogue reads English.
    {"eo", "en", "Play New Game", 'n', "Day 12: Storms", "today, Beginner, 3 days, Won"},
};

TEST(LanguageTest, EachLanguageReadsItsCatalogueAndAnUnknownOneReadsEnglish) {
    for (const Spoken& s : SPOKEN) {
        SCOPED_TRACE(std::string("LANGUAGE=") + s.language);
        testing::Spoken_Language speaking(s.language, CATALOGUES);
        EXPECT_EQ(Current_Language(), s.current);
        EXPECT_STREQ(tr("Play New Game"), s.play);
        EXPECT_EQ(Hot_Key("Play New Game", "N"), s.play_key);
        EXPECT_EQ(tr_f("Day %u: %s", 12u, "Storms"), s.day);
        EXPECT_EQ(tr_nf("%s, %s, %ld day, %s", "%s, %s, %ld days, %s", 3, "today", "Beginner", 3l, "Won"), s.days);
        // A text no catalogue has stays English.
        EXPECT_STREQ(tr("Exit"), "Exit");
    }
}

TEST(LanguageTest, TheSingularFollowsTheLanguagesOwnRule) {
    // French counts 0 as one; English and German do not.
    const auto zero_days = [] { return tr_nf("%s, %s, %ld day, %s", "%s, %s, %ld days, %s", 0, "a", "b", 0l, "c"); };
    {
        testing::Spoken_Language speaking("fr", CATALOGUES);
        EXPECT_EQ(zero_days(), "a, b, 0 jour, c");
    }
    {
        testing::Spoken_Language speaking("de", CATALOGUES);
        EXPECT_EQ(zero_days(), "a, b, 0 Tage, c");
    }
}

std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Write(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// A catalogue that cannot be read leaves every text English: never an empty text, never a
// crash, and formats filled as the English ones.
TEST(LanguageTest, ADamagedCatalogueReadsEnglish) {
    const std::string good = Read(CATALOGUES / "de" / "LC_MESSAGES" / "tolvane.mo");
    ASSERT_GT(good.size(), 64u);
    struct Damage {
        const char* name;
        std::string bytes;
    };
    std::string flipped = good;
    // The offset of the table of original texts, pointed far past the end.
    flipped[12] = '\x7f';
    flipped[13] = '\x7f';
    // A text's offset in the table of translations pointed past the end.
    std::string far_text = good;
    const auto word = [&](std::size_t at) {
        return static_cast<unsigned char>(good[at]) | static_cast<unsigned char>(good[at + 1]) << 8 |
               static_cast<unsigned char>(good[at + 2]) << 16 | static_cast<unsigned char>(good[at + 3]) << 24;
    };
    const std::size_t translations = word(16);
    far_text[translations + 12] = '\xff';
    far_text[translations + 13] = '\xff';
    // A hash entry naming a text beyond the tables.
    std::string far_hash = good;
    const std::size_t hash = word(24);
    ASSERT_GT(word(20), 0);
    for (std::size_t i = 0; i < 4 * static_cast<std::size_t>(word(20)); i += 4) far_hash[hash + i] = '\x7f';
    const Damage damages[] = {
        {"empty", ""},
        {"truncated header", good.substr(0, 10)},
        {"truncated tables", good.substr(0, 40)},
        {"truncated texts", good.substr(0, good.size() / 2)},
        {"garbage", std::string(4096, '\xa5')},
        {"text", "msgid \"Play New Game\"\nmsgstr \"Spiel beginnen\"\n"},
        {"table offset out of the file", flipped},
        {"text offset out of the file", far_text},
        {"hash entry past the texts", far_hash},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        testing::TempDir dir;
        Write(dir / "de" / "LC_MESSAGES" / "tolvane.mo", d.bytes);
        testing::Spoken_Language speaking("de", dir.path());
        EXPECT_STREQ(tr("Play New Game"), "Play New Game");
        EXPECT_STREQ(tr("Exit"), "Exit");
        EXPECT_EQ(tr_f("Day %u: %s", 12u, "Storms"), "Day 12: Storms");
        EXPECT_EQ(tr_nf("%s, %s, %ld day, %s", "%s, %s, %ld days, %s", 3, "a", "b", 3l, "c"), "a, b, 3 days, c");
        EXPECT_EQ(Hot_Key("Play New Game", "N"), 'n');
        EXPECT_EQ(Current_Language(), "en");
    }
}

TEST(LanguageTest, TranslationsWithOtherConversionsThanTheEnglishAreNotUsed) {
    testing::Spoken_Language speaking("de", fs::path(TOLVANE_TEST_LOCALE_DAMAGED) / "wrong-formats");
    // The careless catalogue is read: its plain texts are used.
    ASSERT_STREQ(tr("Play New Game"), "Spiel beginnen");
    EXPECT_EQ(tr_f("Day %u: %s", 12u, "Storms"), "Day 12: Storms");
    EXPECT_EQ(tr_f("Win the game by upgrading your city to tech level %u.", 5u),
              "Win the game by upgrading your city to tech level 5.");
    EXPECT_EQ(tr_f("Option '%s' needs a value", "--record"), "Option '--record' needs a value");
    EXPECT_EQ(tr_nf("%s, %s, %ld day, %s", "%s, %s, %ld days, %s", 1, "a", "b", 1l, "c"), "a, b, 1 day, c");
    EXPECT_EQ(tr_nf("%s, %s, %ld day, %s", "%s, %s, %ld days, %s", 2, "a", "b", 2l, "c"), "a, b, 2 days, c");
    // A hot key translated as more than one letter keeps the English one.
    EXPECT_EQ(Hot_Key("Play New Game", "N"), 'n');
}

// The number and date forms come from the desktop's locale (scripts/setup.sh generates the
// German and French ones); the messages' language plays no part in them.
TEST(LanguageTest, NumbersAndDatesAsDrawnTakeTheDesktopLocalesForm) {
    struct Case {
        const char* locale;
        const char* number;
        const char* date;
    };
    const Case cases[] = {
        {"de_DE.UTF-8", "12,9", "So  6 Dez 2026 09:05"},
        {"fr_FR.UTF-8", "12,9", "dim.  6 déc. 2026 09:05"},
        {"C.UTF-8", "12.9", "Sun  6 Dec 2026 09:05"},
    };
    std::tm when{};
    when.tm_year = 126;
    when.tm_mon = 11;
    when.tm_mday = 6;
    when.tm_wday = 0;
    when.tm_hour = 9;
    when.tm_min = 5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        if (locale_t probe = newlocale(LC_ALL_MASK, c.locale, nullptr)) {
            freelocale(probe);
        } else {
            ADD_FAILURE() << c.locale << " is not generated on this machine: source scripts/setup.sh";
            continue;
        }
        testing::Spoken_Language speaking("", CATALOGUES);
        ::setenv("LC_ALL", c.locale, 1);
        Choose_Language(CATALOGUES);
        EXPECT_EQ(Local_Number(12.94, 1), c.number);
        EXPECT_EQ(Local_Time("%a %e %b %Y %H:%M", when), c.date);
        // What the game writes keeps the C locale's point.
        char written[16];
        std::snprintf(written, sizeof written, "%.1f", 12.94);
        EXPECT_STREQ(written, "12.9");
    }
}

}  // namespace
}  // namespace tolvane
