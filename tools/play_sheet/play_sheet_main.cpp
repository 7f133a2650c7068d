// The play screen's contact sheet: a busy game, played headless by the scripted builder, drawn
// off-screen in the quiet, alien, quake and storm seasons at 768, 1080 and 2160 lines, as PNG
// files; one shot shows the key help over the map.
#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <random>
#include <string>

#include "base/feedback.h"
#include "base/language.h"
#include "canvas/draw.h"
#include "canvas/draw_obj.h"
#include "canvas/mail.h"
#include "canvas/menu.h"
#include "canvas/resource.h"
#include "canvas/screen_height.h"
#include "game/driver.h"
#include "game/scripted_player.h"
#include "play/game.h"
#include "play/key_help.h"
#include "play/season_draw.h"
#include "play_screen.h"
#include "seasons/alien_invasion.h"
#include "seasons/quakes.h"
#include "seasons/storms.h"
#include "tutorial/tutor.h"
#include "world/map_items.h"
#include "world/network.h"

namespace {

using namespace tolvane;

// The screen's side of each frame, as the play screen has it.
struct Sheet_Hooks : Frame_Hooks {
    void Set_Day(int day) override { Set_Mail_Day(day); }
    void Expire_Messages() override { tolvane::Expire_Messages(); }
    void Initialise_Messages() override { Initialise_Mail(); }
    void Next_Frame() override { tolvane::Next_Frame(); }
};

// Spreads the network as a player would: every few frames a junction a few squares from an
// existing node, with a pipe to it, through the same clicks as the map view.
struct Sprawl_Script {
    void operator()(Driver& driver) {
        if (++ticks % 5 != 0) return;
        const auto& nodes = driver.Game().net->node_list;
        // Only while the work units keep up, so that most of the network stands finished.
        const auto unbuilt =
            std::count_if(nodes.begin(), nodes.end(), [](const auto& n) { return !n->complete; });
        if (nodes.empty() || unbuilt > 40) return;
        const auto from = nodes[pick(gen) % nodes.size()];
        std::uniform_int_distribution<int> offset(-5, 5);
        const GridPosition at{from->pos.x + offset(gen), from->pos.y + offset(gen)};
        if (at.x < 1 || at.y < 1 || at.x > 48 || at.y > 48) return;
        driver.Click(MenuCommand::BUILD_NODE, at);
        if (!driver.Game().net->ground_grid.contains(at)) return;
        driver.Click(MenuCommand::BUILD_PIPE, from->pos);
        driver.Click(MenuCommand::BUILD_PIPE, at);
    }
    std::mt19937 gen{99};
    std::uniform_int_distribution<std::size_t> pick{0, 1000};
    long ticks = 0;
};

// What each shot shows on top of the season.
enum class Extra { NONE, RUBBER_BAND, SELECTION, MENU, KEY_HELP };

const std::shared_ptr<Node>* Busiest_Node(Network& net) {
    const std::shared_ptr<Node>* best = nullptr;
    for (const auto& n : net.node_list) {
        if (n == net.hub) continue;
        if (!best || n->pipes.size() > (*best)->pipes.size()) best = &n;
    }
    return best;
}

void Shot(Driver& driver, const std::string& name, Extra extra, const std::filesystem::path& out) {
    for (const SurfacePosition size :
         {SurfacePosition{1024, 768}, SurfacePosition{1440, 1080}, SurfacePosition{2880, 2160}}) {
        Offscreen_Play_Screen play(driver.Game(), driver.Demo(), size.x, size.y);
        const int sq = size.y / 50;
        const auto centre = [&](GridPosition g) {
            return SurfacePosition{sq * g.x + sq / 2, sq * g.y + sq / 2};
        };
        const std::shared_ptr<Node>* node = Busiest_Node(*driver.Game().net);
        // The panel must exist before it takes keys.
        play.Draw_Frame(driver.Frame_Data(), false);
        if (node && extra == Extra::RUBBER_BAND) {
            play.ui->Key_Press(SDLK_p);
            play.ui->Game_Mouse_Down(centre((*node)->pos));
            play.ui->Game_Mouse_Move(centre({(*node)->pos.x + 6, (*node)->pos.y + 4}));
        } else if (node && extra == Extra::SELECTION) {
            play.ui->Game_Mouse_Down(centre((*node)->pos));
        } else if (extra == Extra::MENU) {
            play.ui->Key_Press(SDLK_ESCAPE);
            play.menu = std::make_unique<Toggle_Sound_Menu>(
                In_Game_Menu_Items(driver.Game().challenge == MenuCommand::TUTORIAL));
        }
        for (int i = 0; i < 3; ++i) play.Draw_Frame(driver.Frame_Data(), extra == Extra::MENU);
        if (extra == Extra::KEY_HELP) {
            const SurfaceType help =
                Make_Key_Help(tr("Keys and buttons"), Game_Key_Rows(), play.layout.game_screen_rect.height);
            const RectType& map = play.layout.game_screen_rect;
            play.screen.Blit(help, {map.left + (map.width - help.width()) / 2,
                                    map.top + (map.height - help.height()) / 2});
        }
        const auto file = out / ("play-" + name + "-" + std::to_string(size.y) + ".png");
        if (auto error = Save_PNG(play.screen, file)) {
            std::cerr << *error << '\n';
            std::exit(1);
        }
        std::cout << "Wrote " << file.string() << '\n';
    }
}

// Advances to the next season, then plays until `shows` says the season is on the map (or
// 40 days have gone by).
void Next_Season(Driver& driver, const std::function<bool(const Quiet_Season&)>& shows) {
    const Season from = driver.Game().season;
    driver.Special_Key("ADVANCE");
    while (driver.Running() && driver.Game().season == from) driver.Frame();
    const double until = driver.Game().game_time.time() + 40;
    while (driver.Running() && driver.Game().game_time.time() < until && !shows(*driver.Game().season_fx)) {
        driver.Frame();
    }
    std::cout << driver.Game().season_fx->name << " season on day " << driver.Game().game_time.time() << ": "
              << driver.Game().net->node_list.size() << " nodes, " << driver.Game().net->pipe_list.size()
              << " pipes\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: tolvane-play-sheet DATA_DIR OUT_DIR\n";
        return 2;
    }
    const std::filesystem::path out = argv[2];
    std::filesystem::create_directories(out);
    if (TTF_Init() != 0) {
        std::cerr << "TTF_Init: " << TTF_GetError() << '\n';
        return 1;
    }
    Set_DATA_DIR(argv[1]);
    // The sheets speak the language the environment asks for, from the build's catalogues.
    Choose_Language(std::filesystem::path(argv[1]) / "locale");
    No_Sound();
    Initialise();
    Initialise_Mail();
    Install_Mail();
    Join_Screen_Height(Screen_Height_Slot::Tutorial, [](int height) { tutor::Set_Screen_Height(height); });
    Join_Storm_Screen_Height();
    Set_Screen_Height(768);

