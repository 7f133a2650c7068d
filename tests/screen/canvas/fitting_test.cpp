// The texts of the messages and the stats panel fit where they are drawn at 768 lines in
// every language of po/LINGUAS, and the measuring reports every text that does not.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/feedback.h"
#include "base/language.h"
#include "canvas/mail.h"
#include "game/driver.h"
#include "game/scripted_player.h"
#include "play/game.h"
#include "screen/canvas/fitting_support.h"
#include "screen/canvas/media_support.h"

namespace tolvane::testing_media {
namespace {

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

TEST(Fitting, EveryTextWiderThanItsRoomIsReportedWithItsLanguageAndPlace) {
    const std::vector<std::string> misfits = Misfits({[] {
        return std::vector<Drawn_Text>{{"Test place", "Wide", Text_Width("Wide", 20), Text_Width("Wide", 20) - 1},
                                       {"Test place", "Narrow", Text_Width("Narrow", 20), 1000},
                                       {"Other place", "Exact", 40, 40}};
    }});
    const std::vector<std::string> languages = Fitting_Languages();
    ASSERT_EQ(languages.front(), "");
    ASSERT_EQ(misfits.size(), languages.size()) << Joined(misfits);
    EXPECT_TRUE(misfits.front().starts_with("en: Test place: 'Wide' is ")) << misfits.front();
    for (std::size_t i = 1; i < languages.size(); ++i)
        EXPECT_TRUE(misfits[i].starts_with(languages[i] + ": Test place: 'Wide'")) << misfits[i];
}

TEST(Fitting, WrappedTextIsTooWideOnlyWhereOneWordIs) {
    Fonts_At_768 fonts;
    const int word = Text_Width("Dampferzeugerleitungen", 20);
    const std::vector<Drawn_Text> lines =
        Wrapped_Lines("Messages", "ein Dampferzeugerleitungen und\nzwei", 20, word - 1);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1].text, "Dampferzeugerleitungen");
    EXPECT_GT(lines[1].width, lines[1].room);
    EXPECT_LE(lines[0].width, lines[0].room);
    EXPECT_EQ(lines[3].text, "zwei");
}

// The messages of an Expert game's first seasons (losses with their places included) and
// the stats panel's lines for the City, a steam maker, a node and a pipe.
std::vector<Drawn_Text> Game_Texts() {
    std::vector<std::string> mail;
    const Mail_Sink before = Set_Mail_Sink([&mail](const std::string& text, Colour) { mail.push_back(text); });
    Driver_Options options;
    options.level = MenuCommand::EXPERT;
    options.seed = 4;
    options.test_mode = true;
    Driver driver(options);
    Builder_Script builder;
    driver.Set_Script(std::ref(builder));
    driver.Run_Until_Day(135.0);
    Set_Mail_Sink(before);
    // The game reached the alien season, and its losses were told.
    EXPECT_EQ(driver.Game().season, Season::ALIEN);
    EXPECT_GE(mail.size(), 3u);

    std::vector<Drawn_Text> texts;
    // The messages are stamped with the day and wrapped across the map.
    const int message_room = 768 - 2 * MSG_MARGIN;
    for (const std::string& text : mail) {
        for (Drawn_Text& line :
             Wrapped_Lines("Messages", tr_f("Day %u: %s", 135u, text.c_str()), MESSAGE_FONT_SIZE, message_room))
            texts.push_back(std::move(line));
    }
    const int panel_room = Compute_Layout(1024, 768, 100, 100).stats_rect.width;
    std::vector<std::vector<StatTuple>> panels{driver.Game().Default_Stats(1.0), driver.Game().Brief_Stats(1.0)};
    const Network& net = *driver.Game().net;
    panels.push_back(net.hub->Get_Information());
    for (const auto& node : net.node_list) panels.push_back(node->Get_Information());
    for (const auto& pipe : net.pipe_list) panels.push_back(pipe->Get_Information());
    for (const auto& lines : panels) {
        for (const StatTuple& line : lines) {
            const auto* text = std::get_if<std::string>(&line.content);
            if (!text || !line.size) continue;
            texts.push_back({"Stats panel", *text, Text_Width(*text, *line.size), panel_room});
        }
    }
    EXPECT_GE(texts.size(), 20u);
    return texts;
}

TEST(Fitting, TheMessagesAndTheStatsPanelFitInEveryLanguage) {
    const std::vector<std::string> misfits = Misfits({Game_Texts});
    EXPECT_TRUE(misfits.empty()) << Joined(misfits);
}

}  // namespace
}  // namespace tolvane::testing_media
