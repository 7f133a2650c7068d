// The game's random source, and the recording source that writes, replays and checks recordings.
#include "random/game_random.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <exception>
#include <tuple>

#include "random/bzip2_stream.h"

namespace tolvane {

namespace {

// Supplies the game's random numbers and, in the recording source, ties each draw, frame and
// action to a packet in a compressed file. A value is first computed, then checked against or
// replaced by the packet being played, then written to the packet stream being recorded; either
// side may be absent, or both active. Reading goes through one packet of lookahead, which must be
// dropped whenever the played stream changes. Frame count and last time are kept along the way and
// compared with the end record. The layouts here serve both reading and writing, so changing one
// changes the file format.
constexpr std::array<Field, 1> GAME_LAYOUT{UINT32_FIELD};
constexpr std::array<Field, 2> SEED_LAYOUT{UINT32_FIELD, UINT32_FIELD};
constexpr std::array<Field, 1> RANDOM_LAYOUT{DOUBLE_FIELD};
constexpr std::array<Field, 3> RANDINT_LAYOUT{INT32_FIELD, INT32_FIELD, INT32_FIELD};
constexpr std::array<Field, 1> SHUFFLE_LAYOUT{UINT32_FIELD};
constexpr std::array<Field, 3> HYP_LAYOUT{DOUBLE_FIELD, DOUBLE_FIELD, DOUBLE_FIELD};
constexpr std::array<Field, 6> TS_LAYOUT{DOUBLE_FIELD, DOUBLE_FIELD, DOUBLE_FIELD,
                                         UINT32_FIELD, UINT32_FIELD, UINT32_FIELD};
constexpr std::array<Field, 2> W_LAYOUT{BYTE_FIELD, BYTE_FIELD};
constexpr std::array<Field, 5> N_LAYOUT{BYTE_FIELD, BYTE_FIELD, BYTE_FIELD, INT32_FIELD, DOUBLE_FIELD};
constexpr std::array<Field, 5> P_LAYOUT{BYTE_FIELD, BYTE_FIELD, BYTE_FIELD, BYTE_FIELD, DOUBLE_FIELD};
constexpr std::array<Field, 4> ST_LAYOUT{UINT32_FIELD, DOUBLE_FIELD, DOUBLE_FIELD, DOUBLE_FIELD};
constexpr std::array<Field, 2> NEIGHBOUR_LAYOUT{DOUBLE_FIELD, DOUBLE_FIELD};
// A kept recording's header: its format, when it began (seconds since 1970, in two halves),
// the map's seed (0 for unknown) and whether the game starts from a state.
constexpr std::array<Field, 5> KEPT_LAYOUT{UINT32_FIELD, UINT32_FIELD, UINT32_FIELD, UINT32_FIELD,
                                           BYTE_FIELD};
constexpr std::array<Field, 1> STATE_END_LAYOUT{UINT32_FIELD};
constexpr std::int64_t KEPT_FORMAT = 1;
// A kept recording's bzip2 streams hold this much each (before compression): a jump into the
// recording decompresses at most one of them.
constexpr std::size_t KEPT_SEGMENT_BYTES = 256 * 1024;
// The largest state a kept recording holds, as the largest save.
constexpr std::size_t KEPT_MAX_STATE = 16u << 20;
// The outcome, the number of frames and the time of the last frame, in the order that
// Decode_Recording_End picks them apart.
constexpr std::array<Field, 3> END_LAYOUT{BYTE_FIELD, UINT32_FIELD, DOUBLE_FIELD};

constexpr std::string_view ACTION_PREFIX = "ACTION_";
constexpr std::string_view SPECIAL_PREFIX = "SPECIAL_";

// Tolerance of a replayed hypotenuse and its arguments.
constexpr double HYP_TOLERANCE = 1e-12;

// The node kinds of an "N" packet.
constexpr std::int64_t KIND_STEAM_MAKER = 1;
constexpr std::int64_t KIND_OTHER_NODE = 2;

std::string Hex(std::uint64_t position) {
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "0x%" PRIx64, position);
    return buffer;
}

// Seventeen significant digits are enough to tell any two different doubles apart.
std::string Number_Text(double x) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.17g", x);
    return buffer;
}

// Precondition: the index lies inside the decoded values and that field is an integer in the
// layout; std::get throws on the wrong alternative.
std::int64_t Int_At(const Packet_Values& values, std::size_t i) { return std::get<std::int64_t>(values[i]); }
double Double_At(const Packet_Values& values, std::size_t i) { return std::get<double>(values[i]); }

Packet_Value Int(std::int64_t v) { return Packet_Value{v}; }

// day_format must be a printf format for exactly one double; callers choose between four decimals
// and full precision.
std::string Describe_End(const Recording_End& end, const char* day_format) {
    const char* how = end.outcome == Recorded_Outcome::WON    ? "won"
                      : end.outcome == Recorded_Outcome::LOST ? "lost"
                                                              : "still running";
    char day[40];
    std::snprintf(day, sizeof day, day_format, end.time);
    return std::string(how) + " on day " + day + " (frame " + std::to_string(end.frames) + ")";
}

}  // namespace

// Returns nothing when the payload does not fit the layout or its outcome number lies above LOST,
// so the cast below never makes an outcome beyond that value.
std::optional<Recording_End> Decode_Recording_End(std::span<const std::uint8_t> payload) {
    const std::optional<Packet_Values> values = Decode_Payload(END_LAYOUT, payload);
    if (!values) return std::nullopt;
    const std::int64_t outcome = Int_At(*values, 0);
    if (outcome > static_cast<std::int64_t>(Recorded_Outcome::LOST)) return std::nullopt;
    return Recording_End{static_cast<Recorded_Outcome>(outcome),
                         static_cast<std::uint32_t>(Int_At(*values, 1)), Double_At(*values, 2)};
}