    Sheet_Hooks hooks;
    Driver_Options options;
    options.seed = 2024;
    options.test_mode = true;
    Driver driver(options, &hooks);
    Builder_Script builder(true);
    Sprawl_Script sprawl;
    driver.Set_Script([&](Driver& d) {
        builder(d);
        if (d.Game().net->node_list.size() < 150) sprawl(d);
    });
    driver.Run_Until_Day(60);
    std::cout << "quiet season on day " << driver.Game().game_time.time() << ": "
              << driver.Game().net->node_list.size() << " nodes, " << driver.Game().net->pipe_list.size()
              << " pipes\n";
    Shot(driver, "quiet", Extra::RUBBER_BAND, out);
    Shot(driver, "quiet-menu", Extra::MENU, out);
    Shot(driver, "quiet-keys", Extra::KEY_HELP, out);

    Next_Season(driver, [](const Quiet_Season& s) {
        const auto* aliens = dynamic_cast<const Alien_Season*>(&s);
        if (!aliens) return false;
        int in_zone = 0;
        // Aliens flying over the map, not only waiting beyond its edge.
        for (const Alien& a : aliens->alien_list) {
            in_zone += a.shaped && !a.done && a.pos && a.pos->x > 2 && a.pos->x < 48 && a.pos->y > 2 &&
                       a.pos->y < 48;
        }
        return in_zone >= 3;
    });
    Shot(driver, "alien", Extra::SELECTION, out);
    Next_Season(driver, [](const Quiet_Season& s) {
        const auto* quake = dynamic_cast<const Quake_Season*>(&s);
        // Shaking, with the fault line drawn out to its end.
        return quake && quake->Is_Shaking() &&
               quake->unfurling >= static_cast<int>(quake->fault_lines.size());
    });
    Shot(driver, "quake", Extra::NONE, out);
    Next_Season(driver, [](const Quiet_Season& s) {
        const auto* storms = dynamic_cast<const Storm_Season*>(&s);
        if (!storms) return false;
        // A storm over the map, not only on its way in.
        return std::any_of(storms->storms.begin(), storms->storms.end(), [](const Storm& storm) {
            return storm.pos.x > 5 && storm.pos.x < 45 && storm.pos.y > 5 && storm.pos.y < 45;
        });
    });
    Shot(driver, "storm", Extra::SELECTION, out);

