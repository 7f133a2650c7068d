// The watched recording's control strip: keys, pace, drawing and the click on the bar.
#include "play/watch_strip.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "base/language.h"
#include "canvas/draw.h"
#include "canvas/draw_effects.h"
#include "canvas/render.h"
#include "game/game_data.h"
#include "play/shown_names.h"
#include "play/text_fit.h"

namespace tolvane {

namespace {

// Frames per second for each speed; half speed holds every other frame at the full rate.
constexpr int SPEED_RATES[] = {FRAME_RATE, FRAME_RATE, FRAME_RATE * 2, FRAME_RATE * 4, FRAME_RATE * 10, 0};
constexpr int SPEED_COUNT = static_cast<int>(std::size(SPEED_RATES));
constexpr int TEXT_SIZE = 12;

const Colour TEXT_COLOUR{230, 230, 230};
const Colour SEASON_COLOUR{200, 200, 0};
const Colour STATUS_COLOUR{255, 255, 255};
const Colour ERROR_COLOUR{255, 80, 80};
const Colour BAR_TRACK{70, 70, 70};
const Colour BAR_FILL{200, 150, 60};

int Line_Height() { return Get_Scaled_Size(20); }
int Pad() { return Get_Scaled_Size(8); }
int Bar_Height() { return Get_Scaled_Size(8); }

}  // namespace

Watch_Command Watch_Key(int key) {
    switch (key) {
        case SDLK_SPACE:
            return Watch_Command::PAUSE;
        case SDLK_PLUS:
        case SDLK_EQUALS:
        case SDLK_KP_PLUS:
        case SDLK_RIGHTBRACKET:
            return Watch_Command::FASTER;
        case SDLK_MINUS:
        case SDLK_KP_MINUS:
        case SDLK_LEFTBRACKET:
            return Watch_Command::SLOWER;
        case SDLK_RIGHT:
            return Watch_Command::FORWARD;
        case SDLK_LEFT:
            return Watch_Command::BACK;
        case SDLK_HOME:
            return Watch_Command::START;
        case SDLK_END:
            return Watch_Command::END;
        case SDLK_t:
            return Watch_Command::TAKE_OVER;
        default:
            return Watch_Command::NONE;
    }
}

const std::vector<std::string_view>& Watch_Pace::Labels() {
    // TRANSLATORS: the speeds of a watched recording, as times the game's own pace, on the
    // viewer's strip and in the key help.
    static const std::vector<std::string_view> labels{N_("Speed 1/2"), N_("Speed 1"),  N_("Speed 2"),
                                                      N_("Speed 4"),   N_("Speed 10"), N_("Fastest")};
    return labels;
}

void Watch_Pace::Faster() { speed = std::min(speed + 1, SPEED_COUNT - 1); }
void Watch_Pace::Slower() { speed = std::max(speed - 1, 0); }
int Watch_Pace::Frame_Rate() const { return SPEED_RATES[speed]; }
bool Watch_Pace::Holds(std::uint64_t tick) const { return speed == 0 && tick % 2 == 1; }
std::string_view Watch_Pace::Label() const {
    // The labels are literals: their data ends with the text.
    return tr(paused ? "Paused" : Labels()[static_cast<std::size_t>(speed)].data());
}

RectType Strip_Area(int side, int status_lines) {
    const int height = 2 * Pad() + Line_Height() * (1 + std::max(status_lines, 0)) + Bar_Height() + Pad();
    return {0, side - height, side, height};
}

RectType Strip_Bar(const RectType& strip) {
    return {strip.left + Pad(), strip.bottom() - Pad() - Bar_Height(), std::max(strip.width - 2 * Pad(), 1),
            Bar_Height()};
}

long Bar_Frame_At(const RectType& bar, int x, long last_frame) {
    if (last_frame <= 0 || bar.width <= 1) return 0;
    const double fraction = std::clamp(static_cast<double>(x - bar.left) / (bar.width - 1), 0.0, 1.0);
    return std::lround(fraction * static_cast<double>(last_frame));
}

std::vector<std::string> Strip_Status_Lines(const std::vector<std::string>& texts, int side) {
    std::vector<std::string> lines;
    for (const std::string& text : texts) {
        for (std::string& line : Wrapped_Lines(text, TEXT_SIZE, side - 2 * Pad()))
            lines.push_back(std::move(line));
    }
    return lines;
}

std::string Strip_Day_Text(const Watch_View& view) {
    // TRANSLATORS: on the viewer's strip: the game day shown, of the recording's last day.
    return tr_f("Day %d of %d", view.day, view.last_day);
}

Strip_Row Lay_Out_Strip_Row(const Watch_View& view, const RectType& area, int y) {
    const std::string day = Strip_Day_Text(view), season = Shown_Season(view.season);
    Strip_Row row;
    // The day at the left, the season in the middle and the speed at the right, a pad apart:
    // a font a size smaller, step by step, until they are.
    for (row.size = TEXT_SIZE;; --row.size) {
        const int day_w = Text_Width(day, row.size), season_w = Text_Width(season, row.size),
                  pace_w = Text_Width(view.pace, row.size);
        const int h = Line_Height();
        row.day = {area.left + Pad(), y, day_w, h};
        row.season = {area.left + area.width / 2 - season_w / 2, y, season_w, h};
        row.pace = {area.right() - Pad() - pace_w, y, pace_w, h};
        const bool apart =
            row.day.right() + Pad() <= row.season.left && row.season.right() + Pad() <= row.pace.left;
        if (apart || row.size <= SMALLEST_FITTED_SIZE) return row;
    }
}

void Watch_Strip::Draw(SurfaceType& map, const Watch_View& view) {
    const RectType area = Strip_Area(map.height(), static_cast<int>(view.status.size())).Clip(map.Rect());
    shown = area;
    if (area.width <= 0 || area.height <= 0) return;
    // A plain copy, blitted back without blending or key, restores the pixels exactly.
    under = map.Sub_Surface(area).Copy();
    SDL_SetSurfaceBlendMode(under.sdl(), SDL_BLENDMODE_NONE);
    under.Set_Colour_Key(std::nullopt);
    drawn = true;

    Draw_Filled_Rect(map, Colour4{0, 0, 0, 180}, area);
    int y = area.top + Pad();
    for (const std::string& line : view.status) {
        const SurfaceType text = Render_Text(line, TEXT_SIZE, view.error ? ERROR_COLOUR : STATUS_COLOUR);
        map.Blit(text, {area.left + Pad(), y});
        y += Line_Height();
    }
    const Strip_Row row = Lay_Out_Strip_Row(view, area, y);
    map.Blit(Render_Text(Strip_Day_Text(view), row.size, TEXT_COLOUR), row.day.topleft());
    map.Blit(Render_Text(Shown_Season(view.season), row.size, SEASON_COLOUR), row.season.topleft());
    map.Blit(Render_Text(view.pace, row.size, TEXT_COLOUR), row.pace.topleft());

    const RectType bar = Strip_Bar(area);
    Draw_Filled_Rect(map, BAR_TRACK, bar);
    const double fraction =
        view.last_frame > 0 ? std::clamp(static_cast<double>(view.frame) / view.last_frame, 0.0, 1.0) : 1.0;
    const int filled = static_cast<int>(std::lround(fraction * bar.width));
    Draw_Filled_Rect(map, BAR_FILL, {bar.left, bar.top, filled, bar.height});
    // The knob marks where the view stands.
    const int knob = std::max(Bar_Height() / 2, 2);
    Draw_Filled_Rect(
        map, TEXT_COLOUR,
        {bar.left + std::min(filled, bar.width - 1) - knob / 2, bar.top - knob / 2, knob, bar.height + knob});
}

void Watch_Strip::Undraw(SurfaceType& map) {
    if (!drawn || !shown) return;
    map.Blit(under, shown->topleft());
    drawn = false;
}

}  // namespace tolvane
