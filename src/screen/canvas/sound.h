// Sound effects on the mixer: one-shot effects (FX) and the looping background sounds
// (Persisting_Sound), with a queue of one sound per channel that the mixer itself lacks.
#pragma once

#include <SDL.h>
#include <SDL_mixer.h>

#include "base/feedback.h"
#include "base/primitives.h"

namespace tolvane {

// Every sound plays at this fraction of the volume asked for.
inline constexpr double VOL_SCALE = 0.7;

// Connects FX and Persisting_Sound of the core to the mixer and registers the handler for
// finished channels. Call once after the audio device is opened (or not, when sound is off:
// with sound disabled both stay silent either way).
void Install_Sound();
// Disconnects them again (tests; the end of a run).
void Uninstall_Sound();

// Starts each queued sound whose channel has finished. The mixer tells about a finished
// channel from its own thread, where no mixer call is allowed, so the program's thread has
// to call this often: the event source does so in poll() and wait(). A finished channel
// also pushes an event of Sound_Event_Type() so that a wait() for input wakes up in time.
void Service_Sound_Queue();
// The type of the event pushed when a channel finishes; 0 before Install_Sound.
Uint32 Sound_Event_Type();

// Queues `chunk` on `channel`: it starts as soon as the sound playing there ends, or at once
// if the channel is idle. A channel holds one queued sound; a new one replaces the old.
// Stopping or fading a channel through this module drops its queued sound.
// A sound queued behind itself repeats without a gap: queued sounds play as mixer loops,
// and each such queueing pays for one more repetition after the one playing; the loop is
// cut shortly before the end of the last one paid for.
void Queue_Sound(int channel, Mix_Chunk* chunk);

// The effect sink: plays the sound once on any free channel at VOL_SCALE, unless it is not
// loaded, sound is disabled or the settings mute it.
void Play_Effect(Sounds name);

// The mixer side of Persisting_Sound.
class Mixer_Persisting_Sound_Backend : public Persisting_Sound_Backend {
  public:
    void Set(Persisting_Sound& sound, double volume) override;
    void Fade_Out(Persisting_Sound& sound) override;
};

}  // namespace tolvane
