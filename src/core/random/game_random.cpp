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

std::string Number_Text(double x) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.17g", x);
    return buffer;
}

std::int64_t Int_At(const Packet_Values& values, std::size_t i) { return std::get<std::int64_t>(values[i]); }
double Double_At(const Packet_Values& values, std::size_t i) { return std::get<double>(values[i]); }

Packet_Value Int(std::int64_t v) { return Packet_Value{v}; }

std::string Describe_End(const Recording_End& end, const char* day_format) {
    const char* how = end.outcome == Recorded_Outcome::WON    ? "won"
                      : end.outcome == Recorded_Outcome::LOST ? "lost"
                                                              : "still running";
    char day[40];
    std::snprintf(day, sizeof day, day_format, end.time);
    return std::string(how) + " on day " + day + " (frame " + std::to_string(end.frames) + ")";
}

}  // namespace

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
    return (bits & 0x7FFFFFFFu) + 1u;
}

Game_Random::Game_Random(std::optional<std::uint64_t> seed) { Reseed(seed ? *seed : Unpredictable_Seed()); }

Game_Random::~Game_Random() = default;

std::uint64_t Game_Random::Next_Bits() {
    if (!rng) Reseed(Unpredictable_Seed());
    return (*rng)();
}

double Game_Random::Draw_Random() { return static_cast<double>(Next_Bits() >> 11) * 0x1.0p-53; }

int Game_Random::Draw_Randint(int a, int b) {
    if (a > b) {
        throw std::invalid_argument("randint(" + std::to_string(a) + ", " + std::to_string(b) +
                                    "): empty range");
    }
    const std::uint64_t range = static_cast<std::uint64_t>(std::int64_t{b} - std::int64_t{a}) + 1;
    // Reject the lowest (2^64 mod range) values so that every remainder is equally likely.
    const std::uint64_t reject_below = (0 - range) % range;
    std::uint64_t bits = Next_Bits();
    while (bits < reject_below) bits = Next_Bits();
    return static_cast<int>(std::int64_t{a} + static_cast<std::int64_t>(bits % range));
}

double Game_Random::random() { return Draw_Random(); }

int Game_Random::randint(int a, int b) { return Draw_Randint(a, b); }

void Game_Random::Shuffle_Begin(std::size_t) {}

double Game_Random::hypot(double dy, double dx) { return std::hypot(dy, dx); }

void Game_Random::timestamp(const Timestamp_Source&) {}

void Game_Random::do_user_actions(Action_Player&, Special_Action_Target&) {}

void Game_Random::Game_Ended(Recorded_Outcome) {}

void Game_Random::Special_Action(std::string_view name, Special_Action_Target& game) {
    game.Special_Action(name);
}

void Game_Random::Action(std::string_view, const std::vector<GridPosition>&) {}

void Game_Random::Steam(const std::vector<double>&, double, double, double, const std::vector<double>&) {}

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

void Play_and_Record::Close_Streams() {
    peek_buffer.reset();
    play.reset();
    if (record) Finish_Recording(Recorded_Outcome::RUNNING);
}

void Play_and_Record::Finish_Recording(Recorded_Outcome outcome) {
    std::exception_ptr failure;
    try {
        write_specific(END_PACKET, END_LAYOUT,
                       {Int(static_cast<std::int64_t>(outcome)), Int(frames_), last_time_});
    } catch (const std::exception&) {
        failure = std::current_exception();
    }
    // Drop the writer even when writing or finishing fails, then report the failure.
    const std::unique_ptr<Bzip2_Writer> writer = std::move(record);
    writer->Finish();
    if (failure) std::rethrow_exception(failure);
}

void Play_and_Record::Game_Ended(Recorded_Outcome outcome) {
    if (play) Check_Recorded_End(outcome);
    if (record) Finish_Recording(outcome);
}

std::optional<Recording_End> Play_and_Record::Read_End_Record() {
    const Packet packet = read_any();
    std::optional<Recording_End> end = Decode_Recording_End(packet.payload);
    if (!end) {
        throw PlaybackError("When reading packet at " + Hex(Play_Position()) + ", name '" + packet.name +
                            "' matched, but payload was not decoded");
    }
    return end;
}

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
        if (recorded || next == "TS") Ends_Differ(recorded, played);
    }
}

void Play_and_Record::Pre_Save() {
    Game_Random::Pre_Save();
    Close_Streams();
}

void Play_and_Record::begin_write(const std::string& file, MenuCommand challenge,
                                  std::optional<std::uint32_t> fixed_seed) {
    if (record) {
        const std::unique_ptr<Bzip2_Writer> old = std::move(record);
        old->Finish();
    }
    record = std::make_unique<Bzip2_Writer>(file);
    frames_ = 0;
    last_time_ = 0.0;
    const std::uint32_t seed = fixed_seed ? *fixed_seed : Unpredictable_Seed();
    write_specific("GAME", GAME_LAYOUT, {Int(WRITE_HEADER_NUMBER)});
    write_specific("SEED", SEED_LAYOUT, {Int(seed), Int(static_cast<int>(challenge))});
    Reseed(seed);
}

MenuCommand Play_and_Record::begin_read(const std::string& file) {
    peek_buffer.reset();
    play.reset();
    try {
        play = std::make_unique<Bzip2_Reader>(file);
    } catch (const Bzip2_Error& e) {
        throw PlaybackError(e.what());
    }
    return Read_Header();
}

MenuCommand Play_and_Record::begin_read_bytes(std::vector<std::uint8_t> compressed) {
    peek_buffer.reset();
    play = std::make_unique<Bzip2_Reader>(std::move(compressed));
    return Read_Header();
}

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
    Reseed(static_cast<std::uint64_t>(Int_At(seed, 0)));
    return *challenge;
}

