// Everything that stands on the map: wells, and the buildings (nodes, the City, steam
// makers, pipes) that the work pulse builds and the seasons damage.
//
// Ownership: the Network owns every item through the std::shared_ptr in its lists. The
// links between nodes and pipes, the grids, popups, selections and season targets are
// std::shared_ptr too, so a destroyed item stays valid while anything refers to it and
// reports Is_Destroyed(). A live pipe and its nodes refer to each other; destroying the
// pipe breaks that link, and the network's destructor breaks the links of live pipes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/game_types.h"
#include "base/language.h"
#include "base/primitives.h"
#include "world/steam_model.h"

namespace tolvane {

class Network;
class Node;
class Pipe;

enum class Item_Kind : int { WELL, NODE, CITY, STEAM_MAKER, PIPE };

// Which picture a node shows and how many squares wide; the screen layer turns it into a
// cached sprite.
struct Sprite_Ref {
    Images image = Images::node;
    int width = 1;
    auto operator<=>(const Sprite_Ref&) const = default;
};

class Item : public std::enable_shared_from_this<Item> {
  public:
    Item(GridPosition xy, std::string name, Item_Kind kind);
    virtual ~Item() = default;
    Item(const Item&) = delete;
    Item& operator=(const Item&) = delete;

    Item_Kind Kind() const { return kind; }
    bool Is_Node() const {
        return kind == Item_Kind::NODE || kind == Item_Kind::CITY || kind == Item_Kind::STEAM_MAKER;
    }
    bool Is_Pipe() const { return kind == Item_Kind::PIPE; }
    bool Is_Building() const { return kind != Item_Kind::WELL; }

    // Lines for the stats panel while the item is selected.
    virtual std::vector<StatTuple> Get_Information() const;
    virtual void Prepare_To_Die() {}
    // True when the damage destroyed the item; the caller then destroys it through the network.
    virtual bool Take_Damage(double dmg_level = 1);
    virtual bool Is_Destroyed() const { return false; }
    // The sound played when the player picks or builds the item.
    virtual void Sound_Effect() const {}
    int Manhattan_Distance_From(const Item& other) const;
    // The squares that name the item in a recorded action: a pipe gives its n1's square then
    // its n2's, anything else its own square.
    virtual std::vector<GridPosition> Action_Coordinates() const { return {pos}; }

    // Stable identity within its network, given when the network adopts the item (0 before).
    int id = 0;
    GridPosition pos;
    std::string name_type;
    bool emits_steam = false;
    bool tutor_special = false;

  private:
    Item_Kind kind;
};

// A steam well: the site of a steam maker. Never damaged, never destroyed.
class Well : public Item {
  public:
    explicit Well(GridPosition xy, std::string name = N_("Well"));
};

class Building : public Item {
  public:
    Building(GridPosition xy, std::string name, Item_Kind kind);

    void Prepare_To_Die() override;
    bool Take_Damage(double dmg_level = 1) override;
    bool Is_Destroyed() const override { return destroyed; }
    std::vector<StatTuple> Get_Information() const override;

    virtual void Begin_Upgrade() {}
    // The items the work pulse moves on to from here: a node's pipes, a pipe's two nodes.
    virtual std::vector<std::shared_ptr<Building>> Exits() const { return {}; }
    virtual bool Needs_Work() const { return max_health != health; }
    // A broken building carries no steam.
    virtual bool Is_Broken() const { return Needs_Work(); }
    // Spends one work unit on the building: builds, repairs or finishes an upgrade.
    virtual void Do_Work();
    virtual std::vector<BarMeterStatTuple> Get_Popup_Items() const { return {Get_Health_Meter()}; }
    BarMeterStatTuple Get_Health_Meter() const;
    virtual std::string Get_Tech_Level() const;
    Colour Get_Diagram_Colour() const;

    int health = 0;
    bool complete = false;
    bool was_once_complete = false;
    int max_health = 5 * HEALTH_UNIT;
    Colour base_colour{255, 255, 255};
    // Mark of the latest work pulse that reached it.
    int connection_value = 0;
    // Work pulses left before its popup meter goes.
    int popup_countdown = 0;
    bool destroyed = false;
    int tech_level = 1;
};

// The colour of a pressure meter's bar at or above the danger level, and below it.
inline constexpr Colour PRESSURE_METER_COLOUR{100, 100, 255};
inline constexpr Colour PRESSURE_METER_WARNING{255, 0, 0};

// A pressure meter: the pressure of a store of `capacity`, a mark at the danger level, the
// warning colour below that mark, and the exact pressure to show in words.
BarMeterStatTuple Pressure_Meter(double pressure, double capacity);

class Node : public Building {
  public:
    explicit Node(GridPosition xy, std::string name = N_("Node"));

