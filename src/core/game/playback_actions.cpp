// Player actions on the map: the clicks of the map view and control panel, and their replay.
#include "game/playback_actions.h"

#include <string>

#include "game/tutorial_hooks.h"
#include "world/map_items.h"
#include "world/network.h"

namespace tolvane {

namespace {

// Turns clicks on the map and the control panel into changes of the network, and repeats recorded
// actions from their squares alone. Live play holds the chosen item in `selection`; a playback has
// only coordinates, so it must find the item again on the grid or in the pipe list. Building,
// joining, destroying and upgrading are therefore reported before they act, while the squares
// still describe the map the action was aimed at. A map click then closes with a report of the
// resulting selection, which the next click builds on. Playback leaves `selection` alone and runs
// its checks before it touches the network.
std::shared_ptr<Item> Item_At(const Network& net, GridPosition square) {
    auto it = net.ground_grid.find(square);
    return it == net.ground_grid.end() ? nullptr : it->second;
}

// A null item gives null, so the result of an empty square can be passed straight in. The static
// cast is sound only behind the Is_Node test.
std::shared_ptr<Node> As_Node(const std::shared_ptr<Item>& item) {
    return item && item->Is_Node() ? std::static_pointer_cast<Node>(item) : nullptr;
}

std::shared_ptr<Building> As_Building(const std::shared_ptr<Item>& item) {
    return item && item->Is_Building() ? std::static_pointer_cast<Building>(item) : nullptr;
}

// Does not return, so code after a failed check may rely on what was checked, such as a pointer
// being set.
[[noreturn]] void Does_Not_Fit(std::string_view name, const std::vector<std::uint8_t>& values,
                               std::string_view why) {
    throw PlaybackError("Recorded action " + std::string(name) + " " + Render_Payload(values) +
                        " does not fit the map: " + std::string(why));
}

}  // namespace

std::string Render_Payload(const std::vector<std::uint8_t>& values) {
    std::string text = "(";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) text += ", ";
        // std::to_string takes the byte as an int, so 65 is written as "65" and not as a letter.
        text += std::to_string(values[i]);
    }
    return text + ")";
}

Player_Actions::Player_Actions(Network& network, Game_Random& random) : net(&network), demo(&random) {}

void Player_Actions::Destroy(const std::shared_ptr<Item>& item) {
    // Counted before the network acts, since the node's pipe list may no longer be the same
    // afterwards.
    const int pipes = item->Is_Node() ? static_cast<int>(static_cast<const Node&>(*item).pipes.size()) : 0;
    const bool was_destroyed = item->Is_Destroyed();
    net->Destroy(item);
    // Only a change from standing to destroyed is announced: an item already wrecked, or one still
    // standing after the call, adds no loss. Without a hub the map's centre serves as the
    // reference point.
    if (!was_destroyed && item->Is_Destroyed()) {
        net->losses.Player_Destroyed(*item, pipes, net->hub ? net->hub->pos : GRID_CENTRE);
    }
}

void Player_Actions::Report(std::string_view name, const std::shared_ptr<Item>& item) {
    // No item gives an empty payload, which playback reads as no square at all; Unselect relies on
    // this.
    demo->Action(name, item ? item->Action_Coordinates() : std::vector<GridPosition>{});
}

