// Small value types shared by every module: positions, colours, rectangles, versions and
// the records that panels and menus are built from.
#pragma once

#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace tolvane {

enum class MenuCommand : int;

struct Colour {
    int r = 0, g = 0, b = 0;
    auto operator<=>(const Colour&) const = default;
};

struct Colour4 {
    int r = 0, g = 0, b = 0, a = 255;
    auto operator<=>(const Colour4&) const = default;
};

struct SurfacePosition {
    int x = 0, y = 0;
    auto operator<=>(const SurfacePosition&) const = default;
};

struct FloatSurfacePosition {
    double x = 0, y = 0;
    auto operator<=>(const FloatSurfacePosition&) const = default;
};

// A map square; as a point it stands for the square's centre.
struct GridPosition {
    int x = 0, y = 0;
    auto operator<=>(const GridPosition&) const = default;
};

struct FloatGridPosition {
    double x = 0, y = 0;
    auto operator<=>(const FloatGridPosition&) const = default;
};

struct GridLine {
    GridPosition a, b;
    auto operator<=>(const GridLine&) const = default;
};

struct FloatGridLine {
    FloatGridPosition a, b;
    auto operator<=>(const FloatGridLine&) const = default;
};

struct VersionType {
    int major = 0, minor = 0, increment = 0;
    auto operator<=>(const VersionType&) const = default;
};

// An integer rectangle; right and bottom lie just outside it.
struct RectType {
    int left = 0, top = 0, width = 0, height = 0;

    int right() const { return left + width; }
    int bottom() const { return top + height; }
    SurfacePosition topleft() const { return {left, top}; }
    SurfacePosition center() const { return {left + width / 2, top + height / 2}; }

    // Moves the left edge out by dx / 2 (truncated toward zero) and widens by dx;
    // likewise for the top and the height.
    RectType Inflate(int dx, int dy) const;
    // The intersection; a zero-size rectangle at this one's corner when they do not meet.
    RectType Clip(const RectType& other) const;
    // The smallest rectangle holding both.
    RectType Union(const RectType& other) const;
    // Moved by the least amount to lie inside `area`, centred on an axis where too large.
    RectType Clamp(const RectType& area) const;
    bool Contains(SurfacePosition p) const;
    bool Overlaps(const RectType& other) const;

    auto operator<=>(const RectType&) const = default;
};

struct BarMeterStatTuple {
    BarMeterStatTuple() = default;
    BarMeterStatTuple(int value_, Colour colour_, int maximum_, Colour background_)
        : value(value_), colour(colour_), maximum(maximum_), background(background_) {}

    int value = 0;
    Colour colour;
    int maximum = 1;
    Colour background;
    // A mark across the bar at this value (a pressure meter's danger level), or none.
    std::optional<int> mark;
    // A second mark, where the bar must climb to end a danger (the City's warning level), or
    // none.
    std::optional<int> goal;
    // A pressure shown in words beside the meter ("12.9 P"), or none.
    std::optional<double> reading;
    auto operator<=>(const BarMeterStatTuple&) const = default;
};

// One line of a stats panel: a colour and a text size (each or none) and either a text or
// a bar meter.
struct StatTuple {
    std::optional<Colour> colour;
    std::optional<int> size;
    std::variant<std::string, BarMeterStatTuple> content;
    bool operator==(const StatTuple&) const = default;
};

struct MenuItem {
    std::optional<MenuCommand> command;
    std::optional<std::string> label;
    std::vector<int> hotkeys;
    bool operator==(const MenuItem&) const = default;
};

struct ControlRectType {
    MenuCommand command;
    RectType rect;
    bool operator==(const ControlRectType&) const = default;
};

struct NextParticleType {
    FloatSurfacePosition pos;
    Colour4 colour;
    bool operator==(const NextParticleType&) const = default;
};

// Tells the map view that an area must be redrawn.
using UpdateAreaMethod = std::function<void(const RectType&)>;

}  // namespace tolvane
