// What the seasons and the player's Destroy cost the network, told to the player as a few
// grouped messages and brief flashes of the squares that lost a building. It is for the
// player's eyes only: the simulation never reads it, and it is neither saved nor recorded.
#pragma once

#include <string>
#include <vector>

#include "base/game_types.h"
#include "base/primitives.h"

namespace tolvane {

class Item;

// A square that lost a building, and the work pulses it still flashes for.
struct Loss_Flash {
    GridPosition square;
    int pulses_left = 0;
    bool operator==(const Loss_Flash&) const = default;
};

// One grouped message: its text and colour.
struct Loss_Message {
    std::string text;
    Colour colour;
    bool operator==(const Loss_Message&) const = default;
};

// "north-east of the City", "by the City": where `square` lies seen from `centre`.
std::string Direction_From(GridPosition centre, GridPosition square);

// "a node north of the City", "the City": an item and where it stands, for messages.
std::string Item_Place(const Item& item, GridPosition centre);

class Loss_Log {
  public:
    // A group of losses is told once half a day passes without a new one, or three days
    // after its first loss while a season keeps striking.
    static constexpr int QUIET_PULSES = 5;
    static constexpr int LONGEST_GROUP = 30;
    // A lost building's square flashes for one day.
    static constexpr int FLASH_PULSES = 10;
    // A message names this many kinds and places at most, then counts the rest.
    static constexpr std::size_t MOST_NAMED = 3;

    // A season (`cause`: "storms", "aliens", "quakes") destroyed or damaged an item. A
    // damaged item counts once a group, and not at all when destroyed in the same group.
    void Destroyed(const Item& item, const std::string& cause);
    void Damaged(const Item& item, const std::string& cause);
    // The player destroyed `item`, taking `pipes` attached pipes with it: told at once.
    void Player_Destroyed(const Item& item, int pipes, GridPosition centre);

    // One work pulse: ages the flashes and tells the groups that are due.
    void Pulse(GridPosition centre);
    // Tells every pending group now.
    void Post_All(GridPosition centre);
    // The messages a group would be told as, without telling them (destroyed, then damaged).
    std::vector<Loss_Message> Pending_Messages(GridPosition centre) const;

    std::vector<Loss_Flash> flashes;

  private:
    struct Loss {
        std::string cause;
        std::string what;
        GridPosition square;
        bool destroyed = false;
        // Identity only, never followed: tells a damaged item's later blows apart.
        const Item* item = nullptr;
    };
    void Add(const Item& item, const std::string& cause, bool destroyed);

    std::vector<Loss> pending;
    int age = 0;
    int quiet = 0;
};

}  // namespace tolvane
