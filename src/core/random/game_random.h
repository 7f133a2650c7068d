// The game's random source, and the recording source that writes, replays and checks recordings.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/game_types.h"
#include "base/primitives.h"
#include "random/packet_codec.h"

namespace tolvane {

class Bzip2_Reader;
class Bzip2_Writer;

// A recording does not match the game, or is damaged; the text says where and how.
class PlaybackError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The recording has ended cleanly: no byte is left where a packet should start.
class PlaybackEOF : public std::runtime_error {
  public:
    PlaybackEOF() : std::runtime_error("End of playback") {}
};

// What a recording must start with, and what a new recording starts with.
inline constexpr std::uint32_t READ_HEADER_NUMBER = 20210307;
inline constexpr std::uint32_t WRITE_HEADER_NUMBER = 20210307;

// One node as a time stamp records it.
struct Recorded_Node {
    GridPosition pos;
    bool steam_maker = false;
    int health = 0;
    double charge = 0;
};

// One pipe as a time stamp records it.
struct Recorded_Pipe {
    GridPosition n1, n2;
    double current_n1_to_n2 = 0;
};

// The state of the game that a time stamp records; the game data implements it. The lists
// may come in any order: timestamp sorts them.
class Timestamp_Source {
  public:
    virtual ~Timestamp_Source() = default;
    virtual double Game_Time() const = 0;
    virtual double City_Supply() const = 0;
    virtual double City_Demand() const = 0;
    virtual std::vector<GridPosition> Well_Positions() const = 0;
    virtual std::vector<Recorded_Node> Node_States() const = 0;
    virtual std::vector<Recorded_Pipe> Pipe_States() const = 0;
};

// Performs a replayed player action on the network without reporting it again; the map
// view implements it. values are the action's coordinate bytes.
class Action_Player {
  public:
    virtual ~Action_Player() = default;
    virtual void Playback_Action(std::string_view name, const std::vector<std::uint8_t>& values) = 0;
};

// Performs a special action (a test key such as "ADVANCE"); the game implements it.
class Special_Action_Target {
  public:
    virtual ~Special_Action_Target() = default;
    virtual void Special_Action(std::string_view name) = 0;
};

// How a recorded game stood when its recording was finished, as the recording's last packet,
// "END", holds it. Older recordings, and one cut short by a crash, have none.
enum class Recorded_Outcome : std::uint8_t { RUNNING = 0, WON = 1, LOST = 2 };
struct Recording_End {
    Recorded_Outcome outcome = Recorded_Outcome::RUNNING;
    // The frames the recording holds: those with a time stamp, which a playback runs.
    std::uint32_t frames = 0;
    // The game time in days at the end.
    double time = 0.0;
    bool operator==(const Recording_End&) const = default;
};
inline constexpr std::string_view END_PACKET = "END";
// The end record's payload, or none when it is not one.
std::optional<Recording_End> Decode_Recording_End(std::span<const std::uint8_t> payload);
// "lost on day 9.1143 (frame 319)".
std::string Describe(const Recording_End& end);

// What a recording says about itself. GAME and SEED start every recording; a kept recording
// (one of the player's history of games) adds a KEPT packet (when it began, the map's seed),
// an ORIGIN note, and, for a game that starts from a state rather than a new map, that
// state's snapshot in STATE packets of at most 255 bytes and a STATE_END with its size.
struct Recording_Header {
    MenuCommand challenge = MenuCommand::INTERMEDIATE;
    std::uint32_t seed = 0;
    bool kept = false;
    // When the recording began, in seconds since 1970 (UTC).
    std::int64_t started = 0;
    // The seed that makes this map again; none when unknown.
    std::optional<std::uint32_t> map_seed;
    // Where the game came from; empty for a new game.
    std::string origin;
    // The snapshot of the state the game starts from; empty for a new game.
    std::vector<std::uint8_t> state;
};

// Where a playback stands in its recording, so that it can be opened again there: the
// compressed offset and decompressed position of the bzip2 stream that holds the position,
// the position itself, and the packet peeked but not yet consumed.
struct Play_Mark {
    std::uint64_t stream_offset = 0;
    std::uint64_t stream_position = 0;
    std::uint64_t position = 0;
    std::optional<Packet> peeked;
    // What the end record counts: the frames stamped so far and the last one's game time.
    std::uint32_t frames = 0;
    double last_time = 0.0;
};

// An unpredictable seed from 1 to 2147483648, drawn from the process-wide seed source.
std::uint32_t Unpredictable_Seed();

// The plain source: a seeded generator and a hypot function; its recording hooks do nothing.
class Game_Random {
  public:
    // Seeds the generator with seed, or unpredictably when none.
    explicit Game_Random(std::optional<std::uint64_t> seed = std::nullopt);
    virtual ~Game_Random();

