// Stats panels and bar meters.
#include "canvas/stats.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "base/language.h"
#include "canvas/draw.h"
#include "canvas/draw_effects.h"
#include "canvas/font.h"
#include "canvas/render.h"

namespace tolvane {

namespace {

constexpr Colour METER_FRAME{128, 128, 128};
// Both label sizes are legacy font sizes, to be turned into real ones by the text functions, not
// pixels.
constexpr int PANEL_LABEL_SIZE = 12;
constexpr int POPUP_LABEL_SIZE = 11;

// A meter's words in a lighter shade of its bar, so that they read on black.
Colour Label_Colour(const BarMeterStatTuple& bar) {
    // Halfway from the bar's colour to white, rounded down: a channel of 0 becomes 127 and one of
    // 128 becomes 191.
    return {(bar.colour.r + 255) / 2, (bar.colour.g + 255) / 2, (bar.colour.b + 255) / 2};
}

// Relative luminance from 0 for black to 1 for white: each sRGB channel is made linear, then
// weighted by how bright the eye finds it. Channels outside 0 to 255 are clamped first.
double Luminance(Colour c) {
    const auto linear = [](int v) {
        const double s = std::clamp(v, 0, 255) / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

// Division in C++ rounds toward zero, while this rounds down: -3 by 2 gives -2, not -1. `b` must
// not be 0; callers pass 2 or a maximum already found to be positive.
long long Floor_Div(long long a, long long b) {
    long long q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

}  // namespace

// The order of the colours does not matter, since the lighter one is always put on top. Equal
// colours give 1, and white with black gives 1.05 / 0.05 = 21.
double Contrast(Colour a, Colour b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Colour Readable_On(Colour colour, Colour back) {
    if (Contrast(colour, back) >= TEXT_CONTRAST) return colour;
    const Colour white{255, 255, 255}, black{0, 0, 0};
    // Aims at whichever end contrasts more with `back`, not the one nearer to `colour`. The shade
    // may therefore pass through the brightness of `back` before it stands out. A tie goes to
    // white.
    const Colour toward = Contrast(white, back) >= Contrast(black, back) ? white : black;
    // The first of 32 steps toward white (or black) that stands out; the last one always does.
    for (int step = 1; step <= 32; ++step) {
        // Counted from the starting colour each time, so rounding does not add up: from 100 to
        // 255, step 1 gives 104 and step 32 exactly 255.
        const auto mix = [&](int from, int to) { return from + (to - from) * step / 32; };
        const Colour shade{mix(colour.r, toward.r), mix(colour.g, toward.g), mix(colour.b, toward.b)};
        if (Contrast(shade, back) >= TEXT_CONTRAST) return shade;
    }
    return toward;
}

// An empty string means there is no reading, and both drawing functions then leave the label out.
std::string Meter_Label(const BarMeterStatTuple& bar) {
    if (!bar.reading) return {};
    // TRANSLATORS: a pressure reading: the number, then the unit's letter.
    return tr_f("%s P", Local_Number(*bar.reading, 1).c_str());
}

namespace {

// Scales a value to pixels from the bar's inner left edge: 25 of 50 on a 200-pixel bar gives 100.
// A value outside 0 to the maximum gives nothing rather than being pulled to an end. A value equal
// to the maximum gives `inner_width`, which puts the mark on the frame's right line. The product
// is made in long long so that it cannot overflow int.
std::optional<int> Offset_Of(std::optional<int> at, const BarMeterStatTuple& bar, int inner_width) {
    if (!at || bar.maximum <= 0 || *at < 0 || *at > bar.maximum) return std::nullopt;
    return static_cast<int>(Floor_Div(static_cast<long long>(inner_width) * *at, bar.maximum));
}

}  // namespace

std::optional<int> Meter_Mark_Offset(const BarMeterStatTuple& bar, int inner_width) {
    return Offset_Of(bar.mark, bar, inner_width);
}

std::optional<int> Meter_Goal_Offset(const BarMeterStatTuple& bar, int inner_width) {
    return Offset_Of(bar.goal, bar, inner_width);
}

// `frame` should be the rectangle Draw_Bar_Meter returned for the same items and `item_height`,
// since the rows are stepped the same way here. The result is that frame grown to take in every
// label drawn, so a caller knows the full area touched.
RectType Draw_Bar_Meter_Labels(SurfaceType& output, std::span<const BarMeterStatTuple> items,
                               const RectType& frame, int item_height) {
    RectType area = frame;
    const int s1 = Get_Scaled_Size(1), s2 = Get_Scaled_Size(2);
    int y = frame.top + s1;
    for (const BarMeterStatTuple& bar : items) {
        const std::string label = Meter_Label(bar);
        if (!label.empty() && output) {
            const SurfaceType text = Render_Outlined_Text(label, POPUP_LABEL_SIZE, Label_Colour(bar));
            // Centred on the coloured part of the row, without its frame line. Text taller than
            // the bar sticks out above and below it.
            const RectType at{frame.left + frame.width + s2, y + (item_height - s1) / 2 - text.height() / 2,
                              text.width(), text.height()};
            output.Blit(text, at.topleft());
            area = area.Union(at);
        }
        y += item_height;
    }
    return area;
}

RectType Draw_Bar_Meter(SurfaceType& output, std::span<const BarMeterStatTuple> items,
                        SurfacePosition centre_pos, int width, int item_height) {
    const int s1 = Get_Scaled_Size(1);
    // Each row includes the frame line below it, and one more line closes the top: 3 rows of 8
    // with a line of 1 make 25.
    const int height = item_height * static_cast<int>(items.size()) + s1;
    const RectType frame{centre_pos.x - static_cast<int>(Floor_Div(width, 2)),
                         centre_pos.y - static_cast<int>(Floor_Div(height, 2)), width, height};
    // The frame is returned even when nothing can be drawn, so its position is still known.
    if (!output || width <= 0 || item_height <= 0) return frame;
    // Painted solid first; the bars then cover all but the lines between and around them.
    Draw_Filled_Rect(output, METER_FRAME, frame);
    const int inner = width - 2 * s1;
    int y = frame.top + s1;
    for (const BarMeterStatTuple& bar : items) {
        Draw_Filled_Rect(output, bar.background, {frame.left + s1, y, inner, item_height - s1});
        if (bar.value > 0) {
            // A total of 0 or less cannot be a fraction of anything: any value fills the bar.
            const long long filled =
                bar.maximum <= 0 ? inner
                                 : Floor_Div(static_cast<long long>(inner) * std::min(bar.value, bar.maximum),
                                             bar.maximum);
            Draw_Filled_Rect(output, bar.colour,
                             {frame.left + s1, y, static_cast<int>(filled), item_height - s1});
        }
        // Each mark runs across the bar and the frame's lines above and below it.
        if (const std::optional<int> x = Meter_Goal_Offset(bar, inner)) {
            Draw_Filled_Rect(output, METER_GOAL, {frame.left + s1 + *x, y - s1, s1, item_height + s1});
        }
        // Drawn after the goal, so the mark stays visible where both fall on the same pixel.
        if (const std::optional<int> x = Meter_Mark_Offset(bar, inner)) {
            Draw_Filled_Rect(output, METER_MARK, {frame.left + s1 + *x, y - s1, s1, item_height + s1});
        }
        y += item_height;
    }
    return frame;
}

void Draw_Stats_Window(SurfaceType& output, std::span<const StatTuple> stats_tuple_list,
                       std::optional<Colour> back) {
    if (!output) return;
    // Applied to words only; the bars keep their own colours whatever the background.
    const auto shade = [&](Colour c) { return back ? Readable_On(c, *back) : c; };
    const int s3 = Get_Scaled_Size(3), s5 = Get_Scaled_Size(5), s6 = Get_Scaled_Size(6),
              s8 = Get_Scaled_Size(8);
    const int w = output.width();
    int y = s5;
    for (const StatTuple& line : stats_tuple_list) {
        if (const auto* bar = std::get_if<BarMeterStatTuple>(&line.content)) {
            Draw_Bar_Meter(output, std::span(bar, 1), {w / 2, y + s3}, w * 4 / 5, s6);
            y += s8;
            if (const std::string label = Meter_Label(*bar); !label.empty()) {
                const SurfaceType text =
                    Render_Text(label, PANEL_LABEL_SIZE, shade(Label_Colour(*bar)));
                // Rounding down keeps the centring even for text wider than the window, where the
                // offset is negative and both ends are cut.
                output.Blit(text, {static_cast<int>(Floor_Div(w - text.width(), 2)), y});
                y += text.height();
            }
            continue;
        }
        const std::string& text = std::get<std::string>(line.content);
        // A text line needs its size; one without is malformed and skipped.
        if (!line.size) continue;
        TTF_Font* font = Get_Font(*line.size);
        if (!font) continue;
        // Handled before rendering, because SDL_ttf gives no surface for an empty text and the
        // line would then take up no height.
        if (text.empty()) {  // a blank line keeps its place
            y += TTF_FontHeight(font);
            continue;
        }
        const Colour c = shade(line.colour.value_or(Colour{255, 255, 255}));
        SDL_Surface* raw = TTF_RenderUTF8_Blended(
            font, text.c_str(),
            SDL_Color{static_cast<Uint8>(c.r), static_cast<Uint8>(c.g), static_cast<Uint8>(c.b), 255});
        // A line that fails to render is left out and `y` stays put, so the next one moves up into
        // its place.
        if (!raw) continue;
        SurfaceType rendered = SurfaceType::Adopt(raw);
        output.Blit(rendered, {static_cast<int>(Floor_Div(w - rendered.width(), 2)), y});
        y += rendered.height();
    }
}

}  // namespace tolvane
