#include "base/language.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tolvane