    // Uniform in [0, 1).
    virtual double random();
    // Uniform from a to b, both included; a must not exceed b (std::invalid_argument).
    virtual int randint(int a, int b);

    // Permutes the list in place: for i = 1 .. length - 1, swaps element i with element
    // randint(0, i). Every draw goes through randint, so a recording source records it.
    template <typename T>
    void shuffle(std::vector<T>& list) {
        if (list.size() > static_cast<std::size_t>(INT32_MAX)) {
            throw std::invalid_argument("shuffle: list too long");
        }
        Shuffle_Begin(list.size());
        for (std::size_t i = 1; i < list.size(); ++i) {
            const auto j = static_cast<std::size_t>(randint(0, static_cast<int>(i)));
            using std::swap;
            swap(list[i], list[j]);
        }
    }
    // Called by shuffle before its draws.
    virtual void Shuffle_Begin(std::size_t length);

    // The hypotenuse, as std::hypot computes it.
    virtual double hypot(double dy, double dx);

    // Recording hooks: nothing for the plain source.
    // Before anything of an unpaused frame happens.
    virtual void Frame_Begins();
    virtual void timestamp(const Timestamp_Source& g);
    virtual void do_user_actions(Action_Player& ui, Special_Action_Target& game);
    // The game has just been won or lost: a recording source checks the played-back end
    // against the recorded one and finishes the recording it writes. Nothing for the plain source.
    virtual void Game_Ended(Recorded_Outcome outcome);
    // Performs a special action (a test key) on the game; the plain source records nothing.
    virtual void Special_Action(std::string_view name, Special_Action_Target& game);
    // coordinates: a pipe's n1 then n2 position, or a building's own position; nothing for
    // an action without objects ("Unselect").
    virtual void Action(std::string_view name, const std::vector<GridPosition>& coordinates);
    // One steam store's step: the resistance of and the current through each neighbour's pipe.
    virtual void Steam(const std::vector<double>& resistances, double voltage, double charge,
                       double capacitance, const std::vector<double>& currents);

    // Before a game is saved: drops the generator (and a recording source its streams).
    virtual void Pre_Save();
    // After a game is saved or restored: a fresh, unpredictably seeded generator.
    void Post_Load();

    bool Has_Generator() const { return rng.has_value(); }
    // The seed the generator was last seeded with (a new map is built from it).
    std::uint64_t Seeded_With() const { return seeded_with; }

  protected:
    // The generator's next 64 bits. Without a generator (between Pre_Save and Post_Load) a
    // fresh unpredictable one is made first: those draws are not reproducible anyway.
    std::uint64_t Next_Bits();
    // The generator's draws, by fixed formulas so a seed gives the same values everywhere.
    double Draw_Random();
    int Draw_Randint(int a, int b);
    void Reseed(std::uint64_t seed) {
        rng.emplace(seed);
        seeded_with = seed;
    }

    std::optional<std::mt19937_64> rng;
    std::uint64_t seeded_with = 0;
};

// The recording source: the same operations, each of which can also write a packet to a
// recording (record), read it back from an earlier one and use or check its values
// (playback), or both (play-through).
class Play_and_Record : public Game_Random {
  public:
    explicit Play_and_Record(std::optional<std::uint64_t> seed = std::nullopt);
    // Finishes a recording being written, so that the file is complete.
    ~Play_and_Record() override;
    Play_and_Record(const Play_and_Record&) = delete;
    Play_and_Record& operator=(const Play_and_Record&) = delete;

    // Starts a recording: a new bzip2 file (replacing any of that name) beginning with the
    // "GAME" and "SEED" packets; the generator is reseeded with `seed`, or with a fresh
    // unpredictable seed when none (the game's own choice; tests and soak runs fix it so a
    // recorded game is the same on every run). Throws std::runtime_error when the file cannot
    // be created.
    void begin_write(const std::string& file, MenuCommand challenge,
                     std::optional<std::uint32_t> seed = std::nullopt);
    // Starts a kept recording: as begin_write with header.seed (0 for an unpredictable one),
    // then the kept packets of `header` (header.kept is taken as true; its seed and challenge
    // are filled in). A kept recording goes on through saves, is written as a chain of bzip2
    // streams each compressed on a background thread and each starting at a packet, and a
    // failure to write ends it quietly, leaving a text for Take_Write_Failure.
    void begin_write_kept(const std::string& file, Recording_Header header);
    // Opens a recording, checks its header, seeds the generator with its seed and returns
    // its challenge; the kept packets, if any, are read too (Header). PlaybackEOF for an empty file;
    // PlaybackError when it cannot be read or does not start like a recording.
    MenuCommand begin_read(const std::string& file);
    // As begin_read, from compressed bytes held in memory.
    MenuCommand begin_read_bytes(std::vector<std::uint8_t> compressed);

