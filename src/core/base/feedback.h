// How the simulation makes itself heard and read without knowing about SDL: sound effects
// (FX) and map messages (New_Mail) go to whatever sinks the screen layer installs. With no
// sink installed (tools, most tests) both do nothing.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "base/game_types.h"
#include "base/primitives.h"

namespace tolvane {

inline constexpr Colour DEFAULT_MAIL_COLOUR{128, 128, 128};

using Sound_Sink = std::function<void(Sounds)>;
using Mail_Sink = std::function<void(const std::string& text, Colour colour)>;

void FX(Sounds sound);
void New_Mail(const std::string& text, Colour colour = DEFAULT_MAIL_COLOUR);

// Installs a sink and returns the one it replaces, so that a test can restore it.
Sound_Sink Set_Sound_Sink(Sound_Sink sink);
Mail_Sink Set_Mail_Sink(Mail_Sink sink);

class Persisting_Sound;

// Plays looping sounds for the core. The screen layer installs one built on the mixer;
// tests install a recorder.
class Persisting_Sound_Backend {
  public:
    virtual ~Persisting_Sound_Backend() = default;
    virtual void Set(Persisting_Sound& sound, double volume) = 0;
    virtual void Fade_Out(Persisting_Sound& sound) = 0;
};

// Installs a backend (or none) and returns the one it replaces. Not owned.
Persisting_Sound_Backend* Set_Persisting_Sound_Backend(Persisting_Sound_Backend* backend);

// A background sound whose volume its owner sets every frame (the pressure alarm, the alien
// guns, the quake rumble, the storm). The primary sound plays first, then the secondary
// (the primary itself when there is none) repeats while the volume stays above zero.
class Persisting_Sound {
  public:
    explicit Persisting_Sound(Sounds name, std::optional<Sounds> secondary = std::nullopt)
        : sobj(name), sobj2(secondary.value_or(name)) {}

    void Set(double volume);
    void Fade_Out();

    Sounds sobj;
    Sounds sobj2;
    // The mixer channel it last started on, kept by the backend.
    std::optional<int> schan;
};

}  // namespace tolvane