Click_Outcome Player_Actions::Map_Click(std::optional<MenuCommand> mode, GridPosition g) {
    Click_Outcome outcome;
    const MenuCommand command = mode.value_or(MenuCommand::NEUTRAL);
    // A wreck must go before the modes below use it, or it could become the first end of a new
    // pipe or be reported as selected.
    if (selection && selection->Is_Destroyed()) selection.reset();

    const std::shared_ptr<Item> standing = Item_At(*net, g);
    if (!standing) {
        std::shared_ptr<Pipe> pipe = net->Get_Pipe(g);
        // Also clears the selection when no pipe crosses the square, so a click on bare ground in
        // BUILD_PIPE mode forgets the first node.
        selection = pipe;
        switch (command) {
            case MenuCommand::BUILD_NODE: {
                auto node = std::make_shared<Node>(g);
                node->Sound_Effect();
                selection.reset();
                // Reported even if the network then refuses the node: playback makes the same
                // attempt and likewise accepts a refusal.
                Report("Build_Node", node);
                if (net->Add_Grid_Item(node)) {
                    selection = node;
                    Tutorial().Notify_Add_Node(node);
                }
                break;
            }
            case MenuCommand::DESTROY:
                if (pipe) {
                    Report("Destroy", pipe);
                    Destroy(pipe);
                    outcome.clear_command = true;
                    outcome.full_redraw = true;
                }
                selection.reset();
                break;
            case MenuCommand::UPGRADE:
                if (pipe) {
                    Report("Upgrade", pipe);
                    pipe->Begin_Upgrade();
                    outcome.clear_command = true;
                }
                break;
            default:
                if (pipe) pipe->Sound_Effect();
                break;
        }
    } else if (auto n = As_Node(standing)) {
        switch (command) {
            case MenuCommand::BUILD_PIPE: {
                // A pipe takes two clicks. With a pipe or nothing selected, this click picks the
                // first node; with node A selected, a click on B joins A to B. A second click on A
                // changes nothing and keeps it selected.
                auto first = As_Node(selection);
                if (!first) {
                    selection = n;
                    n->Sound_Effect();
                } else if (first != n) {
                    demo->Action("Add_Pipe", {first->pos, n->pos});
                    if (net->Add_Pipe(first, n)) Tutorial().Notify_Add_Pipe();
                    // Refused or not, the next click starts a new pipe: a first node kept
                    // after a refusal would pair with whatever the player clicks next.
                    selection.reset();
                }
                break;
            }
            case MenuCommand::DESTROY:
                Report("Destroy", n);
                Destroy(n);
                selection.reset();
                outcome.clear_command = true;
                outcome.full_redraw = true;
                break;
            case MenuCommand::UPGRADE:
                Report("Upgrade", n);
                n->Begin_Upgrade();
                selection = n;
                outcome.clear_command = true;
                break;
            default:
                selection = n;
                n->Sound_Effect();
                break;
        }
    } else if (command == MenuCommand::BUILD_NODE) {
        // A well without a steam maker.
        selection.reset();
        auto maker = std::make_shared<Well_Node>(g);
        // Goes out under the same name as a plain node; playback tells the two apart by the well
        // standing on the square.
        Report("Build_Node", maker);
        if (net->Add_Grid_Item(maker)) {
            selection = maker;
            maker->Sound_Effect();
        }
    }

    // Sent after each click, even when the selection has not changed, as when a bare well is
    // clicked outside BUILD_NODE mode.
    Report(selection ? "Select" : "Unselect", selection);
    net->Popup(As_Building(selection));
    Tutorial().Notify_Select(selection);
    // Must follow the notices above, which can move the tutorial on to a lesson that wants the
    // selection dropped.
    Follow_Tutorial();
    return outcome;
}

void Player_Actions::Follow_Tutorial() {
    if (Tutorial().Take_Selection_Drop()) selection.reset();
}

Click_Outcome Player_Actions::Panel_Press(std::optional<MenuCommand> mode) {
    Click_Outcome outcome;
    if (!selection) return outcome;
    if (selection->Is_Destroyed()) {
        // A season wrecked it: acting on it would record an action whose squares no longer
        // hold it, which a playback cannot repeat (or repeats on whatever stands there now).
        selection.reset();
        return outcome;
    }
    // An empty mode equals neither command, so the press then does nothing.
    if (mode == MenuCommand::DESTROY) {
        Report("Destroy", selection);
        Destroy(selection);
        outcome.clear_command = true;
        outcome.full_redraw = true;
        selection.reset();
    } else if (mode == MenuCommand::UPGRADE) {
        Report("Upgrade", selection);
        if (auto building = As_Building(selection)) building->Begin_Upgrade();
        outcome.clear_command = true;
    }
    return outcome;
}