    // The City out of steam: the countdown in the City panel, and a long loss message wrapped
    // over the map.
    driver.Game().net->hub->steam.charge = 1.0;
    driver.Frame();
    {
        // Composed as the game composes it, in the sheet's language: pipes, a steam maker and
        // nodes lost all around the City, more than one message names.
        const Network& net = *driver.Game().net;
        Loss_Log storm_losses;
        for (std::size_t i = 0; i < net.pipe_list.size() && i < 40; i += 8)
            storm_losses.Destroyed(*net.pipe_list[i], "storms");
        for (std::size_t i = 1; i < net.node_list.size() && i < 60; i += 12)
            storm_losses.Destroyed(*net.node_list[i], "storms");
        const std::vector<Loss_Message> told = storm_losses.Pending_Messages(net.hub->pos);
        if (!told.empty()) New_Mail(told.front().text, told.front().colour);
    }
    Shot(driver, "danger", Extra::SELECTION, out);
    // The same in the dark phase of the City panel's flash.
    driver.Frame_Data().bright = false;
    driver.Game().Check_Pressure(driver.Frame_Data(), true);
    Shot(driver, "danger-dark", Extra::NONE, out);
    driver.Frame_Data().bright = true;

    // The tutorial's end, reached during a countdown: "You Survived", its menu, and no
    // countdown or warning left in the City panel.
    {
        Driver_Options tutorial_options = options;
        tutorial_options.level = MenuCommand::TUTORIAL;
        Driver tutorial(tutorial_options, &hooks);
        for (const Lesson& lesson : tutor::Script()) {
            if (lesson.name == "ended") break;
            tutor::Message(lesson.previous, lesson.name, lesson.title, lesson.text, lesson.permits_season_change);
        }
        // The City kept out of steam, through the alien season and into the quake season that
        // ends the tutorial; one frame more shows the game as it then stands.
        const auto frame = [&] {
            tutorial.Game().net->hub->steam.charge = 1.0;
            tutorial.Frame();
        };
        frame();
        for (Season next : {Season::ALIEN, Season::QUAKE}) {
            tutorial.Special_Key("ADVANCE");
            for (int i = 0; i < 100 && tutorial.Game().season != next; ++i) frame();
        }
        for (int i = 0; i < 100 && tutorial.Running(); ++i) frame();
        frame();
        std::cout << "tutorial ended: " << !tutorial.Running() << ", lesson "
                  << tutor::Memory().current_msg_name.value_or("none") << '\n';
        Shot(tutorial, "tutorial-end", Extra::MENU, out);
    }

    Uninstall_Mail();
    Resources() = Resource{};
    TTF_Quit();
    return 0;
}
