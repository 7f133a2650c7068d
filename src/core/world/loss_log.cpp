// Grouping losses into messages and keeping the flashes of lost squares.
#include "world/loss_log.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "base/feedback.h"
#include "world/map_items.h"

namespace tolvane {

namespace {

constexpr Colour DESTROYED_COLOUR{255, 0, 0};
constexpr Colour DAMAGED_COLOUR{255, 255, 0};

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// "a pipe", "3 pipes".
std::string Count_Of(const std::string& what, int n) {
    const std::string noun = Lower(what);
    return n == 1 ? "a " + noun : std::to_string(n) + " " + noun + "s";
}

// "a, b and c".
std::string Join(const std::vector<std::string>& parts) {
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) text += i + 1 == parts.size() ? " and " : ", ";
        text += parts[i];
    }
    return text;
}

struct Group {
    std::string what;
    std::string where;
    int count = 0;
};

}  // namespace

std::string Direction_From(GridPosition centre, GridPosition square) {
    const int dx = square.x - centre.x, dy = square.y - centre.y;
    if (std::abs(dx) <= 2 && std::abs(dy) <= 2) return "by the City";
    // Eight directions; a component counts once it is more than tan(22.5 degrees) of the other.
    std::string ns, ew;
    if (std::abs(dy) * 1000 > std::abs(dx) * 414) ns = dy < 0 ? "north" : "south";
    if (std::abs(dx) * 1000 > std::abs(dy) * 414) ew = dx < 0 ? "west" : "east";
    return (ns.empty() || ew.empty() ? ns + ew : ns + "-" + ew) + " of the City";
}

std::string Item_Place(const Item& item, GridPosition centre) {
    if (item.Kind() == Item_Kind::CITY) return "the City";
    return Count_Of(item.name_type, 1) + " " + Direction_From(centre, item.pos);
}

void Loss_Log::Add(const Item& item, const std::string& cause, bool destroyed) {
    if (item.Kind() == Item_Kind::CITY || item.Kind() == Item_Kind::WELL) return;
    if (!destroyed) {
        if (item.Is_Destroyed()) return;
        for (const Loss& l : pending) {
            // Another blow to an item already told of: the wave goes on, the message stays.
            if (l.item == &item && l.cause == cause) {
                quiet = 0;
                return;
            }
        }
    }
    if (pending.empty()) age = 0;
    quiet = 0;
    pending.push_back({cause, item.name_type, item.pos, destroyed, &item});
    if (destroyed) flashes.push_back({item.pos, FLASH_PULSES});
}

void Loss_Log::Destroyed(const Item& item, const std::string& cause) { Add(item, cause, true); }

void Loss_Log::Damaged(const Item& item, const std::string& cause) { Add(item, cause, false); }

void Loss_Log::Player_Destroyed(const Item& item, int pipes, GridPosition centre) {
    std::string text = item.name_type + " " + Direction_From(centre, item.pos) + " destroyed";
    if (pipes > 0)
        text += ", with " + (pipes == 1 ? std::string("its pipe") : std::to_string(pipes) + " pipes");
    New_Mail(text + ".");
    flashes.push_back({item.pos, FLASH_PULSES});
}

std::vector<Loss_Message> Loss_Log::Pending_Messages(GridPosition centre) const {
    std::vector<std::string> causes;
    for (const Loss& l : pending) {
        if (std::find(causes.begin(), causes.end(), l.cause) == causes.end()) causes.push_back(l.cause);
    }
    std::vector<Loss_Message> texts;
    for (const std::string& cause : causes) {
        for (const bool destroyed : {true, false}) {
            std::vector<Group> groups;
            for (const Loss& l : pending) {
                if (l.cause != cause || l.destroyed != destroyed) continue;
                // An item destroyed after its damage is told as destroyed only.
                if (!destroyed && std::any_of(pending.begin(), pending.end(), [&](const Loss& d) {
                        return d.destroyed && d.item == l.item && d.cause == cause;
                    })) {
                    continue;
                }
                const std::string where = Direction_From(centre, l.square);
                auto g = std::find_if(groups.begin(), groups.end(),
                                      [&](const Group& x) { return x.what == l.what && x.where == where; });
                if (g == groups.end()) {
                    groups.push_back({l.what, where, 1});
                } else {
                    ++g->count;
                }
            }
            if (groups.empty()) continue;
            std::vector<std::string> parts;
            int rest = 0;
            for (std::size_t i = 0; i < groups.size(); ++i) {
                if (i < MOST_NAMED) {
                    parts.push_back(Count_Of(groups[i].what, groups[i].count) + " " + groups[i].where);
                } else {
                    rest += groups[i].count;
                }
            }
            if (rest > 0) parts.push_back(std::to_string(rest) + " more");
            std::string who = cause;
            if (!who.empty()) who[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(who[0])));
            texts.push_back({who + (destroyed ? " destroyed " : " damaged ") + Join(parts) + ".",
                             destroyed ? DESTROYED_COLOUR : DAMAGED_COLOUR});
        }
    }
    return texts;
}

void Loss_Log::Post_All(GridPosition centre) {
    for (const Loss_Message& m : Pending_Messages(centre)) New_Mail(m.text, m.colour);
    pending.clear();
    age = quiet = 0;
}

void Loss_Log::Pulse(GridPosition centre) {
    for (Loss_Flash& f : flashes) --f.pulses_left;
    std::erase_if(flashes, [](const Loss_Flash& f) { return f.pulses_left <= 0; });
    if (pending.empty()) return;
    ++age;
    ++quiet;
    if (quiet >= QUIET_PULSES || age >= LONGEST_GROUP) Post_All(centre);
}

}  // namespace tolvane
