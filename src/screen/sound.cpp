// One-shot effects, looping sounds and the per-channel queue.
#include "screen/sound.h"

#include <atomic>
#include <vector>

#include "app/config.h"
#include "screen/resource.h"

namespace tolvane {

namespace {

// Set by the mixer's thread when any channel finishes; read and cleared by ours.
std::atomic<bool> channel_finished{false};
std::atomic<Uint32> sound_event_type{0};

std::vector<Mix_Chunk*>& Queued() {
    static std::vector<Mix_Chunk*> queued;
    return queued;
}

Mixer_Persisting_Sound_Backend& Backend() {
    static Mixer_Persisting_Sound_Backend backend;
    return backend;
}

int Channel_Count() { return Mix_AllocateChannels(-1); }

Mix_Chunk*& Queue_Slot(int channel) {
    auto& queued = Queued();
    if (static_cast<int>(queued.size()) <= channel) queued.resize(static_cast<std::size_t>(channel) + 1, nullptr);
    return queued[static_cast<std::size_t>(channel)];
}

// Runs on the mixer's thread (or inside a halt on ours): no mixer calls here, only a flag
// and an event, both safe from any thread.
void Channel_Done(int) {
    channel_finished.store(true);
    if (Uint32 type = sound_event_type.load()) {
        SDL_Event event{};
        event.type = type;
        SDL_PushEvent(&event);
    }
}

int Mixer_Volume(double volume) {
    int v = static_cast<int>(volume * MIX_MAX_VOLUME);
    return v < 0 ? 0 : (v > MIX_MAX_VOLUME ? MIX_MAX_VOLUME : v);
}

bool Is_Playing(int channel, const Mix_Chunk* chunk) {
    return Mix_Playing(channel) != 0 && Mix_GetChunk(channel) == chunk;
}

// Stops `chunk` on every channel that plays it, dropping what those channels had queued.
void Stop_Chunk(const Mix_Chunk* chunk) {
    for (int channel = 0, n = Channel_Count(); channel < n; ++channel) {
        if (Is_Playing(channel, chunk)) {
            Queue_Slot(channel) = nullptr;
            Mix_HaltChannel(channel);
        }
    }
}

}  // namespace

void Install_Sound() {
    if (sound_event_type.load() == 0) {
        Uint32 type = SDL_RegisterEvents(1);
        if (type != static_cast<Uint32>(-1)) sound_event_type.store(type);
    }
    Mix_ChannelFinished(Channel_Done);
    Set_Sound_Sink(Play_Effect);
    Set_Persisting_Sound_Backend(&Backend());
}

void Uninstall_Sound() {
    Set_Sound_Sink(nullptr);
    Set_Persisting_Sound_Backend(nullptr);
    Mix_ChannelFinished(nullptr);
    Queued().clear();
}

Uint32 Sound_Event_Type() { return sound_event_type.load(); }

void Service_Sound_Queue() {
    channel_finished.store(false);
    auto& queued = Queued();
    for (std::size_t channel = 0; channel < queued.size(); ++channel) {
        Mix_Chunk* chunk = queued[channel];
        if (!chunk || Mix_Playing(static_cast<int>(channel))) continue;
        queued[channel] = nullptr;
        Mix_PlayChannel(static_cast<int>(channel), chunk, 0);
    }
}

void Queue_Sound(int channel, Mix_Chunk* chunk) {
    if (channel < 0 || channel >= Channel_Count() || !chunk) return;
    if (!Mix_Playing(channel)) {
        Queue_Slot(channel) = nullptr;
        Mix_PlayChannel(channel, chunk, 0);
    } else {
        Queue_Slot(channel) = chunk;
    }
}

void Play_Effect(Sounds name) {
    Mix_Chunk* chunk = Load_Sound(name);
    if (!chunk || cfg.mute) return;
    // Start what is due first, so that the effect does not take a channel whose queued
    // sound is about to start.
    Service_Sound_Queue();
    Mix_VolumeChunk(chunk, Mixer_Volume(VOL_SCALE));
    Mix_PlayChannel(-1, chunk, 0);  // with no free channel the effect is simply not heard
}

void Mixer_Persisting_Sound_Backend::Set(Persisting_Sound& sound, double volume) {
    Mix_Chunk* primary = Load_Sound(sound.sobj);
    Mix_Chunk* secondary = Load_Sound(sound.sobj2);
    if (!primary || !secondary) return;
    Service_Sound_Queue();
    if (cfg.mute) volume = 0.0;
    if (volume <= 0.0) {
        Stop_Chunk(primary);
        Stop_Chunk(secondary);
        return;
    }
    const int v = Mixer_Volume(volume * VOL_SCALE);
    Mix_VolumeChunk(primary, v);
    Mix_VolumeChunk(secondary, v);
    if (!sound.schan || !(Is_Playing(*sound.schan, primary) || Is_Playing(*sound.schan, secondary))) {
        int channel = Mix_PlayChannel(-1, primary, 0);
        sound.schan = channel >= 0 ? std::optional<int>(channel) : std::nullopt;
    }
    if (sound.schan) Queue_Sound(*sound.schan, secondary);
}

void Mixer_Persisting_Sound_Backend::Fade_Out(Persisting_Sound& sound) {
    Mix_Chunk* primary = Load_Sound(sound.sobj);
    Mix_Chunk* secondary = Load_Sound(sound.sobj2);
    if (!primary || !secondary || !sound.schan) return;
    Service_Sound_Queue();
    Queue_Sound(*sound.schan, secondary);
    for (int channel = 0, n = Channel_Count(); channel < n; ++channel) {
        if (Is_Playing(channel, secondary)) {
            Queue_Slot(channel) = nullptr;
            Mix_FadeOutChannel(channel, 200);
        }
    }
}

}  // namespace tolvane
