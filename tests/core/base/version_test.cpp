// Version text conversion and the shared enumerations.
#include "base/version.h"

#include <gtest/gtest.h>

#include "base/primitives.h"

namespace tolvane {
namespace {

// One row of the decode table: a version text and the three numbers it must give.
struct DecodeCase {
    const char* text;
    VersionType expected;
};

TEST(VersionTest, DecodeCases) {
    // A bad or empty part zeroes the whole version, not just that part: "1.2.x" gives 0.0.0, not
    // 1.2.0. At least two parts are needed, a fourth is dropped, and spaces, signs and leading
    // zeros are accepted.
    const DecodeCase cases[] = {
        {"1.6", {1, 6, 0}},
        {" 2.0.1\n", {2, 0, 1}},
        {"1.5.0.9", {1, 5, 0}},
        {"7", {0, 0, 0}},
        {"1.x", {0, 0, 0}},
        {"01.05", {1, 5, 0}},
        {"1 . 2 . 3", {1, 2, 3}},
        {"-1.+2", {-1, 2, 0}},
        {"", {0, 0, 0}},
        {"1.", {0, 0, 0}},
        {"1.2.", {0, 0, 0}},
        {"1.2.x", {0, 0, 0}},
        {"99999999999.1", {0, 0, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(Decode(c.text), c.expected) << "text '" << c.text << "'";
}

TEST(VersionTest, VersionTextNamesTheGameItsVersionAndItsLicence) {
    const std::string text = Version_Text();
    EXPECT_TRUE(text.starts_with("Tolvane 1.5.0\n")) << text;
    // The newline on each side makes the licence stand as a whole line, not as part of a longer
    // one.
    EXPECT_NE(text.find("\n" + std::string(LICENCE_LINE) + "\n"), std::string::npos) << text;
    EXPECT_NE(LICENCE_LINE.find("GPL-3.0-or-later"), std::string::npos);
    EXPECT_TRUE(text.ends_with("\n"));
}

TEST(VersionTest, EncodeCases) {
    EXPECT_EQ(Encode({1, 5, 0}), "1.5.0");
    EXPECT_EQ(Encode(VERSION), "1.5.0");
    // "01.05" decodes to {1, 5, 0}, so encoding it drops the leading zeros and writes out the
    // third part.
    EXPECT_EQ(Encode(Decode("01.05")), "1.5.0");
    EXPECT_EQ(Encode({10, 0, 12}), "10.0.12");
}

TEST(PrimitivesTest, EnumerationsKeepTableOrderAndValues) {
    EXPECT_EQ(ALL_SOUNDS.front(), Sounds::bamboo);
    EXPECT_EQ(Sound_Stem(ALL_SOUNDS.front()), "ack1");
    EXPECT_EQ(Sound_Stem(Sounds::double_), "ack6");
    EXPECT_EQ(Sound_Stem(ALL_SOUNDS.back()), "stormwarn");
    EXPECT_EQ(Image_File(ALL_IMAGES.front()), "006metal_jpg");
    EXPECT_EQ(Image_File(Images::stormsample), "stormsample_png");
    EXPECT_EQ(Image_File(ALL_IMAGES.back()), "well_png");
    for (std::size_t i = 1; i < ALL_MENU_COMMANDS.size(); ++i)
        EXPECT_LT(static_cast<int>(ALL_MENU_COMMANDS[i - 1].command),
                  static_cast<int>(ALL_MENU_COMMANDS[i].command));
    EXPECT_EQ(Menu_Command_By_Name("EXPERT"), MenuCommand::EXPERT);
    // Names match by exact case, and an unknown name or value gives nullopt.
    EXPECT_EQ(Menu_Command_By_Name("expert"), std::nullopt);
    EXPECT_EQ(Menu_Command_By_Value(220), MenuCommand::PEACEFUL);
    EXPECT_EQ(Menu_Command_By_Value(208), std::nullopt);
    EXPECT_EQ(Name_Of(MenuCommand::SAVE9), "SAVE9");
}

TEST(GameTypesTest, RectangleArithmetic) {
    RectType r{10, 20, 30, 40};
    // Growth is split around the centre with halves cut toward zero: 5 / 2 = 2 moves x from 10 to
    // 8, and -3 / 2 = -1 moves y from 20 to 21.
    EXPECT_EQ(r.Inflate(5, -3), (RectType{8, 21, 35, 37}));
    EXPECT_EQ(r.Inflate(-5, 3), (RectType{12, 19, 25, 43}));
    EXPECT_EQ(r.Clip({30, 50, 100, 100}), (RectType{30, 50, 10, 10}));
    // With nothing in common the corner stays and the size becomes zero.
    EXPECT_EQ(r.Clip({100, 100, 5, 5}), (RectType{10, 20, 0, 0}));
    EXPECT_EQ(r.Union({0, 0, 5, 5}), (RectType{0, 0, 40, 60}));
    EXPECT_EQ(r.Clamp({0, 0, 35, 100}), (RectType{5, 20, 30, 40}));
    // A 30 wide rectangle cannot fit in 20, so it is centred: 10 - 15 = -5.
    EXPECT_EQ(r.Clamp({0, 0, 20, 100}), (RectType{-5, 20, 30, 40}));
    EXPECT_TRUE(r.Contains({10, 20}));
    // Right edges are exclusive: 10 + 30 = 40 is already outside, while 39 is inside.
    EXPECT_FALSE(r.Contains({40, 20}));
    EXPECT_TRUE(r.Overlaps({39, 59, 1, 1}));
    EXPECT_FALSE(r.Overlaps({40, 20, 5, 5}));
    EXPECT_FALSE(r.Overlaps({15, 25, 0, 5}));
}

}  // namespace
}  // namespace tolvane