void Player_Actions::Playback_Action(std::string_view name, const std::vector<std::uint8_t>& values) {
    // Leaves 0, 2 or 4 values, so the loop below can read them in pairs without running past the
    // end.
    if (values.size() % 2 != 0 || values.size() > 4) Does_Not_Fit(name, values, "it names no whole squares");

    std::shared_ptr<Item> chosen;
    std::optional<GridPosition> square;
    std::vector<std::shared_ptr<Item>> objects;
    for (std::size_t i = 0; i < values.size(); i += 2) {
        square = GridPosition{values[i], values[i + 1]};
        // The values are unsigned bytes, so only the upper edges need a test.
        if (square->x >= GRID_SIZE.x || square->y >= GRID_SIZE.y) {
            Does_Not_Fit(name, values, "a square lies outside the map");
        }
        auto standing = Item_At(*net, *square);
        if (standing) objects.push_back(standing);
        if (i == 0) {
            chosen = standing;
        } else {
            // A second square means the pipe between the two, not either node. For (3, 4, 7, 9)
            // the first pass chooses what stands on 3, 4; the second drops it and looks for a pipe
            // with those two ends, in either order. Without one, `chosen` stays null, as Add_Pipe
            // normally finds it.
            chosen.reset();
            if (objects.size() != 2) {
                // Destroy and Upgrade name a selection, and report a missing one as such below.
                if (name == "Destroy" || name == "Upgrade") continue;
                Does_Not_Fit(name, values, "one of its squares is empty");
            }
            for (const auto& pipe : net->pipe_list) {
                if ((pipe->n1 == objects[0] && pipe->n2 == objects[1]) ||
                    (pipe->n1 == objects[1] && pipe->n2 == objects[0])) {
                    chosen = pipe;
                    break;
                }
            }
        }
    }

    if (name == "Destroy") {
        if (!As_Building(chosen)) {
            throw PlaybackError("Destroy must always reference a valid selection: got " +
                                Render_Payload(values));
        }
        Destroy(chosen);
    } else if (name == "Upgrade") {
        auto building = As_Building(chosen);
        if (!building) {
            throw PlaybackError("Upgrade must always reference a valid selection: got " +
                                Render_Payload(values));
        }
        building->Begin_Upgrade();
    } else if (name == "Build_Node") {
        if (values.size() != 2) Does_Not_Fit(name, values, "a node is built on exactly one square");
        // Exactly one pair was read, so `square` is set and `chosen` is whatever stands there.
        if (!chosen) {
            auto node = std::make_shared<Node>(*square);
            if (net->Add_Grid_Item(node)) Tutorial().Notify_Add_Node(node);
        } else if (chosen->Kind() == Item_Kind::WELL) {
            net->Add_Grid_Item(std::make_shared<Well_Node>(*square));
        } else {
            Does_Not_Fit(name, values, "a building stands on the square");
        }
    } else if (name == "Add_Pipe") {
        if (values.size() != 4) Does_Not_Fit(name, values, "a pipe needs two squares");
        // Both entries exist: with four values, the loop has already refused an empty square for
        // this action.
        auto n1 = As_Node(objects[0]);
        auto n2 = As_Node(objects[1]);
        // The same square given twice, as in (5, 5, 5, 5), fills both entries with one node and is
        // caught here.
        if (!n1 || !n2 || n1 == n2) Does_Not_Fit(name, values, "a pipe joins two different nodes");
        if (net->Add_Pipe(n1, n2)) Tutorial().Notify_Add_Pipe();
    } else if (name == "Select") {
        auto building = As_Building(chosen);
        if (!building) Does_Not_Fit(name, values, "there is nothing to select there");
        // Only the popup and the tutorial follow a replayed selection.
        net->Popup(building);
        Tutorial().Notify_Select(chosen);
    } else if (name == "Unselect") {
        if (chosen) Does_Not_Fit(name, values, "something stands there");
        net->Popup(nullptr);
        Tutorial().Notify_Select(nullptr);
    } else {
        throw PlaybackError("Unknown recorded action: " + std::string(name) + " " + Render_Payload(values));
    }
}

}  // namespace tolvane
