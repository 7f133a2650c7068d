// The game screen in a real window (needs an X display): a restore lays the map's backdrop
// out for the restored game.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/app_test_support.h"
#include "base/config.h"
#include "canvas/draw.h"
#include "canvas/events.h"
#include "canvas/font.h"
#include "canvas/frame_clock.h"
#include "canvas/resource.h"
#include "canvas/screen_height.h"
#include "game/game_data.h"
#include "game/save_game.h"
#include "play/game.h"
#include "screen/canvas/media_support.h"

namespace tolvane {
namespace {

class Game_Window_Test : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (DISPLAY is unset)";
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        testing_media::Make_Data_Dir(dir.path(), false);
        testing_media::Use_Fresh_Resources(dir.path());
        No_Sound();
        Initialise();
        The_Font() = Font{};
        saved = cfg;
        events.Open_Window(1024, 768, true);
        events.Show_Window("Tolvane game test");
    }
    void TearDown() override {
        if (!std::getenv("DISPLAY")) return;
        events.Close_Window();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        cfg = saved;
        Set_Screen_Height(768);
        The_Font() = Font{};
        Resources() = Resource{};
    }

    testing_media::Text_Library ttf;
    testing_media::Temp_Dir dir;
    testing::TempDir home_dir;
    testing::EnvGuard home{"HOME", home_dir.path().string()};
    testing::EnvGuard appdata{"APPDATA", std::nullopt};
    Events events;
    Frame_Clock clock;
    Config saved;
};

TEST_F(Game_Window_Test, ARestoreLaysTheBackdropOutForTheRestoredGame) {
    Game game(events, clock, std::nullopt, MenuCommand::BEGINNER, PlayMode::OFF, "", "");
    const int now = game.Data().backdrop_rotation;
    const int restored = (now + 3) % 8;
    // A save of this game turned another way.
    game.Data().backdrop_rotation = restored;
    ASSERT_EQ(Save(game.Data(), MenuCommand::SAVE2, "turned"), std::nullopt);
    game.Data().backdrop_rotation = now;

    const SurfaceType back = Load_Image(Images::back);
    const int side = game.Layout().backdrop_side;
    const auto bytes = [](const SurfaceType& s) { return testing_media::Pixel_Bytes(s); };
    ASSERT_EQ(bytes(game.Backdrop()), bytes(Map_Backdrop(back, now, side)));
    ASSERT_NE(bytes(Map_Backdrop(back, now, side)), bytes(Map_Backdrop(back, restored, side)))
        << "the two orientations look alike: the test proves nothing";

    game.Restore(MenuCommand::SAVE2);
    ASSERT_EQ(game.Data().backdrop_rotation, restored);
    EXPECT_EQ(bytes(game.Backdrop()), bytes(Map_Backdrop(back, restored, side)));
}

}  // namespace
}  // namespace tolvane
