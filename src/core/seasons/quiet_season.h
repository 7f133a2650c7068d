// The season interface that the game schedule drives, and the quiet season that does nothing.
#pragma once

#include <string>
#include <vector>

#include "base/game_types.h"
#include "base/primitives.h"

namespace tolvane {

class Network;

// The kinds of season object, so that drawing and saving can tell them apart without RTTI.
enum class Season_Kind : int { QUIET, STORM, ALIEN, QUAKE };

// The quiet season, and the base of the hostile ones. The game calls Per_Frame once per
// unpaused frame, Per_Period every Get_Period() days, and reads Get_Extra_Info and
// Is_Shaking every frame. Drawing lives with the play screen, which reads the public state.
class Quiet_Season {
  public:
    explicit Quiet_Season(Network& network);
    virtual ~Quiet_Season() = default;
    Quiet_Season(const Quiet_Season&) = delete;
    Quiet_Season& operator=(const Quiet_Season&) = delete;

    virtual Season_Kind Kind() const { return Season_Kind::QUIET; }
    virtual void Per_Frame(double frame_time);
    virtual void Per_Period();
    virtual int Get_Period() const { return 10; }
    virtual std::vector<StatTuple> Get_Extra_Info() const { return {}; }
    virtual bool Is_Shaking() const { return false; }

    // Not owned; a restored game points its season at the restored network.
    Network* net;
    std::string name;
};

}  // namespace tolvane
