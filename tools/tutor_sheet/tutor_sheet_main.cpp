// Draws every lesson's box over a plain stand-in for the map at 768 and 1080 lines and writes
// one PNG per lesson and height, noting any box that runs off the screen.
#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "base/difficulty.h"
#include "base/language.h"
#include "canvas/draw.h"
#include "canvas/resource.h"
#include "canvas/screen_height.h"
#include "play/tutor_draw.h"
#include "tutorial/tutor.h"

int main(int argc, char** argv) {
    using namespace tolvane;
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s DATA_DIR OUT_DIR\n", argv[0]);
        return 2;
    }
    const std::filesystem::path out = argv[2];
    std::filesystem::create_directories(out);
    if (TTF_Init() != 0) {
        std::fprintf(stderr, "TTF: %s\n", TTF_GetError());
        return 1;
    }
    Set_DATA_DIR(argv[1]);
    // The sheets speak the language the environment asks for, from the build's catalogues.
    Choose_Language(std::filesystem::path(argv[1]) / "locale");
    No_Sound();
    Initialise();
    DIFFICULTY.Set(MenuCommand::TUTORIAL);

    int overflowing = 0;
    for (int height : {768, 1080}) {
        Set_Screen_Height(height);
        tutor::Set_Screen_Height(height);
        for (const Lesson& lesson : tutor::Script()) {
            SurfaceType screen = SurfaceType::Create_Opaque(height * 4 / 3, height);
            screen.Fill(Colour{20, 60, 30});
            Tutor_Memory memory;
            memory.Reset();
            memory.Set_Screen_Height(height);
            memory.Add_Message(std::nullopt, lesson.name, lesson.title, lesson.text, false);
            Draw_Box(memory, screen);
            const int bottom = 30 + Make_Box(lesson.title, lesson.text, memory.width).image.height();
            if (bottom > height) {
                std::printf("%s at %d: the box reaches line %d\n", lesson.name.c_str(), height, bottom);
                ++overflowing;
            }
            const auto file = out / (lesson.name + "-" + std::to_string(height) + ".png");
            if (auto error = Save_PNG(screen, file)) {
                std::fprintf(stderr, "%s\n", error->c_str());
                return 1;
            }
        }
    }
    std::printf("Wrote the tutorial boxes to %s\n", out.c_str());
    TTF_Quit();
    return overflowing == 0 ? 0 : 1;
}
