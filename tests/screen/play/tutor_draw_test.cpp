// The tutorial's box: word wrap and its margins, line breaks, the width that follows the
// screen height, words too wide for the box, and where the box is drawn.
#include "play/tutor_draw.h"

#include <SDL_image.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "canvas/draw.h"
#include "canvas/font.h"
#include "canvas/resource.h"
#include "canvas/screen_height.h"

namespace tolvane {
namespace {

// A data directory of plain pictures and the system font, loaded as the program's resources.
class Box_Test : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(TTF_Init(), 0);
        std::string pattern = (std::filesystem::temp_directory_path() / "tolvane-tutor-XXXXXX").string();
        ASSERT_TRUE(mkdtemp(pattern.data()));
        dir = pattern;
        for (Images image : ALL_IMAGES) {
            SurfaceType picture = SurfaceType::Create_Opaque(8, 8);
            picture.Fill(Colour{60, 60, 70});
            ASSERT_EQ(IMG_SavePNG(picture.sdl(), (dir / std::string(Image_File(image))).c_str()), 0);
        }
        std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", dir / "Vera_ttf");
        Resources() = Resource{};
        Resources().Set_Preferred_Files(dir / "no-font.ttf", dir / "no-icon.xpm");
        Set_DATA_DIR(dir);
        No_Sound();
        Initialise();
        The_Font() = Font{};
    }
    static void TearDownTestSuite() {
        The_Font() = Font{};
        std::filesystem::remove_all(dir);
        TTF_Quit();
    }
    void SetUp() override { Set_Screen_Height(768); }
    void TearDown() override { tutor::Off(); }

    static int Word_Width(const std::string& word) {
        int w = 0, h = 0;
        TTF_SizeUTF8(Get_Font(14), word.c_str(), &w, &h);
        return w;
    }

    static inline std::filesystem::path dir;
};

TEST_F(Box_Test, WordsWrapWithinTheMarginsAndLineBreaksStartBelow) {
    const int width = 307;
    const Box_Layout box = Make_Box("Title", "alpha beta\ngamma\n\n\n  delta", width);
    ASSERT_EQ(box.words.size(), 4u);
    const RectType alpha = box.words[0], beta = box.words[1], gamma = box.words[2], delta = box.words[3];
    EXPECT_EQ(alpha.left, 10);
    EXPECT_EQ(beta.left, alpha.right());
    EXPECT_EQ(beta.top, alpha.top);
    // A line break: the next word at the left margin, 12 pixels below; several breaks and
    // spaces in a row leave no blank line.
    EXPECT_EQ(gamma.left, 10);
    EXPECT_EQ(gamma.top, beta.bottom() + 12);
    EXPECT_EQ(delta.left, 10);
    EXPECT_EQ(delta.top, gamma.bottom() + 12);
    // The second pass is as high as the text needs.
    EXPECT_EQ(box.image.width(), width);
    EXPECT_EQ(box.image.height(), delta.bottom() + 10);
    EXPECT_EQ(box.needed_height, box.image.height());
    // Words carry their trailing space.
    EXPECT_EQ(alpha.width, Word_Width("alpha "));
}

TEST_F(Box_Test, AWordThatWouldPassTheRightMarginGoesToTheNextLine) {
    // Enough short words to fill more than one line of a narrow box.
    std::string text;
    for (int i = 0; i < 30; ++i) text += "word ";
    const Box_Layout box = Make_Box("T", text, 200);
    int lines = 1;
    for (std::size_t i = 0; i < box.words.size(); ++i) {
        EXPECT_LE(box.words[i].right(), 200 - 5) << i;
        if (i > 0 && box.words[i].top != box.words[i - 1].top) {
            ++lines;
            EXPECT_EQ(box.words[i].left, 10);
            // A wrapped line follows directly: one word's height further down.
            EXPECT_EQ(box.words[i].top, box.words[i - 1].top + box.words[i - 1].height);
        }
    }
    EXPECT_GT(lines, 2);
}

