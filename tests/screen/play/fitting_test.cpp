// Longer translations in the play screens' fixed spaces at 768 lines: with every text 40 %
// longer, as German and French often are, the control panel's buttons, the stats panels, the
// key help, the viewer's strip, the pause notice and the menus keep their texts whole, inside
// their spaces and clear of each other.
#include <SDL.h>
#include <SDL_image.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <libintl.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/language.h"
#include "canvas/draw.h"
#include "canvas/draw_effects.h"
#include "canvas/font.h"
#include "canvas/menu.h"
#include "canvas/resource.h"
#include "canvas/screen_height.h"
#include "canvas/stats.h"
#include "game/game_data.h"
#include "play/game.h"
#include "play/key_help.h"
#include "play/review.h"
#include "play/save_menu.h"
#include "play/text_fit.h"
#include "play/ui.h"
#include "play/watch_strip.h"
#include "screen/canvas/media_support.h"
#include "world/map_items.h"

namespace tolvane {
namespace {

// The stand-in catalogue: while on, gettext answers every text with the English text and 40 %
// more of it (that again, for a few tests), in words of up to eight letters with accents, so
// that texts are measured and broken as a long translation would be. Printf conversions and
// "&" marks stay as they are; a hot key's one letter stays English. `long_texts` is how many
// times each text is lengthened: none while off.
int long_texts = 0;

std::string Lengthened(const std::string& english) {
    static const char* const FILLER[] = {"l", "ä", "n", "g", "é", "r", "w", "o"};
    const std::size_t extra = (english.size() * 2 + 4) / 5;
    std::string text = english;
    for (std::size_t i = 0; i < extra; ++i) text += (i % 9 == 0) ? " " : FILLER[i % 8];
    return text;
}

const char* Long_Text(const char* msgid) {
    static std::map<std::string, std::string> texts;
    // A context comes joined to its text by an EOT character.
    const char* eot = std::strchr(msgid, '\004');
    const std::string english = eot ? eot + 1 : msgid;
    if (english.size() <= 1) return msgid;
    auto [it, added] = texts.try_emplace(std::to_string(long_texts) + '\001' + msgid);
    if (added) {
        it->second = english;
        for (int i = 0; i < long_texts; ++i) it->second = Lengthened(it->second);
    }
    return it->second.c_str();
}

struct Long_Texts {
    explicit Long_Texts(int times = 1) { long_texts = times; }
    ~Long_Texts() { long_texts = 0; }
};

}  // namespace
}  // namespace tolvane

// The language module's calls reach these first; with the stand-in off they go on to the
// C library's.
extern "C" char* dgettext(const char* domain, const char* msgid) noexcept {
    if (tolvane::long_texts > 0 && msgid && *msgid) return const_cast<char*>(tolvane::Long_Text(msgid));
    using Real = char* (*)(const char*, const char*);
    static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "dgettext"));
    return real(domain, msgid);
}

extern "C" char* dngettext(const char* domain, const char* one, const char* many, unsigned long n) noexcept {
    if (tolvane::long_texts > 0 && one && many)
        return const_cast<char*>(tolvane::Long_Text(n == 1 ? one : many));
    using Real = char* (*)(const char*, const char*, const char*, unsigned long);
    static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "dngettext"));
    return real(domain, one, many, n);
}

namespace tolvane {
namespace {

using testing_media::Temp_Dir;
using testing_media::Text_Library;

// The program's pictures at their own size (32 pixels square), plain, and the system font,
// on a 1024 x 768 window's layout.
class Fitting : public ::testing::Test {
  protected:
    void SetUp() override {
        testing_media::Make_Data_Dir(dir.path(), false);
        for (Images image : ALL_IMAGES) {
            SurfaceType picture = SurfaceType::Create_Opaque(32, 32);
            picture.Fill(Colour{60, 60, 70});
            ASSERT_EQ(IMG_SavePNG(picture.sdl(), (dir.path() / std::string(Image_File(image))).c_str()), 0);
        }
        testing_media::Use_Fresh_Resources(dir.path());
        No_Sound();
        Initialise();
        The_Font() = Font{};
        Set_Screen_Height(768);
        layout = Compute_Layout(1024, 768, 192, 102);
    }
    void TearDown() override {
        The_Font() = Font{};
        Resources() = Resource{};
    }

