// Nothing the game stores depends on the player's language: a whole game recorded in German,
// French and English gives the same recording and the same save, and a German recording
// plays back in French bit for bit.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "base/feedback.h"
#include "core/base/language_support.h"
#include "core/game/recording_tools.h"
#include "core/game/scratch_home.h"
#include "game/driver.h"
#include "game/save_game.h"
#include "game/scripted_player.h"

namespace tolvane {
namespace {

using namespace testing_support;

// The seed of the Peaceful game that the upgrading builder wins (as in the whole-game tests).
constexpr std::uint32_t SEED_WON = 1;

std::vector<char> Bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Played_In {
    const char* language;
    const char* upgraded;  // the game's first message, in that language
};

const Played_In LANGUAGES[] = {
    {"", "City upgraded to level 2 of 12!"},
    {"de", "Die Stadt ist auf Stufe 2 von 12 ausgebaut!"},
    {"fr", "Sur 12 niveaux, la Ville atteint le niveau 2 !"},
};

TEST(Files_In_Every_Language, AWholeGameRecordsAndSavesTheSameBytesInEveryLanguage) {
    Scratch_Home home;
    std::vector<std::vector<char>> recordings, saves;
    std::string german, english_sysinfo;
    Game_Outcome german_game;
    for (const Played_In& played : LANGUAGES) {
        SCOPED_TRACE(std::string("LANGUAGE=") + played.language);
        testing::Spoken_Language speaking(played.language, TOLVANE_TEST_LOCALE);
        std::vector<std::string> mail;
        const Mail_Sink before = Set_Mail_Sink([&mail](const std::string& text, Colour) { mail.push_back(text); });
        Builder_Script builder(true);
        const std::string name = std::string("language-") + (*played.language ? played.language : "en") + ".rec";
        const Game_Outcome recorded = Record_Game(name, MenuCommand::PEACEFUL, std::ref(builder), 2000.0, SEED_WON);
        Set_Mail_Sink(before);
        ASSERT_TRUE(recorded.won) << "the game was not played to its end";
        // The game really spoke the language while it was recorded.
        ASSERT_FALSE(mail.empty());
        EXPECT_EQ(mail.front(), played.upgraded);
        recordings.push_back(Bytes(recorded.file));
        if (std::string(played.language) == "de") {
            german = recorded.file;
            german_game = recorded;
        }

        // The same game saved: the state of its first 30 days, with the label the caller gives.
        Driver_Options options;
        options.mode = PlayMode::PLAYBACK;
        options.playback_file = recorded.file;
        Driver driver(options);
        driver.Run_Until_Day(30.0);
        // The system text opens with the time the game was made, which differs from run to
        // run but must be written in English; past it the saves are compared whole.
        std::string& sysinfo = driver.Game().sysinfo;
        EXPECT_TRUE(std::regex_search(sysinfo, std::regex("^(Mon|Tue|Wed|Thu|Fri|Sat|Sun) "
                                                          "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) ")))
            << sysinfo;
        if (english_sysinfo.empty()) english_sysinfo = sysinfo;
        sysinfo = english_sysinfo;
        ASSERT_EQ(Save(driver.Game(), MenuCommand::SAVE0, "Peaceful - Day 30"), std::nullopt);
        saves.push_back(Bytes(home.Slot_File(0)));
    }
    ASSERT_EQ(recordings.size(), 3u);
    EXPECT_EQ(recordings[1], recordings[0]) << "German and English recordings differ";
    EXPECT_EQ(recordings[2], recordings[0]) << "French and English recordings differ";
    ASSERT_FALSE(saves[0].empty());
    EXPECT_EQ(saves[1], saves[0]) << "German and English saves differ";
    EXPECT_EQ(saves[2], saves[0]) << "French and English saves differ";

    // Recorded in German, played back in French: every value checked to the recorded end.
    testing::Spoken_Language speaking("fr", TOLVANE_TEST_LOCALE);
    Expect_Same_Game(german_game, Play_Back(german));
}

}  // namespace
}  // namespace tolvane
