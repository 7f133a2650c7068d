// The season interface that the game schedule drives, and the quiet season that does nothing.
#pragma once

#include <string>
#include <vector>

#include "base/game_types.h"
#include "base/primitives.h"

namespace tolvane {

class Network;

// The strongest a season acts. Strength starts at 1 and grows by 1.2 each cycle of three
// seasons (360 days), so 1e4 takes 50 cycles, about 18,000 days, far past any game a network
// survives; it keeps an alien wave to at most 10,002 craft and a storm's step on the map.
inline constexpr double MAX_SEASON_STRENGTH = 1e4;

// The strength a season acts with: `strength` within 0 to MAX_SEASON_STRENGTH, and 0 for
// NaN, so that no stored value can overflow a count or a random range.
double Acting_Strength(double strength);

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
