// The message list: day stamps, the limit of five and the life of 200 ticks, the layout over
// the bottom-left corner, and drawing then undrawing leaving the surface as it was.
#include "canvas/mail.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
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

TEST(Wrap_Text, BreaksBetweenWordsAndInsideAWordOnlyWhenItMust) {
    // Ten pixels a character.
    const auto measure = [](const std::string& s) { return static_cast<int>(s.size()) * 10; };
    const struct {
        const char* text;
        int width;
        std::vector<std::string> lines;
    } cases[] = {
        {"fits as it is", 130, {"fits as it is"}},
        {"two words", 50, {"two", "words"}},
        {"Storms destroyed a pipe west of the City", 200, {"Storms destroyed a", "pipe west of the", "City"}},
        {"abcdefghij", 40, {"abcd", "efgh", "ij"}},
        {"go abcdefgh", 50, {"go", "abcde", "fgh"}},
        // A character of several bytes is never split.
        {"\u00e9\u00e9\u00e9", 20, {"\u00e9", "\u00e9", "\u00e9"}},
        {"no room", 0, {"no room"}},
        {"", 10, {""}},
    };
    for (const auto& c : cases) EXPECT_EQ(Wrap_Text(c.text, c.width, measure), c.lines) << c.text;
}

TEST_F(Mail_Test, EveryMessageFitsAcrossTheMapAtEveryHeight) {
    const std::string longest_loss =
        "Storms destroyed 2 pipes south-east of the City, a steam maker north-north-west of the City, "
        "a node south-west of the City and 3 more.";
    const struct {
        const char* name;
        std::string text;
        bool wraps;
    } texts[] = {
        {"short", "Game saved.", false},
        {"a long loss message", longest_loss, true},
        {"one long word", std::string(150, 'W'), true},
    };
    for (const int height : {768, 1080, 2160}) {
        Set_Screen_Height(height);
        const int line = TTF_FontHeight(Get_Font(20)) + 2 * Outline_Width(20);
        for (const auto& t : texts) {
            SCOPED_TRACE(std::to_string(height) + " lines, " + t.name);
            Mail mail;
            Post(mail, t.text);
            // The map view is as wide as it is high.
            SurfaceType view = SurfaceType::Create_Opaque(height, height);
            mail.Show(view, view.Copy(), std::nullopt);
            const Message& m = mail.messages[0];
            EXPECT_EQ(m.area.width, m.draw.width()) << "cut at the edge";
            EXPECT_LE(m.area.right(), height - MSG_MARGIN);
            EXPECT_EQ(m.area.height > line, t.wraps);
            EXPECT_EQ(m.area.bottom(), height - MSG_MARGIN);
        }
    }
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

TEST_F(Mail_Test, StacksTheNewestLowestFromTheFloorAtTheLeft) {
    Mail mail;
    Post(mail, "first");
    Post(mail, "second, longer");
    SurfaceType s = SurfaceType::Create_Opaque(400, 300);
    for (const std::optional<int> floor : {std::optional<int>{}, std::optional<int>{200}}) {
        SCOPED_TRACE(floor ? "on a floor" : "at the foot");
        mail.Show(s, s.Copy(), std::nullopt, floor);
        const Message& older = mail.messages[0];
        const Message& newer = mail.messages[1];
        EXPECT_EQ(newer.area, (RectType{5, floor.value_or(300) - 5 - newer.draw.height(), newer.draw.width(),
                                        newer.draw.height()}));
        EXPECT_EQ(older.area.left, 5);
        EXPECT_EQ(older.area.bottom(), newer.area.top);
        // A line of text with its dark outline above and below.
        EXPECT_EQ(newer.area.height, TTF_FontHeight(Get_Font(20)) + 2 * Outline_Width(20));
        EXPECT_EQ(mail.Shown_Areas(), (std::vector<RectType>{older.area, newer.area}));
    }
}

// The view as a first showing of these messages over `layer` draws it: what every later
// showing must leave, however the view got there.
std::vector<unsigned char> Fresh_View(const Mail& mail, const SurfaceType& layer, std::optional<int> floor = {}) {
    Mail fresh;
    fresh.messages = mail.messages;
    for (Message& m : fresh.messages) m.shown = false;
    SurfaceType view = layer.Copy();
    fresh.Show(view, layer, std::nullopt, floor);
    return testing_media::Pixel_Bytes(view);
}

TEST_F(Mail_Test, KeepsTheNewestFiveAtEveryMoment) {
    // While paused no tick comes: the list must keep to five all the same.
    Mail mail;
    SurfaceType layer = Patterned(400, 300, false);
    SurfaceType view = layer.Copy();
    for (int i = 0; i < 7; ++i) {
        Post(mail, std::to_string(i));
        EXPECT_LE(mail.messages.size(), static_cast<std::size_t>(MSG_MAX));
        mail.Show(view, layer, std::vector<RectType>{});
    }
    EXPECT_EQ(mail.Get_Messages(), "Day 0: 2\nDay 0: 3\nDay 0: 4\nDay 0: 5\nDay 0: 6");
    // The ones dropped gave their place back: the view shows just the five.
    EXPECT_EQ(Bytes(view), Fresh_View(mail, layer));
    mail.Expire_Messages();
    EXPECT_EQ(mail.messages.size(), 5u);
}

TEST_F(Mail_Test, TheViewIsAlwaysTheLayerWithTheMessagesOverIt) {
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
        mail.Expire_Messages();
        SurfaceType layer = Patterned(c.w, c.h, c.alpha);
        SurfaceType view = layer.Copy();
        mail.Show(view, layer, std::nullopt);
        ASSERT_NE(Bytes(view), Bytes(layer));
        EXPECT_EQ(Bytes(view), Fresh_View(mail, layer));

        // Nothing changed: a second showing leaves the view as it is.
        EXPECT_TRUE(mail.Show(view, layer, std::vector<RectType>{}).empty());
        EXPECT_EQ(Bytes(view), Fresh_View(mail, layer));

        // The layer changed under the messages in two areas that overlap each other, copied to
        // the view as the game copies them: the shared part is not blended twice.
        const std::vector<RectType> changed{{0, c.h / 2, c.w, c.h / 4}, {c.w / 4, c.h / 3, c.w / 2, c.h / 2}};
        for (const RectType& area : changed) {
            layer.Fill(Colour{10, 200, 30}, area);
            view.Copy_Pixels(layer, area, area.topleft());
        }
        EXPECT_TRUE(mail.Show(view, layer, changed).empty());
        EXPECT_EQ(Bytes(view), Fresh_View(mail, layer));

        // A new message moves the stack up: the areas it left and took are reported.
        const std::vector<RectType> before = mail.Shown_Areas();
        Post(mail, "late", {255, 0, 0});
        const std::vector<RectType> touched = mail.Show(view, layer, std::vector<RectType>{});
        EXPECT_EQ(Bytes(view), Fresh_View(mail, layer));
        for (const RectType& area : before) EXPECT_NE(std::find(touched.begin(), touched.end(), area), touched.end());
        for (const RectType& area : mail.Shown_Areas())
            EXPECT_NE(std::find(touched.begin(), touched.end(), area), touched.end());

        // Raised onto a floor, and back down.
        mail.Show(view, layer, std::vector<RectType>{}, c.h / 2);
        EXPECT_EQ(Bytes(view), Fresh_View(mail, layer, c.h / 2));
        mail.Show(view, layer, std::vector<RectType>{});
        EXPECT_EQ(Bytes(view), Fresh_View(mail, layer));

        // Once every message has expired, the view is the layer again.
        for (int i = 0; i < MSG_EXPIRY_TIME; ++i) mail.Expire_Messages();
        ASSERT_TRUE(mail.messages.empty());
        const std::vector<RectType> gone = mail.Show(view, layer, std::vector<RectType>{});
        EXPECT_FALSE(gone.empty());
        EXPECT_EQ(Bytes(view), Bytes(layer));
    }
}

