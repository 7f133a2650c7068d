// What the game schedule and the player's actions ask of the tutorial, behind one small
// interface. Unless a test installs another, the tutorial module answers (core/tutorial/tutor);
// the base class is a tutorial that is never active, for tests that only count the calls.
#pragma once

#include <memory>

namespace tolvane {

class Game_Data;
class Item;
class Node;

class Tutorial_Hooks {
  public:
    virtual ~Tutorial_Hooks() = default;

    virtual bool Active() const { return false; }
    // While false and the season is quiet, the quiet season is held.
    virtual bool Permit_Season_Change() const { return true; }
    // Switches the tutorial off (a new game does this; a tutorial game switches it on).
    virtual void Off() {}
    // Runs after every work pulse; may end the game by clearing game_running.
    virtual void Examine_Game(Game_Data& /*g*/) {}
    virtual void Notify_Add_Node(const std::shared_ptr<Node>& /*node*/) {}
    virtual void Notify_Add_Pipe() {}
    // The selection after a click or a replayed select, or none.
    virtual void Notify_Select(const std::shared_ptr<Item>& /*item*/) {}
    // Whether a lesson has asked for the map's selection to be dropped since the last call.
    virtual bool Take_Selection_Drop() { return false; }
};

// The module-wide tutorial: the one installed, or the tutorial module.
Tutorial_Hooks& Tutorial();
// Installs a tutorial (or none, for the tutorial module) and returns the one it replaces.
// Not owned.
Tutorial_Hooks* Set_Tutorial(Tutorial_Hooks* tutorial);

}  // namespace tolvane
