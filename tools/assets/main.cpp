// tolvane-assets: makes Tolvane's data directory, and a contact sheet of its pictures.
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "assets/canvas.h"
#include "assets/contact_sheet.h"
#include "assets/generate.h"

namespace {

constexpr const char* USAGE =
    "usage: tolvane-assets [--out DIR] [--font FILE] [--font-dir DIR] [--contact-sheet FILE.png]\n"
    "  --out DIR             write every data file into DIR\n"
    "  --font FILE           the TrueType font copied to Vera_ttf (default: DejaVu Sans)\n"
    "  --font-dir DIR        where the DejaVu files for the lettering are\n"
    "  --contact-sheet FILE  write one PNG showing every picture as the game shows it\n";

struct Image_Library {
    Image_Library() { IMG_Init(IMG_INIT_JPG | IMG_INIT_PNG); }
    ~Image_Library() { IMG_Quit(); }
};

}  // namespace

int main(int argc, char** argv) {
    std::optional<std::string> out_dir, sheet;
    std::string font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "tolvane-assets: %s needs a value\n%s", argv[i], USAGE);
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--out")
            out_dir = value();
        else if (arg == "--font")
            font = value();
        else if (arg == "--font-dir")
            tolvane::assets::Set_Font_Directory(value());
        else if (arg == "--contact-sheet")
            sheet = value();
        else if (arg == "--help" || arg == "-h") {
            std::fputs(USAGE, stdout);
            return 0;
        } else {
            std::fprintf(stderr, "tolvane-assets: unknown option %s\n%s", argv[i], USAGE);
            return 2;
        }
    }
    if (!out_dir && !sheet) {
        std::fputs(USAGE, stderr);
        return 2;
    }
    try {
        Image_Library images;
        if (out_dir) {
            std::uintmax_t total = 0;
            auto files = tolvane::assets::Generate_Data(*out_dir, font);
            for (const auto& f : files) total += f.bytes;
            std::printf("tolvane-assets: wrote %zu files, %ju bytes, to %s\n", files.size(), total,
                        out_dir->c_str());
        }
        if (sheet) {
            tolvane::assets::Save_Png(tolvane::assets::Make_Contact_Sheet(), *sheet);
            std::printf("tolvane-assets: wrote the contact sheet %s\n", sheet->c_str());
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tolvane-assets: %s\n", e.what());
        return 1;
    }
    return 0;
}