TEST_F(Mail_Test, InitialisingGivesTheLayerBackWhereMessagesWere) {
    Mail mail;
    Post(mail, "one");
    Post(mail, "two");
    SurfaceType layer = Patterned(300, 200, false);
    SurfaceType view = layer.Copy();
    mail.Show(view, layer, std::nullopt);
    const std::vector<RectType> shown = mail.Shown_Areas();
    mail.Initialise();
    EXPECT_EQ(mail.Show(view, layer, std::vector<RectType>{}), shown);
    EXPECT_EQ(Bytes(view), Bytes(layer));
}

TEST_F(Mail_Test, AnEmptyListDrawsNothing) {
    Mail mail;
    SurfaceType layer = Patterned(100, 80, false);
    SurfaceType view = layer.Copy();
    EXPECT_TRUE(mail.Show(view, layer, std::nullopt).empty());
    EXPECT_EQ(Bytes(view), Bytes(layer));
    EXPECT_EQ(mail.Get_Messages(), "");
    SurfaceType none;
    Post(mail, "no surface");
    EXPECT_TRUE(mail.Show(none, layer, std::nullopt).empty());  // no surface: nothing happens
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
    Show_Mail(s, s.Copy(), std::nullopt);
    ASSERT_TRUE(The_Mail().messages[0].shown);
    Set_Screen_Height(1080);
    EXPECT_GT(The_Mail().messages[0].draw.height(), small);
    EXPECT_FALSE(The_Mail().messages[0].shown);

    Uninstall_Mail();
    New_Mail("not posted");
    EXPECT_EQ(The_Mail().messages.size(), 2u);
    The_Mail().Initialise();
}

}  // namespace
}  // namespace tolvane
