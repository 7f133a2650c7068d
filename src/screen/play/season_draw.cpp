// The drawing half of the seasons, and the module-wide storm frames.
#include "play/season_draw.h"

#include <algorithm>
#include <array>

#include "canvas/draw.h"
#include "canvas/draw_effects.h"
#include "canvas/grid.h"
#include "canvas/screen_height.h"
#include "play/particle_draw.h"

namespace tolvane {

namespace {

// Draws a season's storms, aliens or fault line over the map, choosing the routine by the season's
// kind, and keeps the one set of storm frames that all storms share. Positions stay in grid units
// until they are drawn, when they become whole pixels; the touched area then goes to the caller's
// update function, if there is one. Set_Storm_Screen_Height must run before a storm can show,
// since the frame list starts empty.
std::vector<SurfaceType>& Graphics() {
    static std::vector<SurfaceType> storm_graphics;
    return storm_graphics;
}

// Truncated toward zero; wild values are held where the cast is defined (and clipped later).
int Trunc(double v) {
    // Not-a-number is the one value unequal to itself; the clamp below would let it through to an
    // undefined cast.
    if (!(v == v)) return 0;
    return static_cast<int>(std::clamp(v, -1e6, 1e6));
}

SurfacePosition To_Pixel(FloatGridPosition pos) {
    const FloatSurfacePosition p = Float_Grid_To_Scr(pos);
    return {Trunc(p.x), Trunc(p.y)};
}

void Report(const UpdateAreaMethod& update_area, const RectType& area) {
    if (update_area) update_area(area);
}

}  // namespace

void Set_Storm_Screen_Height(int /*height*/) {
    static bool sound_made = false;
    // Replaces the whole set, so a reference to a single frame must not be kept across this call,
    // while one to the list stays good.
    Graphics() = Make_Particle_Effect<Storm_Particle>();
    if (!sound_made) {
        Init_Storm_Sound();
        sound_made = true;
    }
}

void Join_Storm_Screen_Height() { Join_Screen_Height(Screen_Height_Slot::Storms, &Set_Storm_Screen_Height); }

const std::vector<SurfaceType>& Storm_Graphics() { return Graphics(); }

void Draw(const Storm& storm, SurfaceType& output, const UpdateAreaMethod& update_area) {
    const auto& graphics = Graphics();
    // Also covers the empty list; with 80 frames, 0 to 79 pass.
    if (storm.storm_frame < 0 || storm.storm_frame >= static_cast<int>(graphics.size())) return;
    const SurfaceType& frame = graphics[storm.storm_frame];
    const SurfacePosition centre = To_Pixel(storm.pos);
    // Centred on the storm: a frame 70 wide at x 200 starts at 165.
    const RectType area{centre.x - frame.width() / 2, centre.y - frame.height() / 2, frame.width(),
                        frame.height()};
    output.Blit(frame, area.topleft());
    Report(update_area, area);
}

void Draw(const Alien& alien, SurfaceType& output, const UpdateAreaMethod& update_area) {
    // Before its first frame of flight an alien has no shape and draws nothing.
    if (!alien.shaped) return;
    const int w = Get_Scaled_Size(1);
    const int p = Get_Scaled_Size(2);
    std::array<SurfacePosition, 3> corners;
    for (std::size_t i = 0; i < corners.size(); ++i) corners[i] = To_Pixel(alien.points[i]);
    // Starts from a real corner, so the box holds nothing but what the alien covers.
    RectType bbox{corners[0].x, corners[0].y, p, p};
    for (const SurfacePosition& c : corners) bbox = bbox.Union({c.x, c.y, p, p});
    // What the lines report covers their width at every screen height.
    bbox = bbox.Union(Draw_Polygon(output, alien.colour1, corners));
    bbox = bbox.Union(Draw_Lines(output, alien.colour2, true, corners, w));
    // The beam leaves from the first corner and widens the reported box as far as its target.
    if (alien.laser) {
        const SurfacePosition target = To_Pixel(alien.laser->b);
        bbox = bbox.Union(Draw_Line(output, Colour{255, 255, 255}, corners[0], target, w));
        bbox = bbox.Union({target.x, target.y, p, p});
    }
    Report(update_area, bbox);
}

void Draw_Fault_Line(const Quake_Season& season, SurfaceType& output, const UpdateAreaMethod& update_area) {
    if (!season.Shows_Fault_Line()) return;
    // A negative count must become 0 before the unsigned cast, or it would turn huge and show
    // every point. With 12 points, -1 shows none, 5 shows five and 30 shows twelve.
    const std::size_t shown =
        std::min(season.fault_lines.size(), static_cast<std::size_t>(std::max(0, season.unfurling)));
    if (shown >= 2) {
        std::vector<SurfacePosition> points;
        points.reserve(shown);
        for (std::size_t i = 0; i < shown; ++i) points.push_back(To_Pixel(season.fault_lines[i]));
        const int w = Get_Scaled_Size(4);
        Draw_Lines(output, Colour{200, 200, 200}, false, points, w);
        // Half as wide and drawn second, so grey remains on both sides: 8 wide leaves 2 and 2.
        Draw_Lines(output, Colour{0, 0, 0}, false, points, w / 2);
    }
    // The map shakes meanwhile, so the whole map is redrawn whether or not a line shows.
    Report(update_area, output.Rect());
}

void Draw_Season(const Quiet_Season& season, SurfaceType& output, const UpdateAreaMethod& update_area) {
    if (!output) return;
    // The casts below are unchecked, so Kind() must match the object's real type.
    switch (season.Kind()) {
        case Season_Kind::QUIET:
            break;
        case Season_Kind::STORM:
            for (const Storm& storm : static_cast<const Storm_Season&>(season).storms) {
                Draw(storm, output, update_area);
            }
            break;
        case Season_Kind::ALIEN:
            for (const Alien& alien : static_cast<const Alien_Season&>(season).alien_list) {
                Draw(alien, output, update_area);
            }
            break;
        case Season_Kind::QUAKE:
            Draw_Fault_Line(static_cast<const Quake_Season&>(season), output, update_area);
            break;
    }
}

}  // namespace tolvane