std::string Describe(const Recording_End& end) { return Describe_End(end, "%.4f"); }

std::uint32_t Unpredictable_Seed() {
    static std::random_device device;
    // random_device yields 32 unpredictable bits; 2^31 values from 1 to 2^31 take the low 31.
    const auto bits = static_cast<std::uint32_t>(device());
    // Bits of 0 give 1 and bits of 0xFFFFFFFF give 0x80000000, which is 2^31. The result is never
    // 0, which kept recordings use to mean that no seed is given.
    return (bits & 0x7FFFFFFFu) + 1u;
}

Game_Random::Game_Random(std::optional<std::uint64_t> seed) { Reseed(seed ? *seed : Unpredictable_Seed()); }

Game_Random::~Game_Random() = default;

std::uint64_t Game_Random::Next_Bits() {
    // The generator is absent after Pre_Save, so the first draw after a save starts a fresh one.
    if (!rng) Reseed(Unpredictable_Seed());
    return (*rng)();
}

// The shift keeps the top 53 bits, as many as a double holds exactly. Scaling by 2^-53 gives
// values from 0 up to 1 - 2^-53, so 1 is never returned.
double Game_Random::Draw_Random() { return static_cast<double>(Next_Bits() >> 11) * 0x1.0p-53; }

// Both bounds are included. An empty range throws before any bits are drawn, so the generator
// stays where it was.
int Game_Random::Draw_Randint(int a, int b) {
    if (a > b) {
        throw std::invalid_argument("randint(" + std::to_string(a) + ", " + std::to_string(b) +
                                    "): empty range");
    }
    // Computed in 64 bits because the full int range holds 2^32 values, which would overflow an
    // int.
    const std::uint64_t range = static_cast<std::uint64_t>(std::int64_t{b} - std::int64_t{a}) + 1;
    // Reject the lowest (2^64 mod range) values so that every remainder is equally likely.
    const std::uint64_t reject_below = (0 - range) % range;
    // For randint(1, 6) the range is 6 and 2^64 mod 6 is 4, so the values 0 to 3 are drawn again;
    // what is left divides evenly into six remainders.
    std::uint64_t bits = Next_Bits();
    while (bits < reject_below) bits = Next_Bits();
    return static_cast<int>(std::int64_t{a} + static_cast<std::int64_t>(bits % range));
}

double Game_Random::random() { return Draw_Random(); }

int Game_Random::randint(int a, int b) { return Draw_Randint(a, b); }

// The plain source keeps no recording, so this and the similar hooks below do nothing.
void Game_Random::Shuffle_Begin(std::size_t) {}

double Game_Random::hypot(double dy, double dx) { return std::hypot(dy, dx); }

void Game_Random::Frame_Begins() {}

void Game_Random::timestamp(const Timestamp_Source&) {}

void Game_Random::do_user_actions(Action_Player&, Special_Action_Target&) {}

void Game_Random::Game_Ended(Recorded_Outcome) {}

// Unlike the neighbouring hooks this one has an effect: the action must reach the game even when
// nothing is recorded.
void Game_Random::Special_Action(std::string_view name, Special_Action_Target& game) {
    game.Special_Action(name);
}

void Game_Random::Action(std::string_view, const std::vector<GridPosition>&) {}

void Game_Random::Steam(const std::vector<double>&, double, double, double, const std::vector<double>&) {}

// The generator is dropped rather than kept, and Next_Bits seeds a new one at the next draw.
void Game_Random::Pre_Save() { rng.reset(); }

void Game_Random::Post_Load() { Reseed(Unpredictable_Seed()); }

// ---------------------------------------------------------------------------------------

Play_and_Record::Play_and_Record(std::optional<std::uint64_t> seed) : Game_Random(seed) {}

Play_and_Record::~Play_and_Record() {
    // A recording still being written ends here with its end record; a destructor has no one
    // to report a failure to.
    try {
        Close_Streams();
    } catch (const std::exception&) {
    }
}

std::uint64_t Play_and_Record::Play_Position() const { return play ? play->Position() : 0; }

// Ends playback and recording together. A recording closed here gets an end record that says the
// game was still running; Finish_Recording is told so by its argument.
void Play_and_Record::Close_Streams() {
    // The peeked packet belongs to the stream being closed and would otherwise be returned by the
    // next read_any.
    peek_buffer.reset();
    play.reset();
    if (!record) return;
    if (!kept_) {
        Finish_Recording(Recorded_Outcome::RUNNING);
        return;
    }
    // A kept recording that cannot be finished is told once; the game goes on.
    try {
        Finish_Recording(Recorded_Outcome::RUNNING);
    } catch (const std::exception& e) {
        // Stored for Take_Write_Failure instead of thrown, since the caller can go on without the
        // recording.
        write_failure_ = e.what();
    }
}