TEST_F(Box_Test, ATitleWiderThanTheBoxTakesASmallerFontThenBreaksBetweenWords) {
    const int width = 200;
    const struct {
        const char* name;
        std::string title;
        std::size_t lines;
    } cases[] = {
        {"a title that fits", "Alien Attack", 1},
        {"a little wider than the box", "Aliens attack the pipes of the City at night", 1},
        {"far wider than the box", "Aliens attack the pipes, the nodes and the wells of the City at night",
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Box_Layout box = Make_Box(c.title, "text", width);
        ASSERT_EQ(box.title.size(), c.lines);
        for (const RectType& line : box.title) {
            EXPECT_GE(line.left, 10);
            EXPECT_LE(line.right(), width - 10);
        }
        // The text starts below the title's last line.
        ASSERT_FALSE(box.words.empty());
        EXPECT_GT(box.words[0].top, box.title.back().bottom());
    }
}

TEST_F(Box_Test, AWordWiderThanTheBoxIsCutAtItsEdge) {
    const std::string long_word(60, 'W');
    ASSERT_GT(Word_Width(long_word), 307);
    Tutor_Memory memory;
    memory.Reset();
    memory.Set_Screen_Height(768);
    memory.Add_Message(std::nullopt, "wide", "Wide", "a " + long_word + " b", false);
    const Box_Layout box = Make_Box(memory.current_msg_title, memory.current_msg_text, memory.width);
    ASSERT_EQ(box.words.size(), 3u);
    EXPECT_EQ(box.words[1].left, 10);
    EXPECT_GT(box.words[1].top, box.words[0].top);
    EXPECT_EQ(box.image.width(), 307);

    // Drawn on the screen, nothing lands right of the box or below it.
    const Colour backdrop{1, 2, 3};
    SurfaceType screen = SurfaceType::Create_Opaque(1024, 768);
    screen.Fill(backdrop);
    Draw_Box(memory, screen);
    const int right = 30 + 307, bottom = 30 + box.image.height();
    for (int y = 0; y < 768; y += 3) {
        for (int x = 0; x < 1024; x += 3) {
            const bool inside = x >= 30 && x < right && y >= 30 && y < bottom;
            if (inside) continue;
            ASSERT_EQ(*Get_Pixel(screen, {x, y}), (Colour4{1, 2, 3, 255})) << x << "," << y;
        }
    }
    EXPECT_NE(*Get_Pixel(screen, {30, 30}), (Colour4{1, 2, 3, 255}));
}

TEST_F(Box_Test, ANewScreenHeightLaysTheBoxOutAgainAtTheNewWidth) {
    tutor::On();
    tutor::Set_Screen_Height(768);
    SurfaceType screen = SurfaceType::Create_Opaque(1440, 1080);
    tutor::Draw(screen);
    const SurfaceType* at_768 = std::any_cast<SurfaceType>(&tutor::Memory().current_msg_surf);
    ASSERT_TRUE(at_768);
    EXPECT_EQ(at_768->width(), 307);
    const int height_768 = at_768->height();

    // Kept from frame to frame while nothing changes.
    tutor::Draw(screen);
    EXPECT_EQ(std::any_cast<SurfaceType>(&tutor::Memory().current_msg_surf)->sdl(), at_768->sdl());

    Set_Screen_Height(1080);
    tutor::Set_Screen_Height(1080);
    tutor::Draw(screen);
    const SurfaceType* at_1080 = std::any_cast<SurfaceType>(&tutor::Memory().current_msg_surf);
    ASSERT_TRUE(at_1080);
    EXPECT_EQ(at_1080->width(), 432);
    EXPECT_NE(at_1080->height(), height_768);

    // Nothing is drawn while the tutorial is off.
    tutor::Off();
    screen.Fill(Colour{0, 0, 0});
    tutor::Draw(screen);
    EXPECT_EQ(*Get_Pixel(screen, {40, 40}), (Colour4{0, 0, 0, 255}));
}

TEST_F(Box_Test, EveryLessonFitsOnAScreenOf768Lines) {
    Set_Screen_Height(768);
    for (const Lesson& lesson : tutor::Script()) {
        const Box_Layout box = Make_Box(lesson.title, lesson.text, 307);
        EXPECT_LE(30 + box.image.height(), 768) << lesson.name;
        for (const RectType& word : box.words) EXPECT_LE(word.right(), 307 - 5) << lesson.name;
    }
}

}  // namespace
}  // namespace tolvane
