// The program in the player's language: --help and the command line's errors, the title
// menu with hot keys that follow the translated labels, the game's messages with their
// numbers, and a game recorded in German that plays back in French. The tests' own small
// catalogues (tests/data/locale) stand in for the translators' ones.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/program_support.h"

namespace tolvane::testing {
namespace {

const fs::path CATALOGUES = TOLVANE_TEST_LOCALE;
const fs::path REPLAY = fs::path(TOLVANE_BINARY_DIR) / "tolvane-replay";

// One way a desktop asks for a language, and what the program then says.
struct Desktop {
    const char* name;
    // The language variables as the desktop sets them; none unset.
    std::optional<std::string> lang, language;
    const char* usage;       // --help's first line
    const char* no_sound;    // --help's meaning of --no-sound
    const char* no_value;    // the error of --record without its file
    const char* new_game;    // the hot keys of Play New Game and of Beginner
    const char* beginner;
    const char* greeting;    // the game's first message, with its day
    const char* goal;        // the beginning of its second, with its day, before the level
};

const Desktop DESKTOPS[] = {
    {"English", std::nullopt, std::nullopt, "Usage: tolvane [OPTION]...", "play without sound",
     "Option '--record' needs a value", "n", "b", "Day 0: You are playing a Beginner game.",
     "Day 0: Win the game by upgrading your city to tech level "},
    // de_CH is not generated on the machine: the language still comes through.
    {"German", "de_CH.UTF-8", std::nullopt, "Aufruf: tolvane [OPTION]...", "ohne Ton spielen",
     "Die Option '--record' braucht einen Wert", "b", "a", "Tag 0: Sie spielen ein Spiel für Anfänger.",
     "Tag 0: Sie gewinnen, wenn Ihre Stadt die Technikstufe "},
    {"French", "C.UTF-8", "fr_FR", "Utilisation : tolvane [OPTION]...", "jouer sans le son",
     "L'option '--record' demande une valeur", "p", "d", "Vous jouez une partie de niveau Débutant. (jour 0)",
     "Gagnez en amenant votre ville au niveau technique "},
    // A language without a catalogue speaks English.
    {"Esperanto", "eo.UTF-8", "eo", "Usage: tolvane [OPTION]...", "play without sound",
     "Option '--record' needs a value", "n", "b", "Day 0: You are playing a Beginner game.",
     "Day 0: Win the game by upgrading your city to tech level "},
};

class LanguageTest : public WindowProgramTest {
  protected:
    static std::vector<std::pair<std::string, std::optional<std::string>>> Language_Env(const Desktop& d) {
        return {{"LC_ALL", std::nullopt},
                {"LC_MESSAGES", std::nullopt},
                {"LANG", d.lang},
                {"LANGUAGE", d.language},
                {"TOLVANE_LOCALE_DIR", CATALOGUES.string()}};
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> Env_In(const Desktop& d) const {
        auto env = Env();
        for (const auto& e : Language_Env(d)) env.push_back(e);
        return env;
    }

    pid_t Start_In(const Desktop& d, const std::vector<std::string>& args) {
        std::vector<std::string> argv{PROGRAM.string()};
        argv.insert(argv.end(), args.begin(), args.end());
        return Spawn(argv, Env_In(d), home / "terminal.txt", home.path());
    }
};

TEST_F(LanguageTest, HelpAndTheCommandLinesErrorsSpeakTheDesktopsLanguage) {
    for (const Desktop& d : DESKTOPS) {
        SCOPED_TRACE(d.name);
        ASSERT_EQ(Wait(Start_In(d, {"--help"})), 0);
        const std::vector<std::string> help = Lines(Terminal());
        ASSERT_FALSE(help.empty());
        EXPECT_EQ(help.front(), d.usage);
        EXPECT_NE(Terminal().find("  --no-sound   "), std::string::npos) << "the option's name is never translated";
        EXPECT_NE(Terminal().find(d.no_sound), std::string::npos) << Terminal();

        EXPECT_EQ(Wait(Start_In(d, {"--record"})), 1);
        EXPECT_NE(Terminal().find(d.no_value), std::string::npos) << Terminal();
    }
}

// The title menu's hot keys are the translated labels' letters, and the game that starts
// tells its messages, numbers and day in the language.
TEST_F(LanguageTest, TheTitleMenuAndTheGamesMessagesSpeakTheDesktopsLanguage) {
    for (const Desktop& d : DESKTOPS) {
        SCOPED_TRACE(d.name);
        // The game left by the last run would be offered first.
        fs::remove(home / ".tolvane.autosave.dat");
        const pid_t pid = Start_In(d, {"--no-sound", "--is-testing"});
        const std::string window = Find_Window(pid);
        ASSERT_FALSE(window.empty());
        Key(window, d.new_game);
        Key(window, d.beginner);
        ASSERT_TRUE(Wait_For_Output(pid, d.greeting)) << Output(pid);
        ASSERT_TRUE(Wait_For_Output(pid, d.goal)) << Output(pid);
        const std::string output = Output(pid);
        const auto goal = output.find(d.goal);
        ASSERT_NE(goal, std::string::npos) << output;
        const std::string level = output.substr(goal + std::string(d.goal).size(), 2);
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(level[0]))) << output;
        EXPECT_EQ(Close(pid), 0);
    }
}

// A game recorded in German plays back in French, in the window and headless: the language
// plays no part in what the recording holds.
TEST_F(LanguageTest, AGameRecordedInGermanPlaysBackInFrench) {
    const Desktop& german = DESKTOPS[1];
    const Desktop& french = DESKTOPS[2];
    const fs::path recording = home / "german.rec";
    auto env = Env_In(german);
    env.push_back({"TOLVANE_TEST_SEED", "4242"});
    pid_t pid = Spawn({PROGRAM.string(), "--no-sound", "--is-testing", "--record", recording.string(), "--challenge",
                       "beginner"},
                      env, home / "terminal.txt", home.path());
    std::string window = Find_Window(pid);
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(Wait_For_Output(pid, german.greeting));
    // Squares selected and chosen on the map, and a season brought on by a test key.
    for (const SurfacePosition at : {SurfacePosition{382, 382}, SurfacePosition{100, 100}, SurfacePosition{600, 300}})
        Click(window, at);
    Key(window, "F10");
    ASSERT_TRUE(Wait_For_Output(pid, "season has started.", std::chrono::seconds(90), 2));
    Click(window, {382, 382});
    EXPECT_EQ(Close(pid), 1) << "a recorded game ends with return code 1";

    // The short game plays back in the window to the recording's clean end.
    fs::remove(Crash_Log());
    pid = Spawn({PROGRAM.string(), "--no-sound", "--is-testing", "--playback", recording.string()}, Env_In(french),
                home / "terminal.txt", home.path());
    EXPECT_EQ(Wait(pid, std::chrono::seconds(300)), 0) << Read_File(Crash_Log()).value_or("");
    EXPECT_FALSE(fs::exists(Crash_Log()));

    EXPECT_EQ(Wait(Spawn({REPLAY.string(), "--messages", recording.string()}, Env_In(french), home / "replay.txt")),
              0);
    const std::string replayed = Read_File(home / "replay.txt").value_or("");
    // The headless game tells its seasons with the French day stamp, which puts the day last.
    EXPECT_NE(replayed.find("The Quiet season has started. (jour 0)"), std::string::npos) << replayed;
    EXPECT_NE(replayed.find("End of playback"), std::string::npos) << replayed;
}

}  // namespace
}  // namespace tolvane::testing
