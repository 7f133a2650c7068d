/*
 * Measures texts in the shared game font and picks out those wider than their room. Misfits drives
 * the work: it sets the fonts up once, then for each entry of Fitting_Languages it switches the
 * language and calls every source again, so texts are rebuilt per language. A source can measure
 * with Text_Width or Wrapped_Lines, which need the fonts set up first, as a Fonts_At_768 does.
 */
#include "screen/canvas/fitting_support.h"

#include <SDL_ttf.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "canvas/font.h"
#include "canvas/mail.h"
#include "canvas/resource.h"
#include "canvas/screen_height.h"
#include "core/base/language_support.h"
#include "screen/canvas/media_support.h"

namespace tolvane::testing_media {

Fonts_At_768::Fonts_At_768() { Use_Screen_At_768(dir.path()); }

Fonts_At_768::~Fonts_At_768() {
    // The fonts opened meanwhile close before the text library ends and the data goes.
    The_Font() = Font{};
    Resources() = Resource{};
}

std::vector<std::string> Fitting_Languages() {
    std::vector<std::string> languages{""};
    std::ifstream linguas(std::filesystem::path(TOLVANE_SOURCE_DIR) / "po" / "LINGUAS");
    for (std::string line; std::getline(linguas, line);) {
        // Each remaining line is taken whole as one language code; blank lines and # comments are
        // skipped.
        if (!line.empty() && line[0] != '#') languages.push_back(line);
    }
    return languages;
}

int Text_Width(const std::string& text, int legacy_size) {
    int width = 0, height = 0;
    // An empty text, or one that cannot be measured, counts as 0 pixels wide.
    if (text.empty() || TTF_SizeUTF8(Get_Font(legacy_size), text.c_str(), &width, &height) != 0) return 0;
    return width;
}

std::vector<Drawn_Text> Wrapped_Lines(const std::string& place, const std::string& text, int legacy_size,
                                      int room) {
    std::vector<Drawn_Text> lines;
    std::istringstream paragraphs(text);
    for (std::string paragraph; std::getline(paragraphs, paragraph);) {
        // Wrap_Text breaks inside a word that alone is too wide; here such a word is kept
        // whole, so that it shows as the misfit it is.
        std::string line;
        // Does nothing on an empty line, so a blank paragraph yields no Drawn_Text.
        const auto flush = [&] {
            if (!line.empty()) lines.push_back({place, line, Text_Width(line, legacy_size), room});
            line.clear();
        };
        std::istringstream words(paragraph);
        for (std::string word; words >> word;) {
            const std::string longer = line.empty() ? word : line + " " + word;
            // The first word of a line is accepted whatever its width. With a room one pixel
            // narrower than the long word, "ein Dampferzeugerleitungen und" becomes three lines,
            // and only the middle one is too wide.
            if (!line.empty() && Text_Width(longer, legacy_size) > room) {
                flush();
                line = word;
            } else {
                line = longer;
            }
        }
        flush();
    }
    return lines;
}

std::vector<std::string> Misfits(const std::vector<Text_Source>& sources) {
    Fonts_At_768 fonts;
    std::vector<std::string> misfits;
    const std::filesystem::path catalogues = std::filesystem::path(TOLVANE_BINARY_DIR) / "data" / "locale";
    for (const std::string& language : Fitting_Languages()) {
        // Must be in place before the sources run, since they build their texts in the language
        // current at the call.
        testing::Spoken_Language speaking(language, catalogues);
        for (const Text_Source& source : sources) {
            for (const Drawn_Text& drawn : source()) {
                // A text exactly as wide as its room fits: 40 in 40 is not reported.
                if (drawn.width <= drawn.room) continue;
                misfits.push_back((language.empty() ? std::string("en") : language) + ": " + drawn.place + ": '" +
                                  drawn.text + "' is " + std::to_string(drawn.width) + " pixels wide in " +
                                  std::to_string(drawn.room));
            }
        }
    }
    return misfits;
}

}  // namespace tolvane::testing_media