// Writes the end record and then closes the file. An error while writing the record is held until
// the writer is gone, so record is null afterwards whatever happens.
void Play_and_Record::Finish_Recording(Recorded_Outcome outcome) {
    std::exception_ptr failure;
    try {
        write_specific(END_PACKET, END_LAYOUT,
                       {Int(static_cast<std::int64_t>(outcome)), Int(frames_), last_time_});
    } catch (const std::exception&) {
        failure = std::current_exception();
    }
    // Drop the writer even when writing or finishing fails, then report the failure. A kept
    // recording whose write failed has dropped its writer already.
    const std::unique_ptr<Bzip2_Writer> writer = std::move(record);
    // Null when writing the end record of a kept recording failed, as Write_Packet drops the
    // writer then.
    if (writer) writer->Finish();
    if (failure) std::rethrow_exception(failure);
}

void Play_and_Record::Game_Ended(Recorded_Outcome outcome) {
    // The played end is compared before the new recording receives its own end record.
    if (play) Check_Recorded_End(outcome);
    if (!record) return;
    if (!kept_) {
        Finish_Recording(outcome);
        return;
    }
    try {
        Finish_Recording(outcome);
    } catch (const std::exception& e) {
        write_failure_ = e.what();
    }
}

// The caller must have seen by peeking that the next packet is the end record; the name is not
// checked here. The result always holds a value, because a payload that does not decode throws.
std::optional<Recording_End> Play_and_Record::Read_End_Record() {
    const Packet packet = read_any();
    std::optional<Recording_End> end = Decode_Recording_End(packet.payload);
    if (!end) {
        throw PlaybackError("When reading packet at " + Hex(Play_Position()) + ", name '" + packet.name +
                            "' matched, but payload was not decoded");
    }
    return end;
}

// Consumes everything up to and including the end record. Running out of packets or meeting a
// damaged one both give an empty result, which the caller takes as a recording without an end
// record.
std::optional<Recording_End> Play_and_Record::Skip_To_End_Record() {
    try {
        while (true) {
            const Packet packet = read_any();
            if (packet.name == END_PACKET) return Decode_Recording_End(packet.payload);
        }
    } catch (const PlaybackEOF&) {
    } catch (const PlaybackError&) {
    }
    return std::nullopt;
}

// Always throws. Times such as 12.34561 and 12.34564 both print as 12.3456, so when the two
// descriptions match, the text is made again with 17 digits.
void Play_and_Record::Ends_Differ(const std::optional<Recording_End>& recorded, const Recording_End& played) {
    // Ends a few ten-thousandths of a day apart would read alike: then every digit.
    const char* format = recorded && Describe(*recorded) == Describe(played) ? "%.17g" : "%.4f";
    const std::string recorded_text = recorded ? Describe_End(*recorded, format)
                                               : "went on after frame " + std::to_string(played.frames) +
                                                     " (the recording has no end record)";
    throw PlaybackError(
        "The played-back game ends differently from the recorded one:\n"
        "recorded game: " +
        recorded_text + "\n" + "played-back game: " + Describe_End(played, format) + "\n");
}

void Play_and_Record::Check_Recorded_End(Recorded_Outcome outcome) {
    if (!play) return;
    const Recording_End played{outcome, frames_, last_time_};
    std::string next;
    try {
        // Peeking leaves the packet in place, so the branches below can still read it.
        next = peek_any().name;
    } catch (const PlaybackEOF&) {
        // A recording from before end records, or cut short: nothing to compare.
        return;
    }
    if (next == END_PACKET) {
        const std::optional<Recording_End> recorded = Read_End_Record();
        if (*recorded != played) Ends_Differ(recorded, played);
        return;
    }
    // More frames, or the actions of a recorded game that went on.
    if (next == "TS" || next.starts_with(ACTION_PREFIX)) {
        const std::optional<Recording_End> recorded = Skip_To_End_Record();
        // A further frame is a difference even without an end record, as the played game has
        // already ended. Trailing actions alone are not, since a recording that stopped after them
        // does not show that the game went on.
        if (recorded || next == "TS") Ends_Differ(recorded, played);
    }
}

void Play_and_Record::Pre_Save() {
    // Comes first, so the generator is dropped on both paths below.
    Game_Random::Pre_Save();
    // A kept recording goes on: every draw after the save is recorded as it is made, so a
    // playback follows the new generator without knowing its seed.
    if (kept_ && !play) return;
    // Playback of any kind and an ordinary recording stop at a save.
    Close_Streams();
}

std::optional<std::string> Play_and_Record::Take_Write_Failure() {
    std::optional<std::string> failure = std::move(write_failure_);
    // Moving from an optional leaves it engaged, so without the reset the same failure would be
    // reported again.
    write_failure_.reset();
    // Stays set after the text has been taken; begin_write_kept clears it.
    if (failure) write_failed_ = true;
    return failure;
}

// Captures what Resume_Read needs to continue from here: the enclosing bzip2 stream, the position
// in it, the lookahead and the frame counters. Without playback the mark keeps its default values.
Play_Mark Play_and_Record::Mark() const {
    Play_Mark mark;
    if (!play) return mark;
    mark.position = play->Position();
    // A peeked packet was read from the stream before the position.
    const std::uint64_t packet_start =
        peek_buffer ? mark.position - 2 - peek_buffer->name.size() - peek_buffer->payload.size()
                    : mark.position;
    // With position 1000 and a peeked packet of a 6-byte name and an 8-byte payload, the lookup
    // uses byte 984, where that packet began.
    std::tie(mark.stream_offset, mark.stream_position) = play->Stream_Start_Of(packet_start);
    // Copied with the mark because the stream has already passed it and would not deliver it
    // again.
    mark.peeked = peek_buffer;
    mark.frames = frames_;
    mark.last_time = last_time_;
    return mark;
}