std::size_t Play_and_Record::Read_Play(std::uint8_t* data, std::size_t size) {
    try {
        return play->Read(data, size);
    } catch (const Bzip2_Error& e) {
        throw PlaybackError("When reading the recording at " + Hex(play->Position()) + " - " + e.what());
    }
}

void Play_and_Record::Write_Packet(std::string_view name, const std::vector<std::uint8_t>& payload) {
    if (name.size() > MAX_PACKET_PART || payload.size() > MAX_PACKET_PART) {
        throw std::invalid_argument("packet '" + std::string(name) + "' does not fit: name " +
                                    std::to_string(name.size()) + " bytes, payload " +
                                    std::to_string(payload.size()) + " bytes, at most 255 each");
    }
    std::array<std::uint8_t, 2 + 2 * MAX_PACKET_PART> bytes;
    bytes[0] = static_cast<std::uint8_t>(name.size());
    bytes[1] = static_cast<std::uint8_t>(payload.size());
    std::copy(name.begin(), name.end(), bytes.begin() + 2);
    std::copy(payload.begin(), payload.end(), bytes.begin() + 2 + static_cast<std::ptrdiff_t>(name.size()));
    record->Write(bytes.data(), 2 + name.size() + payload.size());
}

void Play_and_Record::write_specific(std::string_view name, Packet_Layout layout,
                                     const Packet_Values& values) {
    if (!record) throw std::logic_error("write_specific: no recording is being written");
    if (!Is_Valid_UTF8(name)) throw std::invalid_argument("packet name is not valid UTF-8");
    Write_Packet(name, Encode_Payload(layout, values));
}

Packet Play_and_Record::read_any() {
    if (peek_buffer) {
        Packet packet = std::move(*peek_buffer);
        peek_buffer.reset();
        return packet;
    }
    if (!play) throw std::logic_error("read_any: no recording is being played");
    std::array<std::uint8_t, 2> header;
    const std::size_t header_got = Read_Play(header.data(), header.size());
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

const Packet& Play_and_Record::peek_any() {
    if (!peek_buffer) peek_buffer = read_any();
    return *peek_buffer;
}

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
    if (record) write_specific("RANDOM", RANDOM_LAYOUT, {x});
    return x;
}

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
        x = static_cast<int>(rx);
    }
    if (record) write_specific("RANDINT", RANDINT_LAYOUT, {Int(a), Int(b), Int(x)});
    return x;
}

void Play_and_Record::Shuffle_Begin(std::size_t length) {
    if (!play && !record) return;
    read_and_write("SHUFFLE", SHUFFLE_LAYOUT, {Int(static_cast<std::int64_t>(length))});
}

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
        result = rresult;
    }
    if (record) write_specific("HYP", HYP_LAYOUT, {dy, dx, result});
    return result;
}

void Play_and_Record::timestamp(const Timestamp_Source& g) {
    if (!play && !record) return;
    std::vector<GridPosition> wells = g.Well_Positions();
    std::vector<Recorded_Node> nodes = g.Node_States();
    std::vector<Recorded_Pipe> pipes = g.Pipe_States();
    std::sort(wells.begin(), wells.end());
    std::sort(nodes.begin(), nodes.end(),
              [](const Recorded_Node& a, const Recorded_Node& b) { return a.pos < b.pos; });
    std::sort(pipes.begin(), pipes.end(), [](const Recorded_Pipe& a, const Recorded_Pipe& b) {
        return std::tie(a.n1, a.n2) < std::tie(b.n1, b.n2);
    });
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
    ++frames_;
    last_time_ = g.Game_Time();
}

void Play_and_Record::Steam(const std::vector<double>& resistances, double voltage, double charge,
                            double capacitance, const std::vector<double>& currents) {
    if (resistances.size() != currents.size()) {
        throw std::invalid_argument("Steam: " + std::to_string(resistances.size()) + " resistances but " +
                                    std::to_string(currents.size()) + " currents");
    }
    if (!play && !record) return;
    read_and_write("ST", ST_LAYOUT,
                   {Int(static_cast<std::int64_t>(resistances.size())), voltage, charge, capacitance});
    for (std::size_t i = 0; i < resistances.size(); ++i) {
        read_and_write("n", NEIGHBOUR_LAYOUT, {resistances[i], currents[i]});
    }
}

void Play_and_Record::Action(std::string_view name, const std::vector<GridPosition>& coordinates) {
    if (!play && !record) return;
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
    Action(std::string(SPECIAL_PREFIX) + std::string(name), {});
    game.Special_Action(name);
}

void Play_and_Record::do_user_actions(Action_Player& ui, Special_Action_Target& game) {
    if (!play) return;
    while (peek_any().name.starts_with(ACTION_PREFIX)) {
        Packet packet;
        if (record) {
            // Checking the packet against itself consumes it and copies it to the new recording.
            packet = peek_any();
            const std::array<Field, 1> layout{Raw_Field(packet.payload.size())};
            read_and_write(packet.name, layout, {packet.payload});
        } else {
            packet = read_any();
        }
        std::string_view rest = packet.name;
        rest.remove_prefix(ACTION_PREFIX.size());
        if (rest.starts_with(SPECIAL_PREFIX)) {
            rest.remove_prefix(SPECIAL_PREFIX.size());
            game.Special_Action(rest);
        } else {
            ui.Playback_Action(rest, packet.payload);
        }
    }
    if (peek_any().name == END_PACKET) {
        // The recorded game was still running when its recording was finished here.
        const std::optional<Recording_End> recorded = Read_End_Record();
        const Recording_End played{Recorded_Outcome::RUNNING, frames_, last_time_};
        if (*recorded != played) Ends_Differ(recorded, played);
        throw PlaybackEOF();
    }
}

}  // namespace tolvane
