// tolvane-assets: makes Tolvane's data directory, and a contact sheet of its pictures.
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "assets/canvas.h"
#include "assets/contact_sheet.h"
#include "assets/generate.h"
#include "assets/images.h"
#include "assets/xpm.h"

namespace {

// Reads the options first, then carries out up to three separate jobs in a fixed order: the data
// directory, the contact sheet and the icon. Parsing mostly just stores values for those jobs,
// though --font-dir is handed to the asset code at once. Wrong usage ends with status 2, and a
// std::exception thrown by a job is printed as one line and ends with status 1, so the jobs after
// it do not run.
constexpr const char* USAGE =
    "usage: tolvane-assets [--out DIR] [--font FILE] [--font-dir DIR] [--contact-sheet FILE.png]\n"
    "                      [--icon-xpm FILE.xpm]\n"
    "  --out DIR             write every data file into DIR\n"
    "  --font FILE           the TrueType font copied to Vera_ttf (default: DejaVu Sans)\n"
    "  --font-dir DIR        where the DejaVu files for the lettering are\n"
    "  --contact-sheet FILE  write one PNG showing every picture as the game shows it\n"
    "  --icon-xpm FILE       write the window icon as an XPM picture for desktop menus\n";

// Ties SDL_image to a scope: IMG_Quit runs when the try block is left, also when a job throws.
struct Image_Library {
    Image_Library() { IMG_Init(IMG_INIT_JPG | IMG_INIT_PNG); }
    ~Image_Library() { IMG_Quit(); }
};

}  // namespace

int main(int argc, char** argv) {
    std::optional<std::string> out_dir, sheet, icon_xpm;
    std::string font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        // Takes the option's value and moves the loop index past it, since i is captured by
        // reference. With "--out d", i goes from 1 to 2 here and the loop goes on at 3.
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
        else if (arg == "--icon-xpm")
            icon_xpm = value();
        else if (arg == "--help" || arg == "-h") {
            std::fputs(USAGE, stdout);
            return 0;
        } else {
            std::fprintf(stderr, "tolvane-assets: unknown option %s\n%s", argv[i], USAGE);
            return 2;
        }
    }
    if (!out_dir && !sheet && !icon_xpm) {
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
        if (icon_xpm) {
            // The picture is written under a neighbouring name and renamed when complete, so a
            // failed write leaves no half-written file under the requested name.
            std::string partial = *icon_xpm + ".partial";
            std::ofstream out(partial, std::ios::trunc);
            out << tolvane::assets::Xpm_Text(tolvane::assets::Make_Image(tolvane::Images::i32), "tolvane");
            // Closing flushes the buffered text, so the check that follows also catches errors
            // from the last write.
            out.close();
            if (!out) throw std::runtime_error("cannot write " + partial);
            std::filesystem::rename(partial, *icon_xpm);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tolvane-assets: %s\n", e.what());
        return 1;
    }
    return 0;
}
