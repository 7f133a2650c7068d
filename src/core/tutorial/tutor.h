// The tutorial: its memory of the lesson on screen, the rule by which lessons follow each
// other, the fifteen lessons and the game events that offer them. The box is drawn by
// screen/play/tutor_draw.
#pragma once

#include <any>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane {

class Game_Data;
class Item;
class Node;

class Tutor_Memory {
  public:
    Tutor_Memory();

    // Forgets the lesson on screen and makes the tutorial active.
    void Reset();
    // The box is 40 % of the screen height wide; it is laid out again before it is next drawn.
    void Set_Screen_Height(int screen_height);
    // The lesson becomes current only if `previous` names the lesson now current (none for
    // the first lesson, taken only when no lesson is current); otherwise nothing changes.
    void Add_Message(std::optional<std::string_view> previous, std::string_view name, std::string_view title,
                     std::string_view text, bool permits_season_change);
    bool Permit_Season_Change() const { return permit_season_change; }
    // Words the lesson on screen anew, for a game that has left its text behind (a building
    // it names is gone, or what it waits for cannot happen yet); nothing if the text is the same.
    // Returns whether the text changed.
    bool Revise_Text(std::string_view text);

    std::optional<std::string> current_msg_name;
    std::string current_msg_title;
    std::string current_msg_text;
    // The box drawn for the current lesson, kept by the drawing half; emptied whenever the
    // lesson or the screen height changes, so that it is made again.
    std::any current_msg_surf;
    // A lesson has been taken since the last reset.
    bool current_msg_popup = false;
    // A lesson was taken and the map view has not yet been told.
    bool update = false;
    bool permit_season_change = false;
    bool inactive = true;
    int width = 10;
};

// One lesson of the script as it is offered.
struct Lesson {
    // The lesson that must be on screen for this one to be taken; none for the first.
    std::optional<std::string> previous;
    std::string name;
    std::string title;
    // Paragraphs end with a line break.
    std::string text;
    // Whether the quiet season may end while this lesson is current.
    bool permits_season_change = false;
};

namespace tutor {

// The fifteen lessons in the order of the chain. The values that two texts quote (the tech
// level that wins, the grace time) are read from the difficulty now.
std::vector<Lesson> Script();

// The module-wide memory.
Tutor_Memory& Memory();

// Starts a tutorial: a fresh memory, active, with the first lesson on screen.
void On();
// Switches the tutorial off; the last lesson stays in memory until the next On().
void Off();
bool Active();
// Offers a lesson (while active) through the acceptance rule.
void Message(std::optional<std::string_view> previous, std::string_view name, std::string_view title,
             std::string_view text, bool permits_season_change);
// True while inactive; otherwise whether the current lesson lets the quiet season end.
bool Permit_Season_Change();
// Whether a lesson was taken since the last call (the map view then redraws the whole map);
// false while inactive.
bool Has_Changed();
void Set_Screen_Height(int screen_height);

// The lesson operations: each offers its lesson, which the acceptance rule takes or ignores.
void City_Selected();
void City_Selected_2();
// "steamsel" for the steam maker the game starts with, "newsteam" for any other.
void Steam_Maker_Selected(bool first);
void Node_Selected();
void Any_Node_Selected();
void Pipe_Selected();
void Pipe_Selected_2();
void Nothing_Selected();
void Pipe_Added();
void All_Nodes_Finished();
void City_Upgrade_Running();
void Aliens_Gone();
// Offers "networkbasics" once at least five pipes are finished and intact.
void Number_Of_Pipes_Is(int pipe_count);

// Whether a lesson taken since the last call wants the map's selection dropped, so that its
// instructions hold whatever was selected before; false while inactive.
bool Take_Selection_Drop();

// The game's events; each does nothing while the tutorial is inactive.
// The selection after a click on the map or a replayed select, or none.
void Notify_Select(const std::shared_ptr<Item>& item);
// A pipe has been added to the network.
void Notify_Add_Pipe();
// A junction node has been added to the network.
void Notify_Add_Node(const std::shared_ptr<Node>& node);
// After every work pulse. In the storm and quake seasons this stops the game for good.
void Examine_Game(Game_Data& g);

}  // namespace tutor

}  // namespace tolvane
