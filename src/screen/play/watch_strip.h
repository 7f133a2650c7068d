// The control strip of a watched recording: its keys, its speeds, and the strip itself,
// drawn over the foot of the map with the day, the season, the speed and a progress bar
// that takes a click to seek.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/primitives.h"
#include "canvas/surface.h"

namespace tolvane {

enum class Watch_Command { NONE, PAUSE, FASTER, SLOWER, FORWARD, BACK, START, END, TAKE_OVER };

// What a key does while watching: Space pauses and resumes, + and ] speed up, - and [ slow
// down, Right and Left jump ten days, Home and End go to the start and the last frame, and
// T takes the game over.
Watch_Command Watch_Key(int key);

// Days that Right and Left jump.
inline constexpr double WATCH_JUMP_DAYS = 10.0;
// How long the strip stays up after the pointer moved or a key was used, in milliseconds.
inline constexpr std::uint32_t WATCH_STRIP_SHOW_MS = 3000;

// The pace of a watched recording: 1/2, 1, 2, 4 and 10 times the game's pace, and as fast
// as the machine can; and whether the player paused it.
class Watch_Pace {
  public:
    // The speeds' labels, slowest first.
    static const std::vector<std::string_view>& Labels();

    void Faster();
    void Slower();
    // The frames per second for the frame clock; 0 for no limit.
    int Frame_Rate() const;
    // Whether the frame numbered `tick` of the clock advances nothing: half speed runs at
    // the full frame rate and holds every other frame, so that drawing stays smooth.
    bool Holds(std::uint64_t tick) const;
    // "Paused", or the speed's label.
    std::string_view Label() const;

    // Index into Labels(); starts at the game's own pace.
    int speed = 1;
    bool paused = false;
};

// What the strip shows.
struct Watch_View {
    int day = 0;
    int last_day = 0;
    std::string season;
    std::string_view pace;
    long frame = 0;
    long last_frame = 0;
    // Lines above the bar: "End of recording", or the playback error, each no wider than the
    // strip (see Strip_Status_Lines).
    std::vector<std::string> status;
    bool error = false;
};

// The strip's rectangle on a map `side` pixels square, with `status_lines` lines of status.
RectType Strip_Area(int side, int status_lines);
// The progress bar's rectangle within the map, for a strip at `strip`.
RectType Strip_Bar(const RectType& strip);
// The frame that a click at `x` on the bar asks for (the bar's ends and beyond give the
// first and the last frame).
long Bar_Frame_At(const RectType& bar, int x, long last_frame);

// The status lines as the strip on a map `side` pixels square shows them: each text broken
// between words where it is wider than the strip.
std::vector<std::string> Strip_Status_Lines(const std::vector<std::string>& texts, int side);

// The strip's row of texts, at `y` in the strip `area`: the day, the season and the speed,
// at font `size`, with the rectangles where each text starts (one line high).
struct Strip_Row {
    int size = 0;
    RectType day, season, pace;
};
Strip_Row Lay_Out_Strip_Row(const Watch_View& view, const RectType& area, int y);
// "Day 12 of 80", as the row shows it.
std::string Strip_Day_Text(const Watch_View& view);

class Watch_Strip {
  public:
    // Draws the strip onto the map view `map`, keeping the pixels it covers.
    void Draw(SurfaceType& map, const Watch_View& view);
    // Gives the map back the pixels that Draw covered.
    void Undraw(SurfaceType& map);
    // Where the strip was last drawn, or none while it is hidden.
    std::optional<RectType> Shown_Area() const { return shown; }
    void Hide() { shown.reset(); }

  private:
    SurfaceType under;
    std::optional<RectType> shown;
    bool drawn = false;
};

}  // namespace tolvane