    Text_Library ttf;
    Temp_Dir dir;
    Game_Layout layout;
};

Colour4 At(const SurfaceType& s, int x, int y) { return *Get_Pixel(s, {x, y}); }

bool Lit(const SurfaceType& s, int x, int y) {
    const Colour4 c = At(s, x, y);
    return c.r != 0 || c.g != 0 || c.b != 0;
}

bool Inside(const RectType& outer, const RectType& inner) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right() <= outer.right() &&
           inner.bottom() <= outer.bottom();
}

// Where `drawn` differs from `blank`, as a list of pixels.
std::vector<SurfacePosition> Differences(const SurfaceType& drawn, const SurfaceType& blank) {
    std::vector<SurfacePosition> out;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            if (At(drawn, x, y) != At(blank, x, y)) out.push_back({x, y});
        }
    }
    return out;
}

// Whether any pixel of the outermost columns (and, with `foot`, the last row) is lit: text
// that reaches the edge of its panel is cut there.
bool Touches_Edge(const SurfaceType& panel, bool foot) {
    for (int y = 0; y < panel.height(); ++y) {
        if (Lit(panel, 0, y) || Lit(panel, panel.width() - 1, y)) return true;
    }
    for (int x = 0; foot && x < panel.width(); ++x) {
        if (Lit(panel, x, panel.height() - 1)) return true;
    }
    return false;
}

// Checks the labels of a control panel `width` wide made of `items`, against the same panel
// without labels: each stays on its button, whole and clear of the button's picture, and no
// button grows taller than the English one.
void Expect_Labels_On_Their_Buttons(const std::vector<MenuItem>& items, int width, int english_height) {
    const std::unique_ptr<Enhanced_Menu> panel = Make_Control_Panel(width, items);
    std::vector<MenuItem> unlabelled = items;
    for (MenuItem& item : unlabelled) {
        if (item.label) item.label = "";
    }
    const std::unique_ptr<Enhanced_Menu> blank = Make_Control_Panel(width, unlabelled);
    ASSERT_EQ(panel->control_rects, blank->control_rects);
    EXPECT_EQ(panel->surf_store.height(), english_height);

    const int m = Get_Scaled_Size(8);
    const int picture_w = Scale_Image(Load_Image(Images::bricks)).width();
    // Each pixel of a label: on which button, and whether over the button's picture.
    std::map<MenuCommand, int> label_pixels, over_picture;
    int off_buttons = 0;
    for (const SurfacePosition& p : Differences(panel->surf_store, blank->surf_store)) {
        const ControlRectType* button = nullptr;
        for (const ControlRectType& b : panel->control_rects) {
            if (b.rect.Inflate(-2, -2).Contains(p)) button = &b;
        }
        if (!button) {
            ++off_buttons;
            continue;
        }
        ++label_pixels[button->command];
        if (panel->pictures.contains(button->command) && p.x < button->rect.left + m + picture_w) {
            ++over_picture[button->command];
        }
    }
    EXPECT_EQ(off_buttons, 0);
    for (const MenuItem& item : items) {
        if (!item.command) continue;
        EXPECT_GT(label_pixels[*item.command], 20) << *item.label;
        EXPECT_EQ(over_picture[*item.command], 0) << *item.label;
    }
}

TEST_F(Fitting, TheControlPanelsLabelsStayOnTheirButtonsClearOfThePictures) {
    const int width = layout.controls_rect.width;
    const std::unique_ptr<Enhanced_Menu> english = Make_Control_Panel(width);
    // In English every label is drawn by the menu, as on any menu.
    EXPECT_EQ(english->options, Control_Panel_Items());
    const int english_height = english->surf_store.height();
    {
        SCOPED_TRACE("40 % longer");
        const Long_Texts long_texts;
        Expect_Labels_On_Their_Buttons(Control_Panel_Items(), width, english_height);
    }
    // Labels more than twice as long take two lines.
    std::vector<MenuItem> longest = Control_Panel_Items();
    for (MenuItem& item : longest) {
        if (item.label) *item.label = Lengthened(Lengthened(Lengthened(*item.label)));
    }
    SCOPED_TRACE("on two lines");
    Expect_Labels_On_Their_Buttons(longest, width, english_height);
}

