// The message list: day stamps, the limit of five and the life of 200 ticks, the layout over
// the bottom-left corner, and drawing then undrawing leaving the surface as it was.
#include "canvas/mail.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/feedback.h"
#include "canvas/draw.h"
#include "canvas/font.h"
#include "canvas/render.h"
#include "canvas/resource.h"
#include "canvas/screen_height.h"
#include "screen/canvas/media_support.h"

namespace tolvane {
namespace {

class Mail_Test : public ::testing::Test {
  protected:
    Mail_Test() { testing_media::Use_Screen_At_768(dir.path()); }
    ~Mail_Test() override {
        Set_Screen_Height(768);
        The_Font() = Font{};
    }

    // Posts quietly: the texts still go to standard output, which the test swallows.
    void Post(Mail& mail, const std::string& text, Colour colour = MAIL_DEFAULT_COLOUR) {
        ::testing::internal::CaptureStdout();
        mail.New_Mail(text, colour);
        ::testing::internal::GetCapturedStdout();
    }

    static std::vector<unsigned char> Bytes(const SurfaceType& s) { return testing_media::Pixel_Bytes(s); }

    // A surface whose every pixel differs from its neighbours, so a misplaced restore shows.
    static SurfaceType Patterned(int w, int h, bool alpha) {
        SurfaceType s = alpha ? SurfaceType::Create(w, h) : SurfaceType::Create_Opaque(w, h);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                Set_Pixel(s, {x, y}, Colour4{(x * 7) % 256, (y * 13) % 256, (x + y) % 256, (x * y) % 256});
            }
        }
        return s;
    }

    testing_media::Text_Library ttf;
    testing_media::Temp_Dir dir;
};

TEST_F(Mail_Test, StampsTheTruncatedDayAndWritesTheTextToStandardOutput) {
    Mail mail;
    mail.Set_Day(12.9);
    ::testing::internal::CaptureStdout();
    mail.New_Mail("Game saved.");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Day 12: Game saved.\n");
    ASSERT_EQ(mail.messages.size(), 1u);
    EXPECT_EQ(mail.messages[0].text, "Day 12: Game saved.");
    EXPECT_EQ(mail.messages[0].colour, (Colour{128, 128, 128}));
    EXPECT_EQ(mail.messages[0].expiry_countdown, MSG_EXPIRY_TIME);
    EXPECT_GT(mail.messages[0].draw.width(), 1);

    mail.Set_Day(0.99);
    Post(mail, "second", {255, 0, 0});
    EXPECT_EQ(mail.Get_Messages(), "Day 12: Game saved.\nDay 0: second");
    EXPECT_EQ(mail.messages[1].colour, (Colour{255, 0, 0}));

    mail.Initialise();
    EXPECT_EQ(mail.Get_Messages(), "");
    EXPECT_EQ(mail.day, 0);
}

TEST_F(Mail_Test, KeepsTheNewestFiveAtTheNextTick) {
    Mail mail;
    for (int i = 0; i < 7; ++i) Post(mail, std::to_string(i));
    EXPECT_EQ(mail.messages.size(), 7u);  // all shown until the tick
    mail.Expire_Messages();
    EXPECT_EQ(mail.Get_Messages(), "Day 0: 2\nDay 0: 3\nDay 0: 4\nDay 0: 5\nDay 0: 6");
}

TEST_F(Mail_Test, AMessageLivesTwoHundredTicksAndNewerOnesKeepTheirOwnCountdown) {
    Mail mail;
    Post(mail, "old");
    for (int i = 0; i < 50; ++i) mail.Expire_Messages();
    Post(mail, "new");
    for (int i = 0; i < 149; ++i) mail.Expire_Messages();
    EXPECT_EQ(mail.messages.size(), 2u);
    mail.Expire_Messages();  // the 200th tick of "old"
    EXPECT_EQ(mail.Get_Messages(), "Day 0: new");
    EXPECT_EQ(mail.messages[0].expiry_countdown, 50);
    for (int i = 0; i < 49; ++i) mail.Expire_Messages();
    EXPECT_EQ(mail.messages.size(), 1u);
    mail.Expire_Messages();
    EXPECT_TRUE(mail.messages.empty());
    mail.Expire_Messages();  // an empty list stays empty
    EXPECT_TRUE(mail.messages.empty());
}