    void Begin_Upgrade() override;
    // One steam step: exchanges steam with the whole neighbours and records the flows on
    // the pipes that carried them.
    virtual void Steam_Think(Network& net);
    std::vector<std::shared_ptr<Building>> Exits() const override;
    std::vector<BarMeterStatTuple> Get_Popup_Items() const override;
    BarMeterStatTuple Get_Pressure_Meter() const;
    std::vector<StatTuple> Get_Information() const override;
    double Get_Pressure() const { return steam.Get_Pressure(); }
    void Sound_Effect() const override;
    void Lose() { steam.Lose(); }

    // Attached pipes in the order of their creation; destroyed pipes are removed.
    std::vector<std::shared_ptr<Pipe>> pipes;
    Steam_Model steam;
    Sprite_Ref draw_obj_finished{Images::node, 1};
    Sprite_Ref draw_obj_incomplete{Images::node_u, 1};
    // The sprite shown now: the incomplete one while the node is broken.
    Sprite_Ref draw_obj{Images::node_u, 1};

  protected:
    Node(GridPosition xy, std::string name, Item_Kind kind);
};

// The hub: consumes steam in proportion to the work units it offers, and is upgraded by
// its own work. Never damaged, never broken.
class City_Node : public Node {
  public:
    explicit City_Node(GridPosition xy, std::string name = N_("City"));

    void Begin_Upgrade() override;
    bool Needs_Work() const override { return city_upgrade != 0; }
    bool Is_Broken() const override { return false; }
    void Do_Work() override;
    int Get_Avail_Work_Units() const { return avail_work_units; }
    double Get_Steam_Demand() const;
    // Flow through the City's pipes towards it; flow away counts negative.
    double Get_Steam_Supply() const;
    std::vector<StatTuple> Get_Information() const override;
    BarMeterStatTuple Get_City_Upgrade_Meter() const;
    void Steam_Think(Network& net) override;
    std::vector<BarMeterStatTuple> Get_Popup_Items() const override;
    bool Take_Damage(double dmg_level = 1) override;
    std::string Get_Tech_Level() const override;
    void Sound_Effect() const override;

    int avail_work_units = 1;
    // Work units the running upgrade still needs; 0 when none runs.
    int city_upgrade = 0;
    // Work units the running (or last) upgrade needed in all.
    int city_upgrade_start = 1;
    // The City's demand summed over every steam step: the game's score.
    double total_steam = 0.0;
};

// The steam maker, built on a well.
class Well_Node : public Node {
  public:
    explicit Well_Node(GridPosition xy, std::string name = N_("Steam Maker"));

    void Steam_Think(Network& net) override;
    std::vector<StatTuple> Get_Information() const override;
    void Sound_Effect() const override;

    // Production of the latest step; 0 while the maker is not whole.
    int production = 0;
};

class Pipe : public Building {
  public:
    // Steps of dot phase between two dots.
    static constexpr int SFACTOR = 512;
    // Dot speed per unit of flow and day.
    static constexpr double FUTZFACTOR = 140.0;

    // A new, unbuilt pipe attached to both nodes; its length is drawn through the network's
    // random source. n1 and n2 must be different nodes.
    static std::shared_ptr<Pipe> Create(const std::shared_ptr<Node>& n1, const std::shared_ptr<Node>& n2,
                                        Network& net, std::string name = N_("Pipe"));
    // A pipe of the given length, not attached to its nodes and drawing nothing: for
    // restoring a saved game, whose loader also restores the nodes' pipe lists.
    Pipe(std::shared_ptr<Node> n1, std::shared_ptr<Node> n2, double length, std::string name = N_("Pipe"));

    void Begin_Upgrade() override;
    std::vector<std::shared_ptr<Building>> Exits() const override;
    // Records the flow pushed by `node`, one of the pipe's ends.
    void Flowing_From(const Node& node, double current);
    bool Take_Damage(double dmg_level = 1) override;
    // Moves the dots by the flow over one frame of `frame_time` days.
    void Frame_Advance(double frame_time);
    void Pre_Save() { dot_positions.clear(); }
    std::vector<StatTuple> Get_Information() const override;
    void Sound_Effect() const override;
    std::vector<GridPosition> Action_Coordinates() const override { return {n1->pos, n2->pos}; }
    // The end that is not `node`.
    const std::shared_ptr<Node>& Other_End(const Node& node) const;
    GridLine Line() const { return {n1->pos, n2->pos}; }

    std::shared_ptr<Node> n1;
    std::shared_ptr<Node> n2;
    double length = 0.0;
    double resistance = 0.0;
    // Latest flow pushed through; positive from n1 to n2.
    double current_n1_to_n2 = 0.0;
    int dot_drawing_offset = 0;
    // Where the dots were drawn last (screen positions); drawing state only.
    std::vector<FloatSurfacePosition> dot_positions;
};

}  // namespace tolvane
