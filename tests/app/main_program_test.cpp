// Start-up decisions of one run that need no window: --help and --version, the fall-back
// window size and the refusal of video drivers that show nothing.
#include "app/main_program.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <sstream>
#include <utility>
#include <vector>

#include "app/app_test_support.h"
#include "app/options.h"
#include "base/version.h"

namespace tolvane {
namespace {

using Size = std::pair<int, int>;

// A driver that calls Main directly gets the answer after the banner, and Main reads no
// settings and no data (the data directory here does not exist) and opens no window.
TEST(MainTest, HelpAndVersionEndTheRunAfterTheBanner) {
    for (const char* option : {"--help", "--version"}) {
        SCOPED_TRACE(option);
        testing::TempDir home;
        // HOME points at an empty temporary directory, so whatever Main stored under the home
        // directory would turn up there and fail the emptiness check below.
        testing::EnvGuard home_guard("HOME", home.path().string());
        // Built after HOME is set, because the places named in the help text depend on it; Main
        // has to see the same HOME for the two texts to match.
        const std::string text =
            option == std::string("--help") ? Help_Text(Running_Places(home / "no data")) : Version_Text();
        std::ostringstream out;
        // The stream out lives only for this pass of the loop, so std::cout must get its old
        // buffer back before the pass ends, or it would keep pointing at a destroyed one.
        std::streambuf* old = std::cout.rdbuf(out.rdbuf());
        Events event;
        const int code = Main(home / "no data", {option}, event);
        std::cout.rdbuf(old);
        EXPECT_EQ(code, 0);
        EXPECT_EQ(out.str(), Banner() + text);
        EXPECT_TRUE(std::filesystem::is_empty(home.path())) << "the settings were touched";
        EXPECT_EQ(event.window(), nullptr);
    }
}

TEST(OpenWindowTest, ARefusedSizeFallsBackToTheDefaultOnce) {
    struct Case {
        const char* what;
        Size stored;
        std::vector<bool> opens;  // whether each try succeeds
        std::vector<Size> tries;
        bool fails;
        Size kept;
    };
    // In the second row opens[0] is false, so 16000x12000 throws; opens[1] is true, so 1024x768
    // succeeds and stays in the settings. In the last row the stored size already is the default,
    // so repeating it would be pointless and one try is expected.
    const Case cases[] = {
        {"stored size opens", {1200, 900}, {true}, {{1200, 900}}, false, {1200, 900}},
        {"stored size refused",
         {16000, 12000},
         {false, true},
         {{16000, 12000}, {1024, 768}},
         false,
         {1024, 768}},
        {"default refused too",
         {16000, 12000},
         {false, false},
         {{16000, 12000}, {1024, 768}},
         true,
         {1024, 768}},
        {"default refused: no second try", {1024, 768}, {false}, {{1024, 768}}, true, {1024, 768}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Config settings;
        settings.width = c.stored.first;
        settings.height = c.stored.second;
        std::vector<Size> tries;
        // The size is recorded before the throw, so refused tries count as well. A try beyond the
        // scripted ones makes at() throw std::out_of_range, which is no WindowError.
        auto open = [&](int width, int height) {
            tries.emplace_back(width, height);
            if (!c.opens.at(tries.size() - 1)) throw WindowError("Unable to open the window: too large");
        };
        if (c.fails) {
            EXPECT_THROW(Open_Window_With_Fallback(open, settings), WindowError);
        } else {
            EXPECT_NO_THROW(Open_Window_With_Fallback(open, settings));
        }
        EXPECT_EQ(tries, c.tries);
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ((Size{settings.width, settings.height}), c.kept);
    }
}

TEST(OpenWindowTest, OnlyAnInvisibleDriverThatNobodyNamedIsRefused) {
    struct Case {
        const char* driver;
        const char* named;
        bool refused;
    };
    // An empty name counts as no name. In "x11,dummy" the driver is one entry of a list, which is
    // enough to have been asked for.
    const Case cases[] = {
        {"offscreen", nullptr, true}, {"dummy", nullptr, true},      {"offscreen", "", true},
        {"x11", nullptr, false},      {"wayland", nullptr, false},   {"offscreen", "offscreen", false},
        {"dummy", "dummy", false},    {"dummy", "x11,dummy", false}, {nullptr, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.driver ? c.driver : "(none)") + " / " + (c.named ? c.named : "(unset)"));
        EXPECT_EQ(Invisible_Driver_Chosen(c.driver, c.named), c.refused);
    }
}

}  // namespace
}  // namespace tolvane