TEST_F(Fitting, TheStatsPanelsLinesStayInsideThePanel) {
    const Long_Texts long_texts;
    City_Node city({25, 25});
    for (const std::optional<double> countdown : {std::optional<double>(), std::optional<double>(60.5)}) {
        SCOPED_TRACE(countdown ? "a countdown" : "no countdown");
        Frame_State frame;
        frame.avw = 120;
        frame.wu_unused = 87;
        frame.countdown = countdown;
        std::vector<StatTuple> lines = City_Panel_Lines(city, frame);
        SurfaceType panel =
            SurfaceType::Create_Opaque(layout.global_stats_rect.width, layout.global_stats_rect.height);
        panel.Fill(Colour{0, 0, 0});
        Fit_Stat_Lines(lines, panel.width());
        Draw_Stats_Window(panel, lines);
        EXPECT_FALSE(Touches_Edge(panel, true));
    }
    // The selection's panel: a line of the screen's own under a building's.
    std::vector<StatTuple> lines = {{Colour{255, 0, 0}, 15, std::string(tr("Not connected to network"))}};
    SurfaceType panel = SurfaceType::Create_Opaque(layout.stats_rect.width, layout.stats_rect.height);
    panel.Fill(Colour{0, 0, 0});
    Fit_Stat_Lines(lines, panel.width());
    Draw_Stats_Window(panel, lines);
    EXPECT_FALSE(Touches_Edge(panel, true));
}

TEST_F(Fitting, TheKeyHelpsColumnsStayInsideThePanelAndApart) {
    const Long_Texts long_texts;
    const int side = layout.game_screen_rect.height;
    const struct {
        const char* name;
        std::vector<Key_Help_Row> rows;
    } cases[] = {
        {"the game's keys", Game_Key_Rows()},
        {"the viewer's keys", Watch_Key_Rows()},
        {"the in-game menu", Menu_Screen_Key_Rows(In_Game_Menu_Items(false))},
        {"the end menu", Menu_Screen_Key_Rows(End_Menu_Items())},
    };
    const int pad = Get_Scaled_Size(12);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Key_Help_Layout help =
            Lay_Out_Key_Help(tr("Keys and buttons"), c.rows, side, tr(KEY_HELP_FOOT_PAUSED));
        EXPECT_LE(help.width, side);
        EXPECT_LE(help.height, side);
        const RectType inside{pad / 2, pad / 2, help.width - pad, help.height - pad};
        for (std::size_t i = 0; i < help.texts.size(); ++i) {
            const RectType& a = help.texts[i].at;
            EXPECT_TRUE(Inside(inside, a)) << "text " << i;
            for (std::size_t j = i + 1; j < help.texts.size(); ++j) {
                EXPECT_FALSE(a.Overlaps(help.texts[j].at)) << "texts " << i << " and " << j;
            }
        }
    }
}

TEST_F(Fitting, TheViewersStripKeepsItsTextsApartAndItsStatusAcross) {
    const Long_Texts long_texts;
    const int side = layout.game_screen_rect.height;
    Watch_Pace pace;
    pace.speed = 0;
    const std::string pace_label(pace.Label());
    Watch_View view;
    view.day = 1234;
    view.last_day = 5678;
    view.season = "Quiet";
    view.pace = pace_label;
    view.status = Strip_Status_Lines(
        {tr("Playback error:"),
         "The recording is damaged at frame 123456: its packet of actions is shorter than "
         "its header says, and nothing after it can be read, so the game stops at this frame"},
        side);
    const RectType area = Strip_Area(side, static_cast<int>(view.status.size()));
    const int pad = Get_Scaled_Size(8);
    for (const std::string& line : view.status) EXPECT_LE(Text_Width(line, 12), side - 2 * pad) << line;
    const int row_top = area.top + pad + static_cast<int>(view.status.size()) * Get_Scaled_Size(20);
    const Strip_Row row = Lay_Out_Strip_Row(view, area, row_top);
    for (const RectType& text : {row.day, row.season, row.pace}) EXPECT_TRUE(Inside(area, text));
    EXPECT_LE(row.day.right(), row.season.left);
    EXPECT_LE(row.season.right(), row.pace.left);
}

TEST_F(Fitting, ThePauseNoticeStaysOnTheMap) {
    const Long_Texts long_texts;
    Pause_Reasons reasons;
    reasons.Set(Pause_Reason::FOCUS, true);
    const int side = layout.game_screen_rect.height;
    SurfaceType map = SurfaceType::Create_Opaque(side, side);
    map.Fill(Colour{0, 0, 0});
    Draw_Pause_Notice(map, Pause_Reason_Line(reasons));
    EXPECT_FALSE(Touches_Edge(map, false));
}

