// The film: the shown game, a second game that plays ahead to lay snapshots and learn the
// length, and jumps that start from the nearest snapshot (the game's snapshot together with
// the recording's read position, which a saved game lacks).
#include "game/film.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "base/difficulty.h"
#include "game/seek.h"
#include "game/snapshot.h"
#include "random/bzip2_stream.h"

namespace tolvane {

namespace {

using Clock = std::chrono::steady_clock;

// A segment of a kept recording compresses to well under this; a stream found in the tail
// of a file is read only if it starts within it.
constexpr std::uint64_t TAIL_BYTES = 1u << 20;

std::optional<Recording_End> End_Of(const Packet& packet) {
    if (packet.name != END_PACKET) return std::nullopt;
    return Decode_Recording_End(packet.payload);
}

// Reads packets from `reader` to its end; the last packet when they all parse, else none.
std::optional<Packet> Last_Packet(Bzip2_Reader& reader) {
    std::optional<Packet> last;
    for (;;) {
        std::uint8_t lengths[2];
        const std::size_t got = reader.Read(lengths, 2);
        if (got == 0) return last;
        if (got < 2) return std::nullopt;
        Packet packet;
        packet.name.resize(lengths[0]);
        packet.payload.resize(lengths[1]);
        if (reader.Read(reinterpret_cast<std::uint8_t*>(packet.name.data()), lengths[0]) < lengths[0] ||
            reader.Read(packet.payload.data(), lengths[1]) < lengths[1]) {
            return std::nullopt;
        }
        last = std::move(packet);
    }
}

}  // namespace

std::optional<Recording_End> Read_Recording_End(const std::string& file, bool quick) {
    try {
        // Kept recordings are chains of bzip2 streams that each start at a packet: the last
        // stream alone ends with the END packet. A stream starts with "BZh", the block size
        // and a block's or the end's signature.
        std::FILE* raw = std::fopen(file.c_str(), "rb");
        if (!raw) return std::nullopt;
        File_Handle handle(raw);
        if (std::fseek(raw, 0, SEEK_END) != 0) return std::nullopt;
        const long size = std::ftell(raw);
        if (size <= 0) return std::nullopt;
        const auto tail_size = static_cast<std::size_t>(std::min<std::uint64_t>(TAIL_BYTES, size));
        const long tail_start = size - static_cast<long>(tail_size);
        std::vector<std::uint8_t> tail(tail_size);
        if (std::fseek(raw, tail_start, SEEK_SET) != 0 ||
            std::fread(tail.data(), 1, tail_size, raw) != tail_size) {
            return std::nullopt;
        }
        static constexpr std::uint8_t BLOCK[6] = {0x31, 0x41, 0x59, 0x26, 0x53, 0x59};
        int tried = 0;
        for (std::size_t at = tail_size; at-- > 0 && tried < 3;) {
            if (at + 10 > tail_size || tail[at] != 'B' || tail[at + 1] != 'Z' || tail[at + 2] != 'h' ||
                tail[at + 3] < '1' || tail[at + 3] > '9' || std::memcmp(&tail[at + 4], BLOCK, 6) != 0) {
                continue;
            }
            ++tried;
            Bzip2_Reader reader(
                std::vector<std::uint8_t>(tail.begin() + static_cast<std::ptrdiff_t>(at), tail.end()));
            try {
                if (const std::optional<Packet> last = Last_Packet(reader)) return End_Of(*last);
            } catch (const Bzip2_Error&) {
            }
            // A stream that does not end in whole packets (or a chance match inside compressed
            // data): look further back.
        }
        if (quick || (tail_start == 0 && tried > 0)) return std::nullopt;
        // A single stream, or none found in the tail: read the whole file.
        Bzip2_Reader reader(file);
        if (const std::optional<Packet> last = Last_Packet(reader)) return End_Of(*last);
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

struct Film::Snapshot {
    long frame = 0;
    std::vector<std::uint8_t> game;
    Frame_State frame_state;
    Play_Mark mark;

    std::size_t Bytes() const {
        return sizeof(Snapshot) + game.size() +
               (mark.peeked ? mark.peeked->name.size() + mark.peeked->payload.size() : 0);
    }
};

struct Film::Impl {
    Recording_Header header;
    // Snapshots by frame, ascending.
    std::vector<Snapshot> snapshots;
    std::size_t bytes = 0;
    long interval = FILM_SNAPSHOT_FRAMES;
    // The game that plays ahead; none once it has reached the end.
    std::unique_ptr<Driver> ahead;
    long ahead_frame = 0;
    // A tutorial's lessons live outside the game's snapshot: such a film jumps by replaying
    // from the start, as Seek_Recording does.
    bool snapshots_usable = true;
    Frame_Hooks* hooks = nullptr;

    void Add(Driver& driver, long frame) {
        Snapshot s;
        s.frame = frame;
        s.game = Encode_Snapshot(driver.Game());
        s.frame_state = driver.Frame_Data();
        s.frame_state.hooks = nullptr;
        s.mark = driver.Recorder()->Mark();
        bytes += s.Bytes();
        snapshots.push_back(std::move(s));
        while (bytes > FILM_SNAPSHOT_BUDGET && snapshots.size() > 1) Thin();
    }

    // Drops every other snapshot (all but frame 0 and the multiples of twice the interval).
    void Thin() {
        interval *= 2;
        std::vector<Snapshot> kept;
        bytes = 0;
        for (Snapshot& s : snapshots) {
            if (s.frame % interval != 0) continue;
            bytes += s.Bytes();
            kept.push_back(std::move(s));
        }
        snapshots = std::move(kept);
    }

    const Snapshot* At_Or_Before(long frame) const {
        auto it = std::upper_bound(snapshots.begin(), snapshots.end(), frame,
                                   [](long f, const Snapshot& s) { return f < s.frame; });
        if (it == snapshots.begin()) return nullptr;
        return &*std::prev(it);
    }
};

namespace {

std::unique_ptr<Driver> Playback_Driver(const std::string& file, Frame_Hooks* hooks = nullptr) {
    Driver_Options options;
    options.mode = PlayMode::PLAYBACK;
    options.playback_file = file;
    return std::make_unique<Driver>(options, hooks);
}

}  // namespace

Film::Film(std::string file, Frame_Hooks* hooks) : impl_(std::make_unique<Impl>()), file_(std::move(file)) {
    impl_->hooks = hooks;
    {
        Muted_Feedback muted;
        impl_->ahead = Playback_Driver(file_);
    }
    impl_->header = impl_->ahead->Recorder()->Header();
    impl_->snapshots_usable = impl_->ahead->Level() != MenuCommand::TUTORIAL;
    if (impl_->snapshots_usable) {
        impl_->Add(*impl_->ahead, 0);
    } else {
        // The tutor is one for the whole program: a second game playing ahead would move its
        // lessons under the shown one.
        impl_->ahead.reset();
        prepared_ = true;
    }
    // The shown game opens with the recording's opening messages, as a new game does.
    shown_ = Playback_Driver(file_, hooks);
    end_ = Read_Recording_End(file_, true);
    if (end_) last_frame_ = end_->frames;
}

Film::~Film() = default;

const Recording_Header& Film::Header() const { return impl_->header; }

std::size_t Film::Snapshot_Bytes() const { return impl_->bytes; }

std::size_t Film::Snapshot_Count() const { return impl_->snapshots.size(); }

long Film::Known_Frames() const { return last_frame_ ? *last_frame_ : impl_->ahead_frame; }

void Film::Step() {
    if (at_end_) return;
    ++frame_;
    try {
        shown_->Frame();
    } catch (const PlaybackEOF&) {
        at_end_ = true;
    } catch (const PlaybackError& e) {
        at_end_ = true;
        error_ = e.what();
    }
    if (!shown_->Running()) at_end_ = true;
    if (at_end_ && !last_frame_) last_frame_ = frame_;
}

void Film::Seek(long target) {
    target = std::max(target, 0L);
    if (last_frame_) target = std::min(target, *last_frame_);
    seek_target_ = target;
}

bool Film::Work(std::chrono::steady_clock::duration budget) {
    const Clock::time_point deadline = Clock::now() + budget;
    Muted_Feedback muted;
    Impl& m = *impl_;
    // Plays the game ahead until `until` or the deadline; lays snapshots as it goes.
    const auto play_ahead = [&](long until) {
        long since_check = 0;
        while (m.ahead && m.ahead_frame < until) {
            if (++since_check == 16) {
                since_check = 0;
                if (Clock::now() >= deadline) return;
            }
            ++m.ahead_frame;
            bool done = false;
            try {
                m.ahead->Frame();
            } catch (const PlaybackEOF&) {
                done = true;
            } catch (const PlaybackError& e) {
                done = true;
                damage_ = e.what();
            }
            if (done || !m.ahead->Running()) {
                last_frame_ = m.ahead_frame;
                prepared_ = true;
                m.ahead.reset();
                return;
            }
            if (m.snapshots_usable && m.ahead_frame % m.interval == 0) m.Add(*m.ahead, m.ahead_frame);
        }
    };

    if (seek_target_) {
        long target = *seek_target_;
        if (last_frame_) target = std::min(target, *last_frame_);
        if (m.ahead && m.ahead_frame < target && m.snapshots_usable) {
            play_ahead(target);
            if (m.ahead && m.ahead_frame < target) return true;
            if (last_frame_) target = std::min(target, *last_frame_);
        }
        // From the nearest snapshot, or on from the frame shown when that is nearer.
        const Snapshot* from = m.snapshots_usable ? m.At_Or_Before(target) : nullptr;
        const bool go_on = !at_end_ && frame_ <= target && (!from || frame_ >= from->frame);
        if (!go_on) {
            error_.reset();
            at_end_ = false;
            if (from) {
                auto demo = std::make_shared<Play_and_Record>();
                demo->Resume_Read(file_, from->mark, m.header);
                Driver::Handover game{demo, Decode_Snapshot(from->game), from->frame_state};
                DIFFICULTY.Set(game.game->challenge);
                shown_ = std::make_unique<Driver>(std::move(game), PlayMode::PLAYBACK, from->frame, m.hooks);
                frame_ = from->frame;
            } else {
                shown_ = Playback_Driver(file_, m.hooks);
                frame_ = 0;
            }
        }
        while (frame_ < target && !at_end_) Step();
        seek_target_.reset();
        return false;
    }
    play_ahead(LONG_MAX);
    return false;
}

Film::Take_Over_Result Film::Take_Over(const std::string& folder) {
    const std::vector<std::uint8_t> state = Encode_Snapshot(shown_->Game());
    const double day = shown_->Game().game_time.time();
    Kept_Game from;
    from.file = file_;
    from.started = impl_->header.started;
    const std::string origin = Taken_Over_Origin(from, day);
    // The game goes on from its snapshot decoded, exactly as a playback of the new
    // recording will rebuild it.
    Take_Over_Result result;
    result.game.frame = shown_->Frame_Data();
    result.game.frame.hooks = nullptr;
    auto plain = std::make_shared<Game_Random>();
    result.game.game = Game_From_State(state, plain);
    result.kept = Begin_Kept_From_State(*result.game.game, origin, folder);
    if (result.kept.demo) {
        result.game.demo = result.kept.demo;
    } else {
        result.game.demo = plain;
    }
    shown_.reset();
    impl_->ahead.reset();
    return result;
}

}  // namespace tolvane
