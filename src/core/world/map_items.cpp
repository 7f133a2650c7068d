// The root of the map items, wells, and what every building shares: work, damage,
// destruction and the lines and meters shown about it.
#include "world/map_items.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

#include "base/language.h"
#include "base/difficulty.h"
#include "base/feedback.h"

namespace tolvane {

namespace {

constexpr Colour NAME_COLOUR{255, 255, 0};
constexpr Colour GREY{128, 128, 128};
constexpr Colour TECH_LEVEL_COLOUR{128, 128, 0};

// The points a hit takes: the product truncated toward zero, held within int.
int Damage_Points(double amount) {
    const double x = std::trunc(amount);
    // The comparisons are negated so that a NaN, which fails every comparison, is caught here and
    // becomes the largest hit instead of reaching the cast, where it would be undefined.
    if (!(x < static_cast<double>(std::numeric_limits<int>::max()))) return std::numeric_limits<int>::max();
    // A negative amount is let through and raises health when subtracted. Stopping at half the int
    // minimum leaves room for that subtraction without overflow at ordinary health values.
    if (!(x > static_cast<double>(std::numeric_limits<int>::min() / 2)))
        return std::numeric_limits<int>::min() / 2;
    return static_cast<int>(x);
}

}  // namespace

Item::Item(GridPosition xy, std::string name, Item_Kind kind_)
    : pos(xy), name_type(std::move(name)), kind(kind_) {}

std::vector<StatTuple> Item::Get_Information() const { return {StatTuple{NAME_COLOUR, 20, std::string(tr(name_type.c_str()))}}; }

// A plain item ignores damage; false means that the hit did not destroy it.
bool Item::Take_Damage(double) { return false; }

int Item::Manhattan_Distance_From(const Item& other) const {
    return std::abs(pos.x - other.pos.x) + std::abs(pos.y - other.pos.y);
}

Well::Well(GridPosition xy, std::string name) : Item(xy, std::move(name), Item_Kind::WELL) {
    emits_steam = true;
}

Building::Building(GridPosition xy, std::string name, Item_Kind kind) : Item(xy, std::move(name), kind) {}

// Only marks the building: the destroyed flag makes Do_Work return at once, so its health is not
// built up again.
void Building::Prepare_To_Die() {
    health = 0;
    destroyed = true;
}

// Returns true when the hit destroys the building. With a damage factor of 1.5, a hit of 3 takes 4
// points (4.5 truncated), so health 10 falls to 6. At health 0, even a hit that truncates to 0
// points destroys.
bool Building::Take_Damage(double dmg_level) {
    const int x = Damage_Points(dmg_level * DIFFICULTY.DAMAGE_FACTOR);
    // Health may not wrap: a hit beyond the remaining health simply destroys.
    health = (x >= health) ? 0 : health - x;
    if (health <= 0) {
        Prepare_To_Die();
        return true;
    }
    // The complete flag stays set after damage, which is how the information and the colour tell a
    // building under repair from one never finished.
    return false;
}

void Building::Do_Work() {
    if (destroyed) return;
    if (health < max_health) health += WORK_UNIT_SIZE;
    if (health >= max_health) {
        health = max_health;
        // The sound must be chosen before was_once_complete is set below, or the first completion
        // would sound like a later repair.
        FX(was_once_complete ? Sounds::double_ : Sounds::whoosh1);
        complete = true;
        was_once_complete = true;
    }
}

BarMeterStatTuple Building::Get_Health_Meter() const {
    return BarMeterStatTuple{health, Colour{0, 255, 0}, max_health, Colour{255, 0, 0}};
}

std::string Building::Get_Tech_Level() const { return tr_f("Tech Level %d", tech_level); }

Colour Building::Get_Diagram_Colour() const {
    Colour c = base_colour;
    if (complete) {
        if (health < max_health) {
            // Multiplying before dividing keeps the integer fraction: at health 50 of 100 a green
            // of 200 becomes 100, while health / max_health alone would be 0. Green and blue fade
            // with damage and red is at least 128, so the colour shifts toward red.
            c.g = health * c.g / max_health;
            c.b = health * c.b / max_health;
            c.r = std::max(c.r, 128);
        }
    } else if (health > 0) {
        // During construction green keeps its full value while red and blue grow with health. Red
        // is then lifted to at least 128, so a red of 200 at a tenth of full health goes to 20 and
        // is shown as 128.
        c.r = health * c.r / max_health;
        c.b = health * c.b / max_health;
        c.r = std::max(c.r, 128);
    } else {
        c = GREY;
    }
    return c;
}

std::vector<StatTuple> Building::Get_Information() const {
    std::vector<StatTuple> lines = Item::Get_Information();
    // Health is never negative and max_health is positive, so / is floor division here.
    const int h = health * 100 / max_health;
    // The units told to the player are missing health points, not calls of Do_Work, each of which
    // adds WORK_UNIT_SIZE points.
    const int h2 = max_health - health;
    const auto h2_count = static_cast<unsigned long>(std::max(h2, 0));
    // A building whose health is full needs no more units, and says only what is left to do.
    const auto units = [&](const std::string& with_units, const char* without) {
        return h2 > 0 ? with_units : std::string(without);
    };
    // Carries no colour or size of its own, only the meter, and is added just for the damaged and
    // unfinished states.
    const StatTuple meter{std::nullopt, std::nullopt, Get_Health_Meter()};
    if (complete) {
        if (health == max_health) {
            lines.push_back({Get_Diagram_Colour(), 15, std::string(tr("Operational"))});
        } else {
            // The percentage is rounded down, so 199 of 200 reads as 99 and a damaged building
            // never claims 100.
            lines.push_back({Get_Diagram_Colour(), 15, tr_f("Damaged, %d%% health", h)});
            lines.push_back(meter);
            lines.push_back({GREY, 10,
                             units(tr_nf("%d more unit req'd to complete repairs",
                                         "%d more units req'd to complete repairs", h2_count, h2),
                                   tr("to complete repairs"))});
        }
        // Added for working and damaged buildings alike, but not before the first completion.
        lines.push_back({TECH_LEVEL_COLOUR, 15, Get_Tech_Level()});
    } else if (health > 0) {
        lines.push_back({Get_Diagram_Colour(), 15, tr_f("Building, %d%% done", h)});
        lines.push_back(meter);
        lines.push_back({GREY, 10,
                         units(tr_nf("%d more unit req'd to finish building",
                                     "%d more units req'd to finish building", h2_count, h2),
                               tr("to finish building"))});
    } else {
        lines.push_back({Get_Diagram_Colour(), 15, std::string(tr("Not Built"))});
    }
    return lines;
}

}  // namespace tolvane
