// Writes a picture as XPM text: a palette of the colours used, two characters a pixel.
#include "assets/xpm.h"

#include <cstdio>
#include <map>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace tolvane::assets {

namespace {

// Characters that may stand for a colour: none of them needs escaping in a C string.
constexpr std::string_view SYMBOLS = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-";

std::string Code(std::size_t index) {
    return {SYMBOLS[index / SYMBOLS.size()], SYMBOLS[index % SYMBOLS.size()]};
}

}  // namespace

std::string Xpm_Text(const Picture& picture, const std::string& name) {
    const std::string transparent = "  ";
    // -1 stands for a transparent pixel; other keys are 0xRRGGBB.
    std::map<long, std::string> palette;
    std::vector<long> pixels;
    picture.Flush();
    for (int y = 0; y < picture.Height(); ++y) {
        for (int x = 0; x < picture.Width(); ++x) {
            Rgba c = picture.Get(x, y);
            long key = c.a < 0.5 ? -1
                                 : (static_cast<long>(c.r * 255 + 0.5) << 16) |
                                       (static_cast<long>(c.g * 255 + 0.5) << 8) |
                                       static_cast<long>(c.b * 255 + 0.5);
            pixels.push_back(key);
            if (key >= 0 && !palette.contains(key)) palette.emplace(key, "");
        }
    }
    if (palette.size() >= SYMBOLS.size() * SYMBOLS.size())
        throw std::runtime_error("too many colours for XPM");
    std::size_t next = 0;
    for (auto& [key, code] : palette) code = Code(next++);
    palette.emplace(-1, transparent);

    std::string text = "/* XPM */\nstatic char *" + name + "[] = {\n";
    char line[64];
    std::snprintf(line, sizeof line, "\"%d %d %zu 2\",\n", picture.Width(), picture.Height(), palette.size());
    text += line;
    for (const auto& [key, code] : palette) {
        if (key < 0) {
            text += "\"" + code + " c None\",\n";
        } else {
            std::snprintf(line, sizeof line, "\"%s c #%06lX\",\n", code.c_str(), key);
            text += line;
        }
    }
    for (int y = 0; y < picture.Height(); ++y) {
        text += "\"";
        for (int x = 0; x < picture.Width(); ++x) text += palette.at(pixels[y * picture.Width() + x]);
        text += y + 1 < picture.Height() ? "\",\n" : "\"\n";
    }
    text += "};\n";
    return text;
}

}  // namespace tolvane::assets