// Reopens the file at the mark's bzip2 stream and discards bytes until the marked position. The
// header comes from the caller, since the packets that hold it are not read again. The generator
// is not reseeded, because draws during playback return the recorded values.
void Play_and_Record::Resume_Read(const std::string& file, const Play_Mark& mark,
                                  const Recording_Header& header) {
    peek_buffer.reset();
    play.reset();
    try {
        play = std::make_unique<Bzip2_Reader>(file, mark.stream_offset, mark.stream_position);
    } catch (const Bzip2_Error& e) {
        throw PlaybackError(e.what());
    }
    std::vector<std::uint8_t> skip(64 * 1024);
    while (play->Position() < mark.position) {
        // With 70000 bytes to go, the parts are 65536 and then 4464, so the last read stops
        // exactly at the mark.
        const auto part =
            static_cast<std::size_t>(std::min<std::uint64_t>(skip.size(), mark.position - play->Position()));
        if (Read_Play(skip.data(), part) < part) {
            throw PlaybackError("When reading the recording at " + Hex(Play_Position()) +
                                " - it ends before " + Hex(mark.position));
        }
    }
    // The next read_any returns this packet before it touches the stream, just as it would have at
    // the mark.
    peek_buffer = mark.peeked;
    frames_ = mark.frames;
    last_time_ = mark.last_time;
    header_ = header;
}

void Play_and_Record::begin_write(const std::string& file, MenuCommand challenge,
                                  std::optional<std::uint32_t> fixed_seed) {
    if (record) {
        // Moved out before finishing, so record is already empty if Finish throws. Closing first
        // also matters when the new file has the same name, as opening it empties the old content.
        const std::unique_ptr<Bzip2_Writer> old = std::move(record);
        old->Finish();
    }
    record = std::make_unique<Bzip2_Writer>(file);
    record_file_ = file;
    kept_ = false;
    frames_ = 0;
    last_time_ = 0.0;
    const std::uint32_t seed = fixed_seed ? *fixed_seed : Unpredictable_Seed();
    // GAME and then SEED must open the file, as Read_Header expects them in this order.
    write_specific("GAME", GAME_LAYOUT, {Int(WRITE_HEADER_NUMBER)});
    write_specific("SEED", SEED_LAYOUT, {Int(seed), Int(static_cast<int>(challenge))});
    header_ = Recording_Header{};
    header_.challenge = challenge;
    header_.seed = seed;
    // Seeded from the number just written, so that the recorded seed belongs to the draws that
    // follow.
    Reseed(seed);
}

void Play_and_Record::begin_write_kept(const std::string& file, Recording_Header header) {
    if (record) {
        const std::unique_ptr<Bzip2_Writer> old = std::move(record);
        old->Finish();
    }
    // Checked before the file is created, so a state that is too large does not replace an
    // existing recording.
    if (header.state.size() > KEPT_MAX_STATE) throw std::invalid_argument("the state is too large to keep");
    record = std::make_unique<Bzip2_Writer>(file, 9, KEPT_SEGMENT_BYTES);
    record_file_ = file;
    // Must be set before the first packet, because Write_Packet uses it to decide whether a failed
    // write throws or ends the recording.
    kept_ = true;
    write_failure_.reset();
    write_failed_ = false;
    frames_ = 0;
    last_time_ = 0.0;
    // Zero stands for no seed given, so a seed is drawn; the header must hold the real one before
    // it is written.
    if (header.seed == 0) header.seed = Unpredictable_Seed();
    // A new map is built from the recording's own seed.
    if (header.state.empty() && !header.map_seed) header.map_seed = header.seed;
    header.kept = true;
    // Stored before writing, because the packets below, the state included, are built from header_
    // and not from the parameter.
    header_ = std::move(header);
    write_specific("GAME", GAME_LAYOUT, {Int(WRITE_HEADER_NUMBER)});
    write_specific("SEED", SEED_LAYOUT, {Int(header_.seed), Int(static_cast<int>(header_.challenge))});
    Write_Kept_Header();
    Reseed(header_.seed);
}

void Play_and_Record::Write_Kept_Header() {
    // A negative start time is stored as 0. The value is then split into 32-bit halves: 5000000000
    // becomes a low half of 705032704 and a high half of 1.
    const auto started = static_cast<std::uint64_t>(std::max<std::int64_t>(header_.started, 0));
    write_specific("KEPT", KEPT_LAYOUT,
                   {Int(KEPT_FORMAT), Int(static_cast<std::int64_t>(started & 0xFFFFFFFFu)),
                    Int(static_cast<std::int64_t>(started >> 32)), Int(header_.map_seed.value_or(0)),
                    Int(header_.state.empty() ? 0 : 1)});
    if (!header_.origin.empty()) {
        // A packet's length is stored in one byte, so a longer note is cut to what one packet can
        // carry.
        std::string origin = header_.origin.substr(0, MAX_PACKET_PART);
        // Never cut a character in two.
        while (!Is_Valid_UTF8(origin)) origin.pop_back();
        const std::array<Field, 1> layout{Raw_Field(origin.size())};
        write_specific("ORIGIN", layout, {std::vector<std::uint8_t>(origin.begin(), origin.end())});
    }
    if (header_.state.empty()) return;
    // A state does not fit in one packet and is spread over several. With parts of 255 bytes, 600
    // bytes make packets of 255, 255 and 90.
    for (std::size_t at = 0; at < header_.state.size(); at += MAX_PACKET_PART) {
        const std::size_t part = std::min(MAX_PACKET_PART, header_.state.size() - at);
        const std::array<Field, 1> layout{Raw_Field(part)};
        const auto begin = header_.state.begin() + static_cast<std::ptrdiff_t>(at);
        write_specific("STATE", layout,
                       {std::vector<std::uint8_t>(begin, begin + static_cast<std::ptrdiff_t>(part))});
    }
    // The total size lets the reader notice a state whose parts do not add up.
    write_specific("STATE_END", STATE_END_LAYOUT, {Int(static_cast<std::int64_t>(header_.state.size()))});
}

