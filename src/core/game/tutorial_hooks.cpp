// The module-wide tutorial hook, which passes every call to the tutorial module unless a
// test has installed its own.
#include "game/tutorial_hooks.h"

#include <utility>

#include "tutorial/tutor.h"

namespace tolvane {

namespace {

// Calls to the tutorial go through Tutorial(), which picks the installed object if there is one
// and otherwise a stateless adapter forwarding to the tutor functions. Set_Tutorial swaps the
// pointer that this choice reads at every call.
class Tutor_Hooks final : public Tutorial_Hooks {
  public:
    bool Active() const override { return tutor::Active(); }
    bool Permit_Season_Change() const override { return tutor::Permit_Season_Change(); }
    void Off() override { tutor::Off(); }
    void Examine_Game(Game_Data& g) override { tutor::Examine_Game(g); }
    void Notify_Add_Node(const std::shared_ptr<Node>& node) override { tutor::Notify_Add_Node(node); }
    void Notify_Add_Pipe() override { tutor::Notify_Add_Pipe(); }
    void Notify_Select(const std::shared_ptr<Item>& item) override { tutor::Notify_Select(item); }
    bool Take_Selection_Drop() override { return tutor::Take_Selection_Drop(); }
};

// Returned by reference so that Set_Tutorial can replace the pointer itself; null means the
// adapter answers.
Tutorial_Hooks*& Installed() {
    static Tutorial_Hooks* tutorial = nullptr;
    return tutorial;
}

}  // namespace

Tutorial_Hooks& Tutorial() {
    static Tutor_Hooks tutor;
    return Installed() ? *Installed() : tutor;
}

// Passing the returned pointer back later restores the earlier state, null included.
Tutorial_Hooks* Set_Tutorial(Tutorial_Hooks* tutorial) { return std::exchange(Installed(), tutorial); }

}  // namespace tolvane
