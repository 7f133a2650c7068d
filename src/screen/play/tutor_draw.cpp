// The tutorial's box: two layout passes, the title band and the word wrap.
#include "play/tutor_draw.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <any>
#include <string>

#include "canvas/draw_effects.h"
#include "canvas/font.h"
#include "canvas/render.h"
#include "play/text_fit.h"

namespace tolvane {

namespace {

// Lays out a lesson on a textured panel and puts it on the screen. Lay_Out_Box places the wrapped
// title, then the text word by word, and records how far down it came. Make_Box runs it twice,
// first for the height and then for the picture, and Draw_Box keeps that picture in the tutorial's
// memory for later frames.
constexpr Colour TITLE_COLOUR{250, 250, 200};
constexpr Colour TEXT_COLOUR{250, 200, 250};
// Fixed pixel margins: they do not grow with the screen, the fonts and the width do.
constexpr int MARGIN = 10;
constexpr int RIGHT_MARGIN = 5;
constexpr int LINE_BREAK_GAP = 12;
constexpr int FIRST_PASS_HEIGHT = 10;
constexpr SurfacePosition BOX_AT{30, 30};

}  // namespace

Box_Layout Lay_Out_Box(std::string_view title, std::string_view text, int width, int height) {
    Box_Layout layout;
    const int w = std::max(width, 1);
    layout.image = SurfaceType::Create_Opaque(w, std::max(height, 1));
    Tile_Texture(layout.image, Images::i006metal, layout.image.Rect());

    const int room = w - 2 * MARGIN;
    const int title_size = Fitting_Size(title, 12, room);
    int y = MARGIN;
    for (const std::string& line : Wrapped_Lines(std::string(title), title_size, room)) {
        const SurfaceType heading = Render_Text(line, title_size, TITLE_COLOUR);
        const RectType at{(w - heading.width()) / 2, y, heading.width(), heading.height()};
        layout.image.Blit(heading, at.topleft());
        layout.title.push_back(at);
        y += heading.height();
    }
    y += MARGIN;
    Line_Edging(layout.image, {0, 0, w, y}, true);

    y += MARGIN;
    int x = MARGIN;
    // An empty text leaves the height at the title band plus a margin.
    layout.needed_height = y;
    std::string_view rest = text;
    while (!rest.empty()) {
        const std::size_t end = rest.find_first_of(" \n");
        const bool line_break = end != std::string_view::npos && rest[end] == '\n';
        // The added space is rendered with the word, so it counts in the width tested below and
        // separates the word from the next.
        const std::string word = std::string(rest.substr(0, end)) + " ";
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
        // A run of separators is skipped whole and only its first character decides the break: two
        // newlines break once, and a space before a newline gives no break.
        const std::size_t next = rest.find_first_not_of(" \n");
        rest = next == std::string_view::npos ? std::string_view{} : rest.substr(next);

        const SurfaceType image = Render_Text(word, 14, TEXT_COLOUR);
        // With w = 200 the limit is 195: a 50 pixel word at x = 150 would end at 200, so it starts
        // the next line at x = 10.
        if (x + image.width() > w - RIGHT_MARGIN) {
            y += image.height();
            x = MARGIN;
        }
        const RectType placed{x, y, image.width(), image.height()};
        layout.image.Blit(image, placed.topleft());
        layout.words.push_back(placed);
        x = placed.right();
        layout.needed_height = placed.bottom() + MARGIN;
        if (line_break) {
            x = MARGIN;
            y = placed.bottom() + LINE_BREAK_GAP;
        }
    }
    Line_Edging(layout.image, layout.image.Rect(), true);
    return layout;
}

Box_Layout Make_Box(std::string_view title, std::string_view text, int width) {
    // Placement never reads the height, so both passes put the words in the same places.
    const int needed = Lay_Out_Box(title, text, width, FIRST_PASS_HEIGHT).needed_height;
    return Lay_Out_Box(title, text, width, needed);
}

std::optional<RectType> Draw_Box(Tutor_Memory& memory, SurfaceType& screen) {
    if (!memory.current_msg_popup || memory.current_msg_text.empty()) return std::nullopt;
    auto* box = std::any_cast<SurfaceType>(&memory.current_msg_surf);
    // The box is built only while the memory holds no surface, so whatever changes the title, text
    // or width must also clear current_msg_surf.
    if (!box) {
        memory.current_msg_surf =
            Make_Box(memory.current_msg_title, memory.current_msg_text, memory.width).image;
        box = std::any_cast<SurfaceType>(&memory.current_msg_surf);
    }
    screen.Blit(*box, BOX_AT);
    return RectType{BOX_AT.x, BOX_AT.y, box->width(), box->height()};
}

namespace tutor {

std::optional<RectType> Draw(SurfaceType& screen) {
    if (!Active()) return std::nullopt;
    return Draw_Box(Memory(), screen);
}

}  // namespace tutor

}  // namespace tolvane