// Fills in the optional part of the header. A recording whose next packet is not KEPT is left as
// it stands, with that packet still in the lookahead.
void Play_and_Record::Read_Kept_Header() {
    // An older recording goes on with the network's first draw; one that ends here meets its
    // end again at that draw.
    try {
        if (peek_any().name != "KEPT") return;
    } catch (const PlaybackEOF&) {
        return;
    }
    const Packet_Values kept = read_specific("KEPT", KEPT_LAYOUT);
    if (Int_At(kept, 0) != KEPT_FORMAT) {
        throw PlaybackError("When reading packet before " + Hex(Play_Position()) + ", kept format " +
                            std::to_string(Int_At(kept, 0)) + " is not one this version can play");
    }
    header_.kept = true;
    // Joins the two halves again: 1 shifted up by 32 bits, combined with 705032704, gives
    // 5000000000.
    header_.started = static_cast<std::int64_t>(static_cast<std::uint64_t>(Int_At(kept, 1)) |
                                                (static_cast<std::uint64_t>(Int_At(kept, 2)) << 32));
    // Zero means that the map's seed is not known, so the optional stays empty rather than holding
    // 0.
    if (Int_At(kept, 3) != 0) header_.map_seed = static_cast<std::uint32_t>(Int_At(kept, 3));
    const bool from_state = Int_At(kept, 4) != 0;
    // The note is written only when it is not empty, so its absence is no error.
    if (peek_any().name == "ORIGIN") {
        const Packet origin = read_any();
        header_.origin.assign(origin.payload.begin(), origin.payload.end());
        if (!Is_Valid_UTF8(header_.origin)) {
            throw PlaybackError("When reading packet before " + Hex(Play_Position()) +
                                " - the origin note is not valid UTF-8");
        }
    }
    if (!from_state) return;
    while (peek_any().name == "STATE") {
        const Packet part = read_any();
        // Tested before the part is appended, so a long run of STATE packets cannot grow the
        // buffer beyond the limit.
        if (header_.state.size() + part.payload.size() > KEPT_MAX_STATE) {
            throw PlaybackError("When reading packet before " + Hex(Play_Position()) +
                                " - the state is too large");
        }
        header_.state.insert(header_.state.end(), part.payload.begin(), part.payload.end());
    }
    const std::int64_t size = Int_At(read_specific("STATE_END", STATE_END_LAYOUT), 0);
    // Zero is refused as well: the header announced a state, so an empty one contradicts it.
    if (size != static_cast<std::int64_t>(header_.state.size()) || size == 0) {
        throw PlaybackError("When reading packet before " + Hex(Play_Position()) + ", the state holds " +
                            std::to_string(header_.state.size()) + " bytes where STATE_END says " +
                            std::to_string(size));
    }
}

MenuCommand Play_and_Record::begin_read(const std::string& file) {
    // Old lookahead must go first, or Read_Header would take a packet of the previous recording
    // for the first one of this file.
    peek_buffer.reset();
    play.reset();
    try {
        play = std::make_unique<Bzip2_Reader>(file);
    } catch (const Bzip2_Error& e) {
        // Translated so that callers have one kind of exception to handle for a recording that
        // cannot be played.
        throw PlaybackError(e.what());
    }
    return Read_Header();
}

MenuCommand Play_and_Record::begin_read_bytes(std::vector<std::uint8_t> compressed) {
    peek_buffer.reset();
    play = std::make_unique<Bzip2_Reader>(std::move(compressed));
    return Read_Header();
}

// Reads the opening packets in the order in which they are written and returns the level to start.
// Any that do not fit stop playback with an exception before the game begins.
MenuCommand Play_and_Record::Read_Header() {
    frames_ = 0;
    last_time_ = 0.0;
    const Packet_Values game = read_specific("GAME", GAME_LAYOUT);
    const std::int64_t number = Int_At(game, 0);
    if (number != READ_HEADER_NUMBER) {
        throw PlaybackError("When reading packet before " + Hex(Play_Position()) + ", header number " +
                            std::to_string(number) + " is not " + std::to_string(READ_HEADER_NUMBER) +
                            ": this is not a recording that this version can play");
    }
    const Packet_Values seed = read_specific("SEED", SEED_LAYOUT);
    const std::int64_t challenge_value = Int_At(seed, 1);
    const std::optional<MenuCommand> challenge = Menu_Command_By_Value(challenge_value);
    if (!challenge) {
        throw PlaybackError("When reading packet before " + Hex(Play_Position()) + ", challenge " +
                            std::to_string(challenge_value) + " names no command");
    }
    // A number can name a known command that is not a level, so the value is checked a second time
    // here.
    switch (*challenge) {
        case MenuCommand::TUTORIAL:
        case MenuCommand::BEGINNER:
        case MenuCommand::INTERMEDIATE:
        case MenuCommand::EXPERT:
        case MenuCommand::PEACEFUL:
            break;
        default:
            throw PlaybackError("When reading packet before " + Hex(Play_Position()) + ", challenge " +
                                std::to_string(challenge_value) + " (" + std::string(Name_Of(*challenge)) +
                                ") is not a level");
    }
    // Random draws still advance the generator during playback, so it starts from the recording's
    // seed even though the recorded values are the ones returned.
    Reseed(static_cast<std::uint64_t>(Int_At(seed, 0)));
    // Cleared before the kept part is read, because Read_Kept_Header appends to the state and
    // leaves absent fields alone.
    header_ = Recording_Header{};
    header_.challenge = *challenge;
    header_.seed = static_cast<std::uint32_t>(Int_At(seed, 0));
    Read_Kept_Header();
    return *challenge;
}

