// The tutorial's lessons in the player's language, from the tests' own catalogues.
#include <gtest/gtest.h>

#include <string>

#include "core/base/language_support.h"
#include "tutorial/tutor.h"

namespace tolvane {
namespace {

TEST(Tutor_Language, TheLessonsSpeakTheLanguageAndAnUnknownOneReadsEnglish) {
    struct Case {
        const char* language;
        const char* title;
        const char* text;  // the lesson's first line
    };
    const Case cases[] = {
        {"", "Welcome to Tolvane!", "This tutorial shows you how to play.\n"},
        {"de", "Willkommen bei Tolvane!", "Diese Einführung zeigt Ihnen das Spiel.\n"},
        {"fr", "Bienvenue dans Tolvane !", "Ce tutoriel vous apprend à jouer.\n"},
        {"eo", "Welcome to Tolvane!", "This tutorial shows you how to play.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("LANGUAGE=") + c.language);
        testing::Spoken_Language speaking(c.language, TOLVANE_TEST_LOCALE);
        const std::vector<Lesson> lessons = tutor::Script();
        ASSERT_FALSE(lessons.empty());
        EXPECT_EQ(lessons.front().title, c.title);
        EXPECT_TRUE(lessons.front().text.starts_with(c.text)) << lessons.front().text;
        // The lessons' names link them and are never translated.
        EXPECT_EQ(lessons.front().name, "welcome");
        // A lesson the catalogue lacks stays English, never empty.
        EXPECT_EQ(lessons[1].title, "Your City");
    }
}

}  // namespace
}  // namespace tolvane
