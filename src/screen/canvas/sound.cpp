// One-shot effects, looping sounds and the per-channel queue.
#include "canvas/sound.h"

#include <atomic>
#include <vector>

#include "base/config.h"
#include "canvas/resource.h"

namespace tolvane {

namespace {

// Set by the mixer's thread when any channel finishes; read and cleared by ours.
std::atomic<bool> channel_finished{false};
std::atomic<Uint32> sound_event_type{0};

// A sound that repeats on its own channel is played by the mixer as an endless loop, so
// that repetitions follow each other without a gap; the loop is cut when the repetitions
// paid for by Queue_Sound have played. A loop is cut this long before its paid end, since
// the mixer only checks at the start of each buffer it mixes: better to lose the quiet end
// of the last repetition than to start a fragment of another one.
constexpr Uint32 CUT_EARLY_MS = 20;

// What our thread knows about one channel.
struct Channel_State {
    Mix_Chunk* queued = nullptr;  // starts when the channel's sound ends
    Mix_Chunk* loop = nullptr;    // the sound the channel is repeating, if any
    Uint32 loop_start = 0;        // when the loop started, SDL ticks
    Uint32 paid_until = 0;        // when its last paid repetition ends
};

std::vector<Channel_State>& Channels() {
    static std::vector<Channel_State> channels;
    return channels;
}

Mixer_Persisting_Sound_Backend& Backend() {
    static Mixer_Persisting_Sound_Backend backend;
    return backend;
}

int Channel_Count() { return Mix_AllocateChannels(-1); }

Channel_State& State(int channel) {
    auto& channels = Channels();
    if (static_cast<int>(channels.size()) <= channel) channels.resize(static_cast<std::size_t>(channel) + 1);
    return channels[static_cast<std::size_t>(channel)];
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

// How long one play of the chunk lasts, in milliseconds (at least 1).
Uint32 Duration_Ms(const Mix_Chunk* chunk) {
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    if (Mix_QuerySpec(&frequency, &format, &channels) == 0 || frequency <= 0 || channels <= 0) return 1;
    const Uint64 bytes_per_second =
        static_cast<Uint64>(frequency) * channels * (SDL_AUDIO_BITSIZE(format) / 8);
    const Uint64 ms = static_cast<Uint64>(chunk->alen) * 1000 / bytes_per_second;
    return ms > 0 ? static_cast<Uint32>(ms) : 1;
}

void Set_Cut(int channel, const Channel_State& state) {
    const Uint32 now = SDL_GetTicks();
    const Sint64 left = static_cast<Sint64>(state.paid_until) - now - CUT_EARLY_MS;
    Mix_ExpireChannel(channel, left > 0 ? static_cast<int>(left) : 1);  // 0 would mean never
}

// Starts `chunk` as a loop paid for one play, on `channel` or on any free one (-1).
// Gives the channel, or -1 when none was free.
int Start_Loop(int channel, Mix_Chunk* chunk) {
    channel = Mix_PlayChannel(channel, chunk, -1);
    if (channel < 0) return channel;
    Channel_State& state = State(channel);
    state.loop = chunk;
    state.loop_start = SDL_GetTicks();
    state.paid_until = state.loop_start + Duration_Ms(chunk);
    Set_Cut(channel, state);
    return channel;
}

// Forgets what a channel was to do next, before it is stopped or faded on purpose.
void Forget(int channel) {
    Channel_State& state = State(channel);
    state.queued = nullptr;
    state.loop = nullptr;
}

// Stops `chunk` on every channel that plays it, dropping what those channels had queued.
void Stop_Chunk(const Mix_Chunk* chunk) {
    for (int channel = 0, n = Channel_Count(); channel < n; ++channel) {
        if (Is_Playing(channel, chunk)) {
            Forget(channel);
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
    Channels().clear();
}

Uint32 Sound_Event_Type() { return sound_event_type.load(); }

void Service_Sound_Queue() {
    channel_finished.store(false);
    auto& channels = Channels();
    for (std::size_t i = 0; i < channels.size(); ++i) {
        const int channel = static_cast<int>(i);
        Mix_Chunk* chunk = channels[i].queued;
        if (!chunk || Mix_Playing(channel)) continue;
        channels[i].queued = nullptr;
        Start_Loop(channel, chunk);
    }
}

void Queue_Sound(int channel, Mix_Chunk* chunk) {
    if (channel < 0 || channel >= Channel_Count() || !chunk) return;
    Channel_State& state = State(channel);
    if (!Mix_Playing(channel)) {
        state.queued = nullptr;
        Start_Loop(channel, chunk);
    } else if (state.loop == chunk && Mix_GetChunk(channel) == chunk) {
        // The sound queued behind itself: one more repetition after the one playing now.
        const Uint32 now = SDL_GetTicks();
        const Uint32 length = Duration_Ms(chunk);
        const Uint32 played = now - state.loop_start;
        const Uint32 end_of_current = state.loop_start + (played / length + 1) * length;
        state.queued = nullptr;
        state.paid_until = end_of_current + length;
        Set_Cut(channel, state);
    } else {
        state.queued = chunk;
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
        // A sound that repeats itself starts as a loop at once, so that even its first
        // repetition follows without a gap.
        int channel = primary == secondary ? Start_Loop(-1, primary) : Mix_PlayChannel(-1, primary, 0);
        if (channel >= 0 && primary != secondary) Forget(channel);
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
            Forget(channel);
            Mix_FadeOutChannel(channel, 200);
        }
    }
}

}  // namespace tolvane