// Needs an open play stream. It may return fewer bytes than asked at the clean end of the data,
// and the caller must decide whether that is a fault.
std::size_t Play_and_Record::Read_Play(std::uint8_t* data, std::size_t size) {
    try {
        return play->Read(data, size);
    } catch (const Bzip2_Error& e) {
        throw PlaybackError("When reading the recording at " + Hex(play->Position()) + " - " + e.what());
    }
}

// A packet is two length bytes followed by name and payload. Name W with payload bytes 5 and 9
// becomes 1, 2, W, 5, 9. Longer parts are refused, as their lengths would not fit in a byte.
void Play_and_Record::Write_Packet(std::string_view name, const std::vector<std::uint8_t>& payload) {
    if (name.size() > MAX_PACKET_PART || payload.size() > MAX_PACKET_PART) {
        throw std::invalid_argument("packet '" + std::string(name) + "' does not fit: name " +
                                    std::to_string(name.size()) + " bytes, payload " +
                                    std::to_string(payload.size()) + " bytes, at most 255 each");
    }
    // The packet is assembled first and passed on in a single Write, so a segmented writer never
    // divides it between two bzip2 streams.
    std::array<std::uint8_t, 2 + 2 * MAX_PACKET_PART> bytes;
    bytes[0] = static_cast<std::uint8_t>(name.size());
    bytes[1] = static_cast<std::uint8_t>(payload.size());
    std::copy(name.begin(), name.end(), bytes.begin() + 2);
    std::copy(payload.begin(), payload.end(), bytes.begin() + 2 + static_cast<std::ptrdiff_t>(name.size()));
    if (!kept_) {
        record->Write(bytes.data(), 2 + name.size() + payload.size());
        return;
    }
    // A kept recording that cannot be written ends; the game goes on unrecorded.
    try {
        record->Write(bytes.data(), 2 + name.size() + payload.size());
    } catch (const Bzip2_Error& e) {
        write_failure_ = e.what();
        // The recording can thus end inside any write, so code that writes several packets must
        // test record again for each of them, as read_and_write does.
        record.reset();
    }
}

void Play_and_Record::write_specific(std::string_view name, Packet_Layout layout,
                                     const Packet_Values& values) {
    if (!record) throw std::logic_error("write_specific: no recording is being written");
    // The reader refuses such a name, so writing it would produce a recording that cannot be
    // played.
    if (!Is_Valid_UTF8(name)) throw std::invalid_argument("packet name is not valid UTF-8");
    Write_Packet(name, Encode_Payload(layout, values));
}

Packet Play_and_Record::read_any() {
    // The lookahead comes before the stream, which keeps packets in order after a peek.
    if (peek_buffer) {
        Packet packet = std::move(*peek_buffer);
        peek_buffer.reset();
        return packet;
    }
    if (!play) throw std::logic_error("read_any: no recording is being played");
    std::array<std::uint8_t, 2> header;
    const std::size_t header_got = Read_Play(header.data(), header.size());
    // No bytes at a packet boundary is the regular end of a recording. A single byte means that it
    // was cut inside a header, which is reported as an error instead.
    if (header_got == 0) throw PlaybackEOF();
    if (header_got < header.size()) {
        throw PlaybackError("When reading packet header before " + Hex(Play_Position()) +
                            " - unexpected EOF");
    }
    // Both lengths are single bytes, so a packet never takes more than 255 bytes of each.
    Packet packet;
    packet.name.resize(header[0]);
    const std::size_t name_got =
        Read_Play(reinterpret_cast<std::uint8_t*>(packet.name.data()), packet.name.size());
    packet.name.resize(name_got);
    packet.payload.resize(header[1]);
    const std::size_t payload_got = Read_Play(packet.payload.data(), packet.payload.size());
    if (payload_got < packet.payload.size()) {
        throw PlaybackError("When reading packet payload before " + Hex(Play_Position()) +
                            " - unexpected EOF");
    }
    if (!Is_Valid_UTF8(packet.name)) {
        throw PlaybackError("When reading packet name before " + Hex(Play_Position()) +
                            " - the name is not valid UTF-8");
    }
    return packet;
}

// The reference is good only until the next read_any, which empties the buffer. If reading throws,
// the buffer stays empty.
const Packet& Play_and_Record::peek_any() {
    if (!peek_buffer) peek_buffer = read_any();
    return *peek_buffer;
}

// The packet is consumed even when its name or payload does not fit, so a caller that only wants
// to look ahead must use peek_any.
Packet_Values Play_and_Record::read_specific(std::string_view name, Packet_Layout layout) {
    const Packet packet = read_any();
    if (packet.name != name) {
        throw PlaybackError("When reading packet before " + Hex(Play_Position()) + ", name did not match:\n" +
                            "expected name '" + std::string(name) + "'\n" + "actually read '" + packet.name +
                            "'\n");
    }
    std::optional<Packet_Values> values = Decode_Payload(layout, packet.payload);
    if (!values) {
        throw PlaybackError("When reading packet at " + Hex(Play_Position()) + ", name '" + packet.name +
                            "' matched, but payload was not decoded");
    }
    return std::move(*values);
}

