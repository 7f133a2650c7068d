// Grouping losses into messages and keeping the flashes of lost squares.
#include "world/loss_log.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "base/feedback.h"
#include "base/language.h"
#include "world/map_items.h"

namespace tolvane {

namespace {

constexpr Colour DESTROYED_COLOUR{255, 0, 0};
constexpr Colour DAMAGED_COLOUR{255, 255, 0};

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// "a pipe", "3 pipes": each kind of item that can be lost counts in its own words, so that
// every language gives it its own article and plural.
std::string Count_Of(const std::string& what, int n) {
    const auto count = static_cast<unsigned long>(std::max(n, 0));
    if (what == "Pipe") return n == 1 ? tr("a pipe") : tr_nf("%d pipe", "%d pipes", count, n);
    if (what == "Node") return n == 1 ? tr("a node") : tr_nf("%d node", "%d nodes", count, n);
    if (what == "Steam Maker")
        return n == 1 ? tr("a steam maker") : tr_nf("%d steam maker", "%d steam makers", count, n);
    const std::string noun = Lower(what);
    return n == 1 ? "a " + noun : std::to_string(n) + " " + noun + "s";
}

// "a, b and c".
std::string Join(const std::vector<std::string>& parts) {
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i == 0) {
            text = parts[i];
        } else if (i + 1 == parts.size()) {
            // TRANSLATORS: the last two of a list of losses: "a pipe north of the City and a node".
            text = tr_f("%s and %s", text.c_str(), parts[i].c_str());
        } else {
            // TRANSLATORS: two of a list of losses, more following: "a pipe north of the City, a node".
            text = tr_f("%s, %s", text.c_str(), parts[i].c_str());
        }
    }
    return text;
}

// The sentence of one cause's losses, `list` being what it destroyed or damaged.
std::string Loss_Sentence(const std::string& cause, bool destroyed, const std::string& list) {
    const char* l = list.c_str();
    if (cause == "aliens") return destroyed ? tr_f("Aliens destroyed %s.", l) : tr_f("Aliens damaged %s.", l);
    if (cause == "storms") return destroyed ? tr_f("Storms destroyed %s.", l) : tr_f("Storms damaged %s.", l);
    if (cause == "quakes") return destroyed ? tr_f("Quakes destroyed %s.", l) : tr_f("Quakes damaged %s.", l);
    std::string who = cause;
    if (!who.empty()) who[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(who[0])));
    return who + (destroyed ? " destroyed " : " damaged ") + list + ".";
}

struct Group {
    std::string what;
    std::string where;
    int count = 0;
};

}  // namespace

std::string Direction_From(GridPosition centre, GridPosition square) {
    const int dx = square.x - centre.x, dy = square.y - centre.y;
    if (std::abs(dx) <= 2 && std::abs(dy) <= 2) return tr_c("where a loss lies", "by the City");
    // Eight directions; a component counts once it is more than tan(22.5 degrees) of the other.
    const int ns = std::abs(dy) * 1000 > std::abs(dx) * 414 ? (dy < 0 ? -1 : 1) : 0;
    const int ew = std::abs(dx) * 1000 > std::abs(dy) * 414 ? (dx < 0 ? -1 : 1) : 0;
    // Whole phrases, so that each language words a direction its own way.
    if (ns < 0 && ew < 0) return tr_c("where a loss lies", "north-west of the City");
    if (ns < 0 && ew > 0) return tr_c("where a loss lies", "north-east of the City");
    if (ns > 0 && ew < 0) return tr_c("where a loss lies", "south-west of the City");
    if (ns > 0 && ew > 0) return tr_c("where a loss lies", "south-east of the City");
    if (ns < 0) return tr_c("where a loss lies", "north of the City");
    if (ns > 0) return tr_c("where a loss lies", "south of the City");
    if (ew < 0) return tr_c("where a loss lies", "west of the City");
    return tr_c("where a loss lies", "east of the City");
}

std::string Item_Place(const Item& item, GridPosition centre) {
    if (item.Kind() == Item_Kind::CITY) return tr_c("what a pipe collides with", "the City");
    // TRANSLATORS: an item and where it lies: "a node" and "south of the City".
    return tr_f("%s %s", Count_Of(item.name_type, 1).c_str(), Direction_From(centre, item.pos).c_str());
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
    const char* name = tr(item.name_type.c_str());
    const std::string where = Direction_From(centre, item.pos);
    // TRANSLATORS: the first %s is an item's name ("Node"), the second where it stood.
    std::string text = tr_f("%s %s destroyed.", name, where.c_str());
    if (pipes == 1) {
        text = tr_f("%s %s destroyed, with its pipe.", name, where.c_str());
    } else if (pipes > 1) {
        text = tr_nf("%s %s destroyed, with %d pipe.", "%s %s destroyed, with %d pipes.",
                     static_cast<unsigned long>(pipes), name, where.c_str(), pipes);
    }
    New_Mail(text);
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
                    parts.push_back(
                        tr_f("%s %s", Count_Of(groups[i].what, groups[i].count).c_str(), groups[i].where.c_str()));
                } else {
                    rest += groups[i].count;
                }
            }
            if (rest > 0) parts.push_back(tr_nf("%d more", "%d more", static_cast<unsigned long>(rest), rest));
            texts.push_back({Loss_Sentence(cause, destroyed, Join(parts)),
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