    double random() override;
    int randint(int a, int b) override;
    void Shuffle_Begin(std::size_t length) override;
    double hypot(double dy, double dx) override;
    // PlaybackEOF (or PlaybackError, as below) when the recording ends before its first frame.
    void Frame_Begins() override;
    void timestamp(const Timestamp_Source& g) override;
    // Replays the actions that follow this frame. When the recording's end record follows
    // them, the playback has reached the end of a recorded game that was still running:
    // PlaybackEOF if the played-back game stands where the recorded one stopped, else
    // PlaybackError naming both.
    void do_user_actions(Action_Player& ui, Special_Action_Target& game) override;
    void Game_Ended(Recorded_Outcome outcome) override;
    void Special_Action(std::string_view name, Special_Action_Target& game) override;
    void Action(std::string_view name, const std::vector<GridPosition>& coordinates) override;
    void Steam(const std::vector<double>& resistances, double voltage, double charge, double capacitance,
               const std::vector<double>& currents) override;
    // Also ends a recording or playback: the game goes on unrecorded.
    void Pre_Save() override;

    // Checks the values against the next packet when playing, writes them when recording.
    void read_and_write(std::string_view name, Packet_Layout layout, const Packet_Values& values);
    // Writes one packet to the recording.
    void write_specific(std::string_view name, Packet_Layout layout, const Packet_Values& values);
    // The next packet, left unconsumed.
    const Packet& peek_any();
    // The next packet, consumed.
    Packet read_any();
    // The next packet's values; it must have this name and decode by this layout.
    Packet_Values read_specific(std::string_view name, Packet_Layout layout);

    // Finishes the recording (with its end record: the game still running) and closes the
    // playback, if open.
    void Close_Streams();
    // Checks the played-back game's end, `outcome` after the frames played so far, against
    // the recording's end record when one follows: PlaybackError naming both when they
    // differ, or when the recorded game went on with more frames. A recording without an end
    // record passes. Consumes the end record.
    void Check_Recorded_End(Recorded_Outcome outcome);
    // Frames time-stamped so far (written or read), as an end record counts them.
    std::uint32_t Frames_Stamped() const { return frames_; }
    // The header of the recording read (after begin_read) or written (after begin_write*).
    const Recording_Header& Header() const { return header_; }
    // Whether the recording being written is a kept one, which goes on through saves.
    bool Is_Kept() const { return kept_; }
    // Why a kept recording stopped being written, once; none afterwards or when it did not.
    std::optional<std::string> Take_Write_Failure();
    // Whether a kept recording failed to be written, without taking the text.
    bool Write_Failed() const { return write_failure_.has_value() || write_failed_; }
    // The file being written, or empty.
    const std::string& Record_File() const { return record_file_; }

    // Where the playback stands, and opening `file` again at such a mark (the header and
    // its challenge are taken as they were).
    Play_Mark Mark() const;
    void Resume_Read(const std::string& file, const Play_Mark& mark, const Recording_Header& header);
    bool Is_Recording() const { return record != nullptr; }
    bool Is_Playing() const { return play != nullptr; }
    // Decompressed bytes read from the playback so far.
    std::uint64_t Play_Position() const;

  private:
    MenuCommand Read_Header();
    std::size_t Read_Play(std::uint8_t* data, std::size_t size);
    void Write_Packet(std::string_view name, const std::vector<std::uint8_t>& payload);
    // Writes the end record and finishes the recording.
    void Finish_Recording(Recorded_Outcome outcome);
    // The end record that follows in the playback, consumed, or none at the recording's end.
    std::optional<Recording_End> Read_End_Record();
    // Ends the playback (PlaybackEOF) where the recording's end record comes next, failing
    // first when the game played back stands otherwise than the recorded one did.
    void End_If_Recording_Ends();
    // Reads on to the end record after the played-back game ended while the recorded one
    // went on; none when the recording has none or is damaged before it.
    std::optional<Recording_End> Skip_To_End_Record();
    [[noreturn]] void Ends_Differ(const std::optional<Recording_End>& recorded, const Recording_End& played);

    void Read_Kept_Header();
    void Write_Kept_Header();

    std::unique_ptr<Bzip2_Writer> record;
    std::unique_ptr<Bzip2_Reader> play;
    std::optional<Packet> peek_buffer;
    Recording_Header header_;
    bool kept_ = false;
    std::optional<std::string> write_failure_;
    bool write_failed_ = false;
    std::string record_file_;
    // The frames time-stamped and the game time of the last one.
    std::uint32_t frames_ = 0;
    double last_time_ = 0.0;
};

}  // namespace tolvane