// The common path for data that the game computes itself: during playback the packet must equal
// the game's values, and only then are they written to a new recording. With neither side active
// it does nothing.
void Play_and_Record::read_and_write(std::string_view name, Packet_Layout layout,
                                     const Packet_Values& values) {
    if (play) {
        const Packet_Values readback = read_specific(name, layout);
        if (!Values_Equal(readback, values)) {
            throw PlaybackError("When reading packet before " + Hex(Play_Position()) + ", name '" +
                                std::string(name) + "' matched, but data did not:\n" + "expected data " +
                                Render_Values(values) + "\n" + "actually read " + Render_Values(readback) +
                                "\n");
        }
    }
    if (record) write_specific(name, layout, values);
}

double Play_and_Record::random() {
    // Drawn even during playback, so the generator moves by one step whether or not the result is
    // replaced.
    double x = Draw_Random();
    if (play) {
        x = Double_At(read_specific("RANDOM", RANDOM_LAYOUT), 0);
        // The value is taken as recorded, but one that random() could never give would send
        // the game's indexing astray.
        if (!(x >= 0.0 && x < 1.0)) {
            throw PlaybackError("When reading packet before " + Hex(Play_Position()) +
                                ", name 'RANDOM' matched, but its value " + Number_Text(x) +
                                " lies outside [0, 1)");
        }
    }
    // When playing and recording at once, x is the value from the old recording, so the new one
    // repeats it.
    if (record) write_specific("RANDOM", RANDOM_LAYOUT, {x});
    return x;
}

// Bounds must match exactly, as a different request shows that the game has gone another way. The
// value is then taken from the recording, not compared with the fresh draw.
int Play_and_Record::randint(int a, int b) {
    int x = Draw_Randint(a, b);
    if (play) {
        const Packet_Values read = read_specific("RANDINT", RANDINT_LAYOUT);
        const std::int64_t ra = Int_At(read, 0), rb = Int_At(read, 1), rx = Int_At(read, 2);
        if (ra != a || rb != b) {
            throw PlaybackError("When reading packet before " + Hex(Play_Position()) +
                                ", name 'RANDINT' matched, but its bounds did not:\n" + "expected bounds " +
                                Render_Values({Int(a), Int(b)}) + "\n" + "actually read " +
                                Render_Values(read) + "\n");
        }
        if (rx < a || rx > b) {
            throw PlaybackError("When reading packet before " + Hex(Play_Position()) +
                                ", name 'RANDINT' matched, but its value " + std::to_string(rx) +
                                " lies outside " + std::to_string(a) + " to " + std::to_string(b));
        }
        // The cast cannot lose anything, because rx has just been found between two int bounds.
        x = static_cast<int>(rx);
    }
    if (record) write_specific("RANDINT", RANDINT_LAYOUT, {Int(a), Int(b), Int(x)});
    return x;
}

void Play_and_Record::Shuffle_Begin(std::size_t length) {
    if (!play && !record) return;
    read_and_write("SHUFFLE", SHUFFLE_LAYOUT, {Int(static_cast<std::int64_t>(length))});
}

// Last digits may differ between math libraries, so inputs and result need only agree within an
// absolute 1e-12.
double Play_and_Record::hypot(double dy, double dx) {
    double result = std::hypot(dy, dx);
    if (play) {
        const Packet_Values read = read_specific("HYP", HYP_LAYOUT);
        const double rdy = Double_At(read, 0), rdx = Double_At(read, 1), rresult = Double_At(read, 2);
        // Written so that a NaN anywhere fails the check.
        const bool close = std::fabs(rdy - dy) < HYP_TOLERANCE && std::fabs(rdx - dx) < HYP_TOLERANCE &&
                           std::fabs(rresult - result) < HYP_TOLERANCE;
        if (!close) {
            throw PlaybackError("When reading packet before " + Hex(Play_Position()) +
                                ", name 'HYP' matched, but data differed by 1e-12 or more:\n" +
                                "expected data " + Render_Values({dy, dx, result}) + "\n" + "actually read " +
                                Render_Values(read) + "\n");
        }
        // Using the recorded result keeps tiny differences from building up over later frames.
        result = rresult;
    }
    if (record) write_specific("HYP", HYP_LAYOUT, {dy, dx, result});
    return result;
}

