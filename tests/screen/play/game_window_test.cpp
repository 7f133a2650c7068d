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

class Game_Window_Test : public testing_media::Window_Fixture {
  protected:
    Game_Window_Test() : Window_Fixture("Tolvane game test") {}

    testing::TempDir home_dir;
    testing::EnvGuard home{"HOME", home_dir.path().string()};
    testing::EnvGuard appdata{"APPDATA", std::nullopt};
    Frame_Clock clock;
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