TEST_F(Mail_Test, StacksTheNewestLowestFromTheBottomLeftCorner) {
    Mail mail;
    Post(mail, "first");
    Post(mail, "second, longer");
    SurfaceType s = SurfaceType::Create_Opaque(400, 300);
    mail.Draw_Mail(s);
    const Message& older = mail.messages[0];
    const Message& newer = mail.messages[1];
    EXPECT_EQ(newer.area,
              (RectType{5, 300 - 5 - newer.draw.height(), newer.draw.width(), newer.draw.height()}));
    EXPECT_EQ(older.area.left, 5);
    EXPECT_EQ(older.area.bottom(), newer.area.top);
    // A line of text with its dark outline above and below.
    EXPECT_EQ(newer.area.height, TTF_FontHeight(Get_Font(20)) + 2 * Outline_Width(20));
}

TEST_F(Mail_Test, DrawThenUndrawLeavesTheSurfaceByteIdentical) {
    struct Case {
        const char* name;
        int w, h;
        bool alpha;
        int messages;
    };
    for (Case c : {Case{"opaque", 400, 300, false, 3}, Case{"with alpha", 400, 300, true, 3},
                   Case{"narrow and short: clipped on every side", 60, 50, false, 7},
                   Case{"more than five", 500, 400, false, 7}}) {
        SCOPED_TRACE(c.name);
        Mail mail;
        for (int i = 0; i < c.messages; ++i) Post(mail, "Message number " + std::to_string(i), {255, 255, 0});
        SurfaceType s = Patterned(c.w, c.h, c.alpha);
        const auto before = Bytes(s);
        mail.Draw_Mail(s);
        EXPECT_NE(Bytes(s), before);
        mail.Undraw_Mail(s);
        EXPECT_EQ(Bytes(s), before);
        // Undrawing twice, or after a new message arrived, changes nothing more.
        Post(mail, "late");
        mail.Undraw_Mail(s);
        EXPECT_EQ(Bytes(s), before);
        // The next frame, over pixels that changed meanwhile, gives back the new ones.
        s.Fill(Colour{10, 200, 30}, {0, c.h / 2, c.w, c.h - c.h / 2});
        const auto changed = Bytes(s);
        mail.Draw_Mail(s);
        mail.Undraw_Mail(s);
        EXPECT_EQ(Bytes(s), changed);
    }
}

TEST_F(Mail_Test, AnEmptyListDrawsNothing) {
    Mail mail;
    SurfaceType s = Patterned(100, 80, false);
    const auto before = Bytes(s);
    mail.Draw_Mail(s);
    mail.Undraw_Mail(s);
    EXPECT_EQ(Bytes(s), before);
    EXPECT_EQ(mail.Get_Messages(), "");
    SurfaceType none;
    mail.Draw_Mail(none);  // no surface: nothing happens
}

TEST_F(Mail_Test, TheCoreSinkPostsAndANewScreenHeightRendersAgain) {
    Install_Mail();
    The_Mail().Initialise();
    The_Mail().Set_Day(3);
    ::testing::internal::CaptureStdout();
    New_Mail("Pipe cannot be upgraded further.");
    New_Mail("Danger! The City needs more steam!", {255, 0, 0});
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Day 3: Pipe cannot be upgraded further.\nDay 3: Danger! The City needs more steam!\n");
    ASSERT_EQ(The_Mail().messages.size(), 2u);
    EXPECT_EQ(The_Mail().messages[1].colour, (Colour{255, 0, 0}));

    const int small = The_Mail().messages[0].draw.height();
    SurfaceType s = SurfaceType::Create_Opaque(400, 300);
    Draw_Mail(s);
    Set_Screen_Height(1080);
    EXPECT_GT(The_Mail().messages[0].draw.height(), small);
    EXPECT_EQ(The_Mail().messages[0].area, (RectType{0, 0, 1, 1}));
    EXPECT_FALSE(The_Mail().messages[0].drawn);

    Uninstall_Mail();
    New_Mail("not posted");
    EXPECT_EQ(The_Mail().messages.size(), 2u);
    The_Mail().Initialise();
}

}  // namespace
}  // namespace tolvane