// Writes or checks a full picture of the network for one frame. Any difference from the recorded
// frame throws at the first packet that does not match.
void Play_and_Record::timestamp(const Timestamp_Source& g) {
    if (!play && !record) return;
    std::vector<GridPosition> wells = g.Well_Positions();
    std::vector<Recorded_Node> nodes = g.Node_States();
    std::vector<Recorded_Pipe> pipes = g.Pipe_States();
    // Packets are compared in sequence, so all three lists are sorted by position; the order in
    // which the source delivers them then does not matter.
    std::sort(wells.begin(), wells.end());
    std::sort(nodes.begin(), nodes.end(),
              [](const Recorded_Node& a, const Recorded_Node& b) { return a.pos < b.pos; });
    std::sort(pipes.begin(), pipes.end(), [](const Recorded_Pipe& a, const Recorded_Pipe& b) {
        return std::tie(a.n1, a.n2) < std::tie(b.n1, b.n2);
    });
    // The counts go first, so a missing or extra well, node or pipe is found here and not as a
    // confusing mismatch further down.
    read_and_write(
        "TS", TS_LAYOUT,
        {g.Game_Time(), g.City_Supply(), g.City_Demand(), Int(static_cast<std::int64_t>(wells.size())),
         Int(static_cast<std::int64_t>(nodes.size())), Int(static_cast<std::int64_t>(pipes.size()))});
    for (const GridPosition& w : wells) read_and_write("W", W_LAYOUT, {Int(w.x), Int(w.y)});
    for (const Recorded_Node& n : nodes) {
        read_and_write("N", N_LAYOUT,
                       {Int(n.pos.x), Int(n.pos.y), Int(n.steam_maker ? KIND_STEAM_MAKER : KIND_OTHER_NODE),
                        Int(n.health), n.charge});
    }
    for (const Recorded_Pipe& p : pipes) {
        read_and_write("P", P_LAYOUT,
                       {Int(p.n1.x), Int(p.n1.y), Int(p.n2.x), Int(p.n2.y), p.current_n1_to_n2});
    }
    // Counted only after every packet of the frame went through. These two values later go into
    // the end record and are compared with it.
    ++frames_;
    last_time_ = g.Game_Time();
}

void Play_and_Record::Steam(const std::vector<double>& resistances, double voltage, double charge,
                            double capacitance, const std::vector<double>& currents) {
    // Checked even when nothing is recorded, so a wrong call shows up in ordinary play too.
    if (resistances.size() != currents.size()) {
        throw std::invalid_argument("Steam: " + std::to_string(resistances.size()) + " resistances but " +
                                    std::to_string(currents.size()) + " currents");
    }
    if (!play && !record) return;
    // The number of neighbours comes first, followed by one packet with resistance and current for
    // each of them.
    read_and_write("ST", ST_LAYOUT,
                   {Int(static_cast<std::int64_t>(resistances.size())), voltage, charge, capacitance});
    for (std::size_t i = 0; i < resistances.size(); ++i) {
        read_and_write("n", NEIGHBOUR_LAYOUT, {resistances[i], currents[i]});
    }
}

void Play_and_Record::Action(std::string_view name, const std::vector<GridPosition>& coordinates) {
    if (!play && !record) return;
    // Two positions give four byte fields; an action without coordinates has an empty layout and
    // an empty payload.
    const std::vector<Field> layout(2 * coordinates.size(), BYTE_FIELD);
    Packet_Values values;
    values.reserve(layout.size());
    for (const GridPosition& p : coordinates) {
        values.push_back(Int(p.x));
        values.push_back(Int(p.y));
    }
    read_and_write(std::string(ACTION_PREFIX) + std::string(name), layout, values);
}

void Play_and_Record::Special_Action(std::string_view name, Special_Action_Target& game) {
    // The packet name becomes ACTION_SPECIAL_ plus the name, which do_user_actions takes apart
    // again. It is handled before the game acts, so it precedes any packet the action itself
    // causes.
    Action(std::string(SPECIAL_PREFIX) + std::string(name), {});
    game.Special_Action(name);
}

// Replays the actions recorded at this point of the frame and stops at the first other packet,
// which stays in the lookahead for its own reader.
void Play_and_Record::do_user_actions(Action_Player& ui, Special_Action_Target& game) {
    if (!play) return;
    while (peek_any().name.starts_with(ACTION_PREFIX)) {
        Packet packet;
        if (record) {
            // Checking the packet against itself consumes it and copies it to the new recording.
            packet = peek_any();
            // One raw field of the payload's own length copies any action unchanged, without
            // knowing its layout.
            const std::array<Field, 1> layout{Raw_Field(packet.payload.size())};
            read_and_write(packet.name, layout, {packet.payload});
        } else {
            packet = read_any();
        }
        std::string_view rest = packet.name;
        rest.remove_prefix(ACTION_PREFIX.size());
        // ACTION_SPECIAL_X has become SPECIAL_X by now and is passed on as X. The game is called
        // directly, since going through this class's Special_Action would look for a second
        // packet.
        if (rest.starts_with(SPECIAL_PREFIX)) {
            rest.remove_prefix(SPECIAL_PREFIX.size());
            game.Special_Action(rest);
        } else {
            ui.Playback_Action(rest, packet.payload);
        }
    }
    // An end record right after the actions means that the recorded game was left here, so the
    // check must follow the loop.
    End_If_Recording_Ends();
}

// Looks for the end record only while no frame has been counted; do_user_actions makes the same
// check after its actions.
void Play_and_Record::Frame_Begins() {
    // A game recorded from a saved state and left before its first frame ran (a game taken
    // over and left while it waited for Space) has its end record where that frame would be.
    if (play && frames_ == 0) End_If_Recording_Ends();
}

void Play_and_Record::End_If_Recording_Ends() {
    // If the recording has no end record and simply stops, the peek itself throws PlaybackEOF, so
    // both kinds of ending reach the caller in the same way.
    if (peek_any().name != END_PACKET) return;
    // The recorded game was still running when its recording was finished here.
    const std::optional<Recording_End> recorded = Read_End_Record();
    // The played game has not ended at this point, so an end record that says won or lost counts
    // as a difference here, even with equal frames and time.
    const Recording_End played{Recorded_Outcome::RUNNING, frames_, last_time_};
    if (*recorded != played) Ends_Differ(recorded, played);
    throw PlaybackEOF();
}

}  // namespace tolvane