TEST_F(Fitting, TheReviewsWordsStayInTheirBoxesAndApart) {
    SurfaceType screen = SurfaceType::Create_Opaque(1024, 768);
    // 40 % longer, and nearly three times as long, where the review's texts take a smaller font.
    for (const auto& [times, win] :
         {std::pair{1, true}, std::pair{1, false}, std::pair{3, true}, std::pair{3, false}}) {
        const Long_Texts long_texts(times);
        Review_Summary summary;
        summary.win = win;
        summary.challenge = MenuCommand::INTERMEDIATE;
        summary.day = 1234;
        summary.total_steam = 123456.7;
        summary.wu_integral = 98765;
        for (int graph = 0; graph < NUMBER_OF_GRAPHS; ++graph) {
            SCOPED_TRACE(std::to_string(times) +
                         (win ? " times longer, won, graph " : " times longer, lost, graph ") +
                         std::to_string(graph));
            const Review_Layout review = Draw_Review(screen, summary, graph, {});
            // The headline, its thanks, the summary's heading, five labels and five values,
            // and the graph's heading.
            ASSERT_EQ(review.texts.size(), 14u);
            for (std::size_t i = 0; i < review.texts.size(); ++i) {
                const RectType& a = review.texts[i];
                EXPECT_TRUE(Inside(screen.Rect(), a)) << "text " << i;
                if (i >= 2 && i < 13) {
                    EXPECT_TRUE(Inside(review.summary, a)) << "text " << i;
                }
                for (std::size_t j = i + 1; j < review.texts.size(); ++j) {
                    EXPECT_FALSE(a.Overlaps(review.texts[j])) << "texts " << i << " and " << j;
                }
            }
            EXPECT_TRUE(Inside(review.window, review.texts.back()));
        }
    }
}

TEST_F(Fitting, TheMenusStayOnTheScreen) {
    const Long_Texts long_texts;
    const testing_media::Temp_Dir home;
    const char* old_home = std::getenv("HOME");
    const std::string saved_home = old_home ? old_home : "";
    setenv("HOME", home.path().c_str(), 1);
    const struct {
        const char* name;
        std::vector<MenuItem> items;
    } cases[] = {
        {"the in-game menu", In_Game_Menu_Items(false)},
        {"the end menu", End_Menu_Items()},
        {"the slot menu", Save_Menu_Items(true)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Menu menu(c.items);
        EXPECT_LE(menu.surf_store.width(), 1024);
        EXPECT_LE(menu.surf_store.height(), 768);
    }
    if (old_home) {
        setenv("HOME", saved_home.c_str(), 1);
    } else {
        unsetenv("HOME");
    }
}

TEST_F(Fitting, ASlotsLabelIsDrawnFromItsPartsInThePlayersLanguage) {
    const std::string stored = Slot_Label(42, "Storm", MenuCommand::EXPERT, "Tue Dec 15 10:00:00 2026");
    const std::string older = "Day 42 - Storm season - Tue Dec 15 10:00:00 2026";
    // In English the drawn label is the stored one.
    EXPECT_EQ(Shown_Slot_Label(stored), stored);
    EXPECT_EQ(Shown_Slot_Label(older), older);
    // The parts in another language; the time (which Save_Menu's tests draw in each language)
    // is one the game would not write, so that it stands as stored.
    const Long_Texts long_texts;
    const struct {
        const char* name;
        std::string stored;
        std::string shown;
    } cases[] = {
        {"a label of its parts", Slot_Label(42, "Storm", MenuCommand::EXPERT, "10:00"),
         tr_f("Day %d - %s - %s - %s", 42, tr_f("%s season", tr_c("season name", "Storm")).c_str(),
              tr("Expert"), "10:00")},
        {"an older label without the level", "Day 42 - Storm season - 10:00",
         tr_f("Day %d - %s - %s", 42, tr_f("%s season", tr_c("season name", "Storm")).c_str(), "10:00")},
        {"an unknown season", "Day 42 - Rain season - Expert - Tue", "Day 42 - Rain season - Expert - Tue"},
        {"an unknown level", "Day 42 - Storm season - Easy - Tue",
         tr_f("Day %d - %s - %s", 42, tr_f("%s season", tr_c("season name", "Storm")).c_str(), "Easy - Tue")},
        {"a day of leading zeros", "Day 042 - Storm season - Expert - Tue",
         "Day 042 - Storm season - Expert - Tue"},
        {"no day", "Day - Storm season - Expert - Tue", "Day - Storm season - Expert - Tue"},
        {"another text", "My game", "My game"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Shown_Slot_Label(c.stored), c.shown);
    }
}

}  // namespace
}  // namespace tolvane
