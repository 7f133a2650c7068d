// The network: the starting map, the checks on every change, destruction, the work pulse
// and the steam step.
#include "world/network.h"

#include <algorithm>
#include <stdexcept>
#include <tuple>
#include <utility>

#include "base/language.h"
#include "base/feedback.h"
#include "random/game_random.h"
#include "world/intersect.h"

namespace tolvane {

namespace {

FloatGridPosition To_Float(GridPosition p) { return {static_cast<double>(p.x), static_cast<double>(p.y)}; }

FloatGridLine To_Float(const GridLine& l) { return {To_Float(l.a), To_Float(l.b)}; }

void Refuse(const std::string& message, bool with_effects = true) {
    if (!with_effects) return;
    New_Mail(message);
    FX(Sounds::error);
}

}  // namespace

Network::Network(std::shared_ptr<Game_Random> demo_, bool teaching) : demo(std::move(demo_)) {
    if (!demo) throw std::invalid_argument("Network needs a random source");
    for (int i = 0; i < INITIAL_WELLS; ++i) Make_Well(teaching);

    const GridPosition first{GRID_CENTRE.x + 5, GRID_CENTRE.y + demo->randint(-3, 3)};
    Add_Grid_Item(std::make_shared<Well>(first));
    auto maker = std::make_shared<Well_Node>(first);
    Add_Finished_Node(maker);
    maker->tutor_special = true;

    auto city = std::make_shared<City_Node>(GRID_CENTRE);
    Add_Finished_Node(city);

    std::shared_ptr<Pipe> pipe = Add_Pipe(city, maker);
    // Random wells keep their distance from the centre, so nothing can stand in the way.
    if (!pipe) throw std::logic_error("the first pipe of a new network was refused");
    pipe->health = pipe->max_health;
    pipe->Do_Work();

    hub = city;
    connection_value = 1;
    Work_Pulse(0);
}

Network::Network(std::shared_ptr<Game_Random> demo_, Restore_Tag) : demo(std::move(demo_)) {}

Network::~Network() {
    // A live pipe and its nodes refer to each other; break those links so that the items
    // nothing else holds are freed.
    for (const std::shared_ptr<Pipe>& p : pipe_list) {
        if (p->n1) p->n1->pipes.clear();
        if (p->n2) p->n2->pipes.clear();
    }
    for (const std::shared_ptr<Node>& n : node_list) n->pipes.clear();
}

void Network::Adopt(Item& item) {
    if (item.id == 0) item.id = next_item_id++;
}

void Network::Add_Finished_Node(const std::shared_ptr<Node>& node) {
    node->health = node->max_health;
    node->Do_Work();
    node->complete = true;
    Add_Grid_Item(node);
}

bool Network::Add_Grid_Item(const std::shared_ptr<Item>& item, bool inhibit_effects) {
    const bool effects = !inhibit_effects;
    if (!item) return false;
    if (item->Is_Destroyed()) {
        if (effects) New_Mail(tr("Item is destroyed."));
        return false;
    }
    const GridPosition square = item->pos;
    // Only a damaged recording or save asks for a square off the map; the player cannot.
    if (square.x < 0 || square.y < 0 || square.x >= GRID_SIZE.x || square.y >= GRID_SIZE.y) return false;
    for (const std::shared_ptr<Pipe>& p : pipe_grid.Get_Pipes(square)) {
        if (p->Is_Destroyed()) continue;
        if (Intersects_Node(To_Float(square), p->Line())) {
            Refuse(tr("Can't build there - pipe in the way!"), effects);
            return false;
        }
    }
    auto standing = ground_grid.find(square);
    if (standing != ground_grid.end() && standing->second->Is_Building()) {
        Refuse(tr("Can't build there - building in the way!"), effects);
        return false;
    }
    if (item->Is_Node()) {
        node_list.push_back(std::static_pointer_cast<Node>(item));
    } else if (item->Kind() == Item_Kind::WELL) {
        well_list.push_back(std::static_pointer_cast<Well>(item));
    } else {
        return false;
    }
    // A node replaces a well on its square; the well stays in well_list.
    ground_grid[square] = item;
    Adopt(*item);
    return true;
}

bool Network::Is_Connected(const Item& item) const {
    return item.Is_Building() && static_cast<const Building&>(item).connection_value == connection_value;
}

int Network::Work_Pulse(int work_points) {
    int used = 0;
    connection_value += 1;
    const int cv = connection_value;
    if (!hub) return used;

    // Each level is sorted by (distance from the City, x, y); the id only settles ties,
    // which the rules leave open, so that they come out the same on every run.
    struct Entry {
        int distance, x, y, id;
        Building* item;
    };
    auto entry = [this](Building* b) {
        return Entry{b->Manhattan_Distance_From(*hub), b->pos.x, b->pos.y, b->id, b};
    };
    std::vector<Entry> level{entry(hub.get())};
    std::vector<Entry> next;
    while (!level.empty()) {
        next.clear();
        std::sort(level.begin(), level.end(), [](const Entry& a, const Entry& b) {
            return std::tie(a.distance, a.x, a.y, a.id) < std::tie(b.distance, b.x, b.y, b.id);
        });
        for (const Entry& e : level) {
            Building* b = e.item;
            if (b->connection_value >= cv) continue;
            if (work_points > 0 && b->Needs_Work()) {
                b->Do_Work();
                Popup(std::static_pointer_cast<Building>(b->shared_from_this()));
                work_points -= 1;
                used += 1;
            }
            b->connection_value = cv;
            // The exits, without building a list for each item.
            if (b->Is_Pipe()) {
                auto* p = static_cast<Pipe*>(b);
                if (p->n1->connection_value < cv) next.push_back(entry(p->n1.get()));
                if (p->n2->connection_value < cv) next.push_back(entry(p->n2.get()));
            } else {
                for (const std::shared_ptr<Pipe>& p : static_cast<Node*>(b)->pipes) {
                    if (p->connection_value < cv) next.push_back(entry(p.get()));
                }
            }
        }
        std::swap(level, next);
    }
    return used;
}

void Network::Popup(const std::shared_ptr<Building>& item) {
    if (!item) return;
    if (std::find(popups.begin(), popups.end(), item) == popups.end()) popups.push_back(item);
    item->popup_countdown = POPUP_PULSES;
}

void Network::Expire_Popups() {
    std::erase_if(popups, [](const std::shared_ptr<Building>& item) {
        item->popup_countdown -= 1;
        return item->popup_countdown <= 0;
    });
}

void Network::Steam_Think() {
    for (const std::shared_ptr<Node>& node : node_list) node->Steam_Think(*this);
}

std::shared_ptr<Pipe> Network::Add_Pipe(const std::shared_ptr<Node>& n1, const std::shared_ptr<Node>& n2) {
    if (!n1 || !n2 || n1->Is_Destroyed() || n2->Is_Destroyed()) {
        Refuse(tr("Nodes are destroyed."));
        return nullptr;
    }
    // A pipe from a node to itself has no line to check; a damaged recording could ask
    // for one.
    if (n1 == n2) {
        Refuse(tr("A pipe needs two different nodes."));
        return nullptr;
    }
    const GridLine line{n1->pos, n2->pos};
    const FloatGridLine float_line = To_Float(line);

    std::vector<Pipe*> pipes_met;
    std::vector<Item*> items_met;
    for (GridPosition square : pipe_grid.Get_Path(*n1, *n2)) {
        for (const std::shared_ptr<Pipe>& p : pipe_grid.Get_Pipes(square)) pipes_met.push_back(p.get());
        auto standing = ground_grid.find(square);
        if (standing != ground_grid.end()) {
            Item* item = standing->second.get();
            if (item != n1.get() && item != n2.get()) items_met.push_back(item);
        }
    }
    // Pipes may cross wells, but not pass through a building's square.
    for (Item* item : items_met) {
        if (item->Is_Destroyed() || item->Kind() == Item_Kind::WELL) continue;
        if (Intersects_Node(To_Float(item->pos), line)) {
            // Named, and placed as the loss messages place buildings, so the player sees
            // what to go round.
            Refuse(tr_f("Pipe collides with %s.", Item_Place(*item, hub ? hub->pos : GRID_CENTRE).c_str()));
            return nullptr;
        }
    }
    for (Pipe* p : pipes_met) {
        if (p->Is_Destroyed()) continue;
        if ((p->n1 == n1 && p->n2 == n2) || (p->n1 == n2 && p->n2 == n1)) {
            Refuse(tr("There is already a pipe there."));
            return nullptr;
        }
        if (Lines_Intersect(To_Float(p->Line()), float_line)) {
            Refuse(tr("That crosses an existing pipe."));
            return nullptr;
        }
    }
    FX(Sounds::bamboo1);
    std::shared_ptr<Pipe> pipe = Pipe::Create(n1, n2, *this);
    pipe_list.push_back(pipe);
    pipe_grid.Add_Pipe(pipe);
    storm_pipe_grid.Add_Pipe(pipe);
    Adopt(*pipe);
    return pipe;
}

void Network::Destroy(const std::shared_ptr<Item>& item, const std::string& by) {
    if (!item) return;
    if (item->Is_Pipe()) {
        auto pipe = std::static_pointer_cast<Pipe>(item);
        // A hit that destroys a pipe marks it destroyed before it comes here: whether it is
        // lost now is whether the network still holds it, so each loss is told once.
        if (!by.empty() && std::find(pipe_list.begin(), pipe_list.end(), pipe) != pipe_list.end()) {
            losses.Destroyed(*item, by);
        }
        Destroy_Pipe(pipe);
        return;
    }
    if (item == hub || !item->Is_Node()) return;
    auto node = std::static_pointer_cast<Node>(item);

    FX(Sounds::destroy);
    const std::vector<std::shared_ptr<Pipe>> attached = node->pipes;
    if (!by.empty()) {
        for (const std::shared_ptr<Pipe>& p : attached) losses.Destroyed(*p, by);
    }
    for (const std::shared_ptr<Pipe>& p : attached) Destroy_Pipe(p);

    const GridPosition square = node->pos;
    auto standing = ground_grid.find(square);
    if (standing == ground_grid.end() || standing->second != item) return;

    // A steam maker gives its square back to the well it was built on.
    std::shared_ptr<Well> restored;
    if (node->Kind() == Item_Kind::STEAM_MAKER) {
        for (auto w = well_list.rbegin(); w != well_list.rend(); ++w) {
            if ((*w)->pos == square) {
                restored = *w;
                break;
            }
        }
    }
    dirty = true;
    if (!by.empty()) losses.Destroyed(*node, by);
    node->Prepare_To_Die();
    List_Destroy(node_list, node);
    List_Destroy(popups, std::static_pointer_cast<Building>(node));
    if (restored) {
        ground_grid[square] = restored;
    } else {
        ground_grid.erase(square);
    }
}

void Network::Destroy_Pipe(const std::shared_ptr<Pipe>& pipe) {
    dirty = true;
    pipe->Prepare_To_Die();
    List_Destroy(pipe_list, pipe);
    List_Destroy(popups, std::static_pointer_cast<Building>(pipe));
    List_Destroy(pipe->n1->pipes, pipe);
    List_Destroy(pipe->n2->pipes, pipe);
}

void Network::Make_Well(bool teaching, bool inhibit_effects) {
    dirty = true;
    const int cx = GRID_CENTRE.x;
    const int cy = GRID_CENTRE.y;
    int x = cx;
    int y = cy;
    // The distance is drawn only for a free square, and through the random source, since
    // recordings hold it.
    while (ground_grid.contains(GridPosition{x, y}) || demo->hypot(x - cx, y - cy) < WELL_MIN_DISTANCE) {
        x = demo->randint(0, GRID_SIZE.x - 1);
        y = demo->randint(0, GRID_SIZE.y - 1);
        if (teaching && x < cx) x += cx;
    }
    // Refused without a second try when a pipe runs through the square.
    Add_Grid_Item(std::make_shared<Well>(GridPosition{x, y}), inhibit_effects || teaching);
}

void Network::Pre_Save() {
    for (const std::shared_ptr<Pipe>& p : pipe_list) p->Pre_Save();
    demo->Pre_Save();
}

void Network::Post_Load() { demo->Post_Load(); }

void Network::Lose() {
    for (const std::shared_ptr<Node>& node : node_list) node->Lose();
}

}  // namespace tolvane
