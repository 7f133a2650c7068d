// Writing and checking the saved game's snapshot: little-endian numbers, an item table with
// every map item reachable from the game, and references written as table indexes.
#include "game/snapshot.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>

#include "base/difficulty.h"
#include "random/game_random.h"
#include "seasons/alien_invasion.h"
#include "seasons/quakes.h"
#include "seasons/storms.h"
#include "world/map_items.h"
#include "world/network.h"

namespace tolvane {

namespace {

// "No reference" in an index field.
constexpr std::uint32_t NONE = 0xFFFFFFFFu;

// Bounds far beyond any game's values that keep the arithmetic on them defined.
constexpr double MAX_MAGNITUDE = 1e15;
constexpr double MAX_FLOAT_POS = 1e4;
constexpr int MAX_AMOUNT = SAVED_MAX_AMOUNT;
// The longest pipe joins opposite corners of the map.
constexpr double MAX_PIPE_LENGTH = 100.0;

// Tells the loader which class of random source to make: PLAIN gives a Game_Random, RECORDING a
// Play_and_Record. The numbers are stored in the file, so they must keep their values.
enum class Source_Kind : std::uint8_t { PLAIN = 0, RECORDING = 1 };

// ---------------------------------------------------------------------------------------
// Writing

class Writer {
  public:
    // The other number writers end up here, so the byte order is fixed by their shifts and not by
    // the machine.
    void U8(std::uint8_t v) { bytes.push_back(v); }
    void Bool(bool v) { U8(v ? 1 : 0); }
    void U32(std::uint32_t v) {
        // Lowest byte first: 0x01020304 is stored as 04 03 02 01.
        for (int i = 0; i < 4; ++i) U8(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    // The cast keeps the two's complement pattern, so -1 is stored as FF FF FF FF and Reader::I32
    // casts it back to -1.
    void I32(int v) { U32(static_cast<std::uint32_t>(v)); }
    void F64(double v) {
        // Stores the exact bit pattern, so a value comes back identical, with no rounding through
        // text.
        const auto bits = std::bit_cast<std::uint64_t>(v);
        for (int i = 0; i < 8; ++i) U8(static_cast<std::uint8_t>(bits >> (8 * i)));
    }
    void Count(std::size_t n) { U32(static_cast<std::uint32_t>(n)); }
    void Text(const std::string& s) {
        // The length goes first and no terminator follows, so a text may hold zero bytes. An empty
        // text is just four zero bytes.
        Count(s.size());
        bytes.insert(bytes.end(), s.begin(), s.end());
    }
    void Pos(GridPosition p) {
        I32(p.x);
        I32(p.y);
    }
    void Float_Pos(FloatGridPosition p) {
        F64(p.x);
        F64(p.y);
    }
    void Colour_Of(Colour c) {
        I32(c.r);
        I32(c.g);
        I32(c.b);
    }
    void Sprite(Sprite_Ref s) {
        // The picture is stored as its enum number, so reordering Images would change what
        // existing snapshots show.
        I32(static_cast<int>(s.image));
        I32(s.width);
    }

    std::vector<std::uint8_t> bytes;
};

// Every map item reachable from the game, each once: wells and nodes first, then pipes, so
// that a pipe's nodes already exist when the loader makes the pipe.
class Item_Table {
  public:
    // Callers may pass a null or an item already added: both are ignored, which is what keeps the
    // walk in Close finite when nodes and pipes point at each other.
    void Add(const Item* item) {
        if (!item || seen.count(item)) return;
        // The 0 only marks the item as met; its real number is given at the end of Close, so Index
        // means nothing before that.
        seen.emplace(item, 0);
        pending.push_back(item);
    }

    // Follows the links between nodes and pipes until nothing new turns up.
    void Close() {
        // A work list instead of recursion, so that a long chain of pipes does not deepen the call
        // stack. An item enters `pending` once, when it is first seen.
        while (!pending.empty()) {
            const Item* item = pending.back();
            pending.pop_back();
            if (item->Is_Pipe()) {
                const auto* pipe = static_cast<const Pipe*>(item);
                pipes.push_back(pipe);
                Add(pipe->n1.get());
                Add(pipe->n2.get());
            } else {
                others.push_back(item);
                if (item->Is_Node()) {
                    for (const auto& p : static_cast<const Node*>(item)->pipes) Add(p.get());
                }
            }
        }
        // Numbers run through `others` and then `pipes`: with three others and two pipes they are
        // 0, 1, 2 and 3, 4. Encode_Snapshot writes the items in this same order, so a number is
        // also the item's position in the loader's `items`.
        std::uint32_t next = 0;
        for (const Item* item : others) seen[item] = next++;
        for (const Item* item : pipes) seen[item] = next++;
    }

    // Null becomes NONE. An item that was not added makes at() throw std::out_of_range, so the
    // encoding fails instead of storing a wrong reference.
    std::uint32_t Index(const Item* item) const { return item ? seen.at(item) : NONE; }

    std::vector<const Item*> others;
    std::vector<const Pipe*> pipes;

  private:
    std::unordered_map<const Item*, std::uint32_t> seen;
    std::vector<const Item*> pending;
};

// Writes the fields shared by all items, then those of the more special kinds. Read_Items and
// Read_Building read them back in this order, so a field added here needs its reader at the same
// place. A node's pipe list is left out, because pipes come later in the table; Encode_Snapshot
// writes those lists after the last item.
void Write_Item(Writer& w, const Item_Table& table, const Item& item) {
    w.U8(static_cast<std::uint8_t>(item.Kind()));
    w.I32(item.id);
    w.Pos(item.pos);
    w.Text(item.name_type);
    w.Bool(item.emits_steam);
    w.Bool(item.tutor_special);
    // A pipe's own fields come before its building fields, because the loader needs both ends and
    // the length to construct it.
    if (item.Kind() == Item_Kind::PIPE) {
        const auto& pipe = static_cast<const Pipe&>(item);
        w.U32(table.Index(pipe.n1.get()));
        w.U32(table.Index(pipe.n2.get()));
        w.F64(pipe.length);
        w.F64(pipe.resistance);
        w.F64(pipe.current_n1_to_n2);
        w.I32(pipe.dot_drawing_offset);
    }
    // An item that is no building ends here; Read_Items makes the same test before it calls
    // Read_Building.
    if (!item.Is_Building()) return;
    const auto& b = static_cast<const Building&>(item);
    w.I32(b.health);
    w.Bool(b.complete);
    w.Bool(b.was_once_complete);
    w.I32(b.max_health);
    w.Colour_Of(b.base_colour);
    w.I32(b.connection_value);
    w.I32(b.popup_countdown);
    w.Bool(b.destroyed);
    w.I32(b.tech_level);
    // Pipes end here, as they do in Read_Building.
    if (!item.Is_Node()) return;
    const auto& n = static_cast<const Node&>(item);
    w.F64(n.steam.capacitance);
    w.F64(n.steam.charge);
    w.F64(n.steam.voltage);
    w.F64(n.steam.capacity);
    w.Sprite(n.draw_obj_finished);
    w.Sprite(n.draw_obj_incomplete);
    w.Sprite(n.draw_obj);
    if (item.Kind() == Item_Kind::CITY) {
        const auto& c = static_cast<const City_Node&>(item);
        w.I32(c.avail_work_units);
        w.I32(c.city_upgrade);
        w.I32(c.city_upgrade_start);
        w.F64(c.total_steam);
    } else if (item.Kind() == Item_Kind::STEAM_MAKER) {
        w.I32(static_cast<const Well_Node&>(item).production);
    }
}

// Writes a count and then the table numbers, keeping the list's order and any repeats. A null
// entry would be stored as NONE, which the loader refuses in these lists.
template <class T>
void Write_Refs(Writer& w, const Item_Table& table, const std::vector<std::shared_ptr<T>>& list) {
    w.Count(list.size());
    for (const auto& item : list) w.U32(table.Index(item.get()));
}

void Write_Grid(Writer& w, const Item_Table& table, const Pipe_Grid& grid) {
    w.Count(grid.pipe_grid.size());
    // A square with an empty pipe list is written too, with a count of 0, and comes back as an
    // empty entry.
    for (const auto& [square, pipes] : grid.pipe_grid) {
        w.Pos(square);
        Write_Refs(w, table, pipes);
    }
}

// The alien season's destinations, each once, in the order first met.
class Destination_Table {
  public:
    void Add(const Destination_Ref& d) {
        // The size before the push is the new entry's position, so the first destination gets 0.
        // For one already met, emplace changes nothing and reports false, and it keeps its first
        // number.
        if (d && index.emplace(d.get(), static_cast<std::uint32_t>(list.size())).second)
            list.push_back(d.get());
    }
    std::uint32_t Index(const Destination_Ref& d) const { return d ? index.at(d.get()) : NONE; }

    // Borrowed pointers: the season's shared pointers own the destinations and must outlive this
    // table.
    std::vector<const Alien_Destination*> list;

  private:
    std::unordered_map<const Alien_Destination*, std::uint32_t> index;
};

// Adds the items that alien destinations point at, since Write_Season looks up their numbers and
// would throw for one that none of the network's lists holds. Call it before Close.
void Add_Season_Items(Item_Table& table, const Quiet_Season& season) {
    if (season.Kind() != Season_Kind::ALIEN) return;
    const auto& aliens = static_cast<const Alien_Season&>(season);
    // Entries of the target lists are dereferenced without a test, so they must not be null; a
    // destination's `item` may be, as Add ignores it.
    for (const auto& d : aliens.target_list) table.Add(d->item.get());
    for (const Alien& a : aliens.alien_list) {
        for (const auto& d : a.targets) table.Add(d->item.get());
        if (a.current_target) table.Add(a.current_target->item.get());
    }
}

// Writes the kind and name, then the fields of that kind in the order Read_Season takes them. The
// item table must be closed, since alien destinations are stored with item numbers.
void Write_Season(Writer& w, const Item_Table& table, const Quiet_Season& season) {
    w.U8(static_cast<std::uint8_t>(season.Kind()));
    w.Text(season.name);
    switch (season.Kind()) {
        case Season_Kind::QUIET:
            break;
        case Season_Kind::STORM: {
            const auto& s = static_cast<const Storm_Season&>(season);
            w.F64(s.storm_difficulty);
            w.Count(s.storms.size());
            for (const Storm& storm : s.storms) {
                w.F64(storm.difficulty);
                w.I32(storm.storm_frame);
                w.Float_Pos(storm.pos);
                w.Float_Pos(storm.velocity);
                w.F64(storm.countdown);
            }
            break;
        }
        case Season_Kind::QUAKE: {
            const auto& q = static_cast<const Quake_Season&>(season);
            // Comes first because the loader passes it to the Quake_Season constructor.
            w.F64(q.damage);
            w.I32(q.state);
            w.Count(q.fault_lines.size());
            for (const auto& p : q.fault_lines) w.Float_Pos(p);
            w.I32(q.unfurling);
            break;
        }
        case Season_Kind::ALIEN: {
            const auto& s = static_cast<const Alien_Season&>(season);
            // Aliens and the season can share one destination object. Collecting the destinations
            // first and storing their numbers afterwards keeps that sharing: two aliens with
            // number 3 get the same object after loading.
            Destination_Table dests;
            for (const auto& d : s.target_list) dests.Add(d);
            for (const Alien& a : s.alien_list) {
                for (const auto& d : a.targets) dests.Add(d);
                dests.Add(a.current_target);
            }
            w.F64(s.alien_tech_level);
            w.Count(dests.list.size());
            for (const Alien_Destination* d : dests.list) {
                w.F64(d->sort_key.value);
                w.Float_Pos(d->sort_key.pos);
                w.U32(table.Index(d->item.get()));
                w.Float_Pos(d->pos);
            }
            w.Count(s.target_list.size());
            for (const auto& d : s.target_list) w.U32(dests.Index(d));
            w.Count(s.alien_list.size());
            for (const Alien& a : s.alien_list) {
                // An optional value is stored as a flag, followed by the value only when the flag
                // is set.
                w.Bool(a.pos.has_value());
                if (a.pos) w.Float_Pos(*a.pos);
                w.Count(a.targets.size());
                for (const auto& d : a.targets) w.U32(dests.Index(d));
                w.F64(a.alien_tech_level);
                w.Colour_Of(a.colour1);
                w.Colour_Of(a.colour2);
                w.Bool(a.done);
                w.Bool(a.rookie);
                // No count is stored: the loader fills the same fixed number of points.
                for (const auto& p : a.points) w.Float_Pos(p);
                w.Bool(a.laser.has_value());
                if (a.laser) {
                    w.Float_Pos(a.laser->a);
                    w.Float_Pos(a.laser->b);
                }
                w.U32(dests.Index(a.current_target));
                w.F64(a.speed);
                w.F64(a.attack_angle);
                w.F64(a.heading);
                w.Bool(a.in_zone);
                w.F64(a.countdown);
                w.F64(a.rotation);
                w.Bool(a.shaped);
            }
            w.Bool(s.new_aliens);
            w.Bool(s.t2_announced);
            break;
        }
    }
}

// ---------------------------------------------------------------------------------------
// Reading

class Reader {
  public:
    // Keeps only a view, so the caller's bytes must stay in place while the reader is used.
    explicit Reader(std::span<const std::uint8_t> data) : data(data) {}

    // Cannot wrap round: a read checks the bytes left before it moves `at`, so `at` stays at or
    // below the size.
    std::size_t Left() const { return data.size() - at; }
    [[noreturn]] void Fail(const std::string& what) const {
        // The position is where reading stands, which is just past a bad value: a flag of 2 in
        // byte 10 is reported at byte 11. Data cut short is reported where the missing value
        // should start.
        throw Snapshot_Error(what + " at byte " + std::to_string(at));
    }
    void Need(std::size_t n) const {
        // Compares with what is left instead of adding `n` to `at`, so a huge `n` cannot overflow
        // the sum.
        if (Left() < n) Fail("snapshot cut short");
    }
    std::uint8_t U8() {
        Need(1);
        return data[at++];
    }
    bool Bool() {
        const std::uint8_t v = U8();
        // Only the two values that Writer::Bool produces are accepted, so bytes read out of step
        // are likely to be noticed here.
        if (v > 1) Fail("bad flag");
        return v == 1;
    }
    std::uint32_t U32() {
        Need(4);
        std::uint32_t v = 0;
        // The cast comes before the shift because a byte would otherwise be promoted to a signed
        // int, and shifting it by 24 could reach the sign bit.
        for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(data[at++]) << (8 * i);
        return v;
    }
    int I32() { return static_cast<int>(U32()); }
    // A number in [lo, hi], named in the error when outside (NaN included).
    double F64_In(double lo, double hi, const char* what) {
        const double v = F64_Checked(what);
        // Written as a negated test so that a value which compares false with both bounds is
        // refused as well.
        if (!(v >= lo && v <= hi)) Fail(std::string("value out of range: ") + what);
        return v;
    }
    int I32_In(int lo, int hi, const char* what) {
        const int v = I32();
        if (v < lo || v > hi) Fail(std::string("value out of range: ") + what);
        return v;
    }
    double F64() { return F64_Checked("number"); }
    // Refuses infinities, NaN and anything beyond MAX_MAGNITUDE in either direction. All doubles
    // of the snapshot are read through here, so later comparisons need not think of NaN.
    double F64_Checked(const char* what) {
        Need(8);
        std::uint64_t bits = 0;
        for (int i = 0; i < 8; ++i) bits |= static_cast<std::uint64_t>(data[at++]) << (8 * i);
        const double v = std::bit_cast<double>(bits);
        if (!std::isfinite(v) || std::fabs(v) > MAX_MAGNITUDE)
            Fail(std::string("value out of range: ") + what);
        return v;
    }
    // One range for the strengths of seasons, storms, quakes and aliens and for the game's
    // difficulty level.
    double Strength(const char* what) { return F64_In(SAVED_MIN_STRENGTH, MAX_SEASON_STRENGTH, what); }
    double Timer(const char* what) { return F64_In(0.0, SAVED_MAX_TIMER, what); }
    // A count of elements that each take at least `min_size` bytes: never more than the
    // bytes left can hold.
    std::size_t Count(std::size_t min_size) {
        const std::uint32_t n = U32();
        // Divides instead of multiplying, so a large count cannot overflow. With 100 bytes left
        // and elements of at least 8 bytes, 12 pass and 13 fail. Callers can therefore reserve
        // memory for the count at once, as it is bounded by the data's size. `min_size` must not
        // be 0.
        if (n > Left() / min_size) Fail("count larger than the data left");
        return n;
    }
    std::string Text() {
        const std::size_t n = Count(1);
        // Count(1) has already made sure that `n` bytes are left, so no further check is needed.
        std::string s(reinterpret_cast<const char*>(data.data() + at), n);
        at += n;
        return s;
    }
    GridPosition Map_Pos() {
        // Both coordinates must lie on the map, so the result can be used as a grid square without
        // another check.
        const int x = I32_In(0, GRID_SIZE.x - 1, "square");
        const int y = I32_In(0, GRID_SIZE.y - 1, "square");
        return {x, y};
    }
    // Map positions, with room for what flies in from beyond the edges.
    FloatGridPosition Float_Pos() {
        const double x = F64();
        const double y = F64();
        if (std::fabs(x) > MAX_FLOAT_POS || std::fabs(y) > MAX_FLOAT_POS) Fail("position out of range");
        return {x, y};
    }
    // A counter or amount that the game only ever keeps far below the int range, so that
    // adding to or multiplying it cannot overflow.
    int Amount() { return I32_In(0, MAX_AMOUNT, "amount"); }
    Colour Colour_Of() {
        const int r = I32_In(0, 255, "colour");
        const int g = I32_In(0, 255, "colour");
        // Initialisers in braces are evaluated from left to right, so blue is read after red and
        // green, as it was written. Sprite relies on the same rule.
        return {r, g, I32_In(0, 255, "colour")};
    }
    Sprite_Ref Sprite() {
        const int image = I32_In(0, static_cast<int>(ALL_IMAGES.size()) - 1, "picture");
        return {static_cast<Images>(image), I32_In(1, 3, "sprite width")};
    }

  private:
    std::span<const std::uint8_t> data;
    std::size_t at = 0;

    // Read_Header compares the magic bytes in place and steps over them, for which it needs `data`
    // and `at`.
    friend class Snapshot_Reader;
};

// The bytes of one table number and of one square, used to work out the least size of an element
// for Reader::Count.
constexpr std::size_t REF_SIZE = 4;
constexpr std::size_t POS_SIZE = 8;

// Reads one snapshot, once, in the order Encode_Snapshot writes it. `items` is filled first and
// the later references are looked up in it. Any refusal is thrown as Snapshot_Error from
// Reader::Fail, and `finished` tells the destructor whether a whole game was handed over.
class Snapshot_Reader {
  public:
    explicit Snapshot_Reader(std::span<const std::uint8_t> data) : in(data) {}
    // A snapshot refused half-way may leave nodes and pipes pointing at each other; break
    // those links so that its items are freed.
    ~Snapshot_Reader() {
        // After a complete read the game owns the items and its network breaks the links itself;
        // clearing them here would strip the pipes from the restored nodes.
        if (finished) return;
        for (const auto& item : items) {
            // A node and its pipe hold shared pointers to each other, so neither would be freed
            // otherwise. The null test is for a refusal inside Read_Items, when later places are
            // still empty.
            if (item && item->Is_Node()) static_cast<Node&>(*item).pipes.clear();
        }
    }
    Snapshot_Reader(const Snapshot_Reader&) = delete;
    Snapshot_Reader& operator=(const Snapshot_Reader&) = delete;

    std::unique_ptr<Game_Data> Read() {
        // Owned locally until the last check has passed, so a caller gets either a complete game
        // or an exception.
        auto g = std::make_unique<Game_Data>(Game_Data::Restore_Tag{});
        g->version = Read_Header(in);
        g->sysinfo = in.Text();
        Read_Network(*g);
        const int season = in.I32();
        // The number is compared with the known seasons first and turned into a Season only after
        // it has matched one.
        bool known = false;
        for (Season s : ALL_SEASONS) known = known || static_cast<int>(s) == season;
        if (!known) in.Fail("unknown season");
        g->season = static_cast<Season>(season);
        g->season_ends = in.Timer("season end");
        g->season_effect = in.Timer("season effect time");
        // Needs the network read before it, as alien destinations refer to entries of `items`.
        g->season_fx = Read_Season(*g->net);
        g->work_units_used = in.Amount();
        const int level = in.I32();
        // MenuCommand also holds commands that are no level, such as the save slots, so the five
        // levels are tested by name.
        if (level != static_cast<int>(MenuCommand::BEGINNER) &&
            level != static_cast<int>(MenuCommand::INTERMEDIATE) &&
            level != static_cast<int>(MenuCommand::EXPERT) &&
            level != static_cast<int>(MenuCommand::PEACEFUL) &&
            level != static_cast<int>(MenuCommand::TUTORIAL)) {
            in.Fail("unknown level");
        }
        g->challenge = static_cast<MenuCommand>(level);
        g->difficulty_level = in.Strength("difficulty level");
        // The City's limit depends on the level, which is stored after the network, so
        // Read_Building could only apply the widest limit and the exact one is checked here. A
        // local Difficulty leaves the rules in force untouched if the snapshot is refused.
        Difficulty level_rules;
        level_rules.Set(g->challenge);
        if (g->net->hub->tech_level > level_rules.CITY_MAX_TECH_LEVEL)
            in.Fail("value out of range: City tech level");
        g->work_timer = in.Timer("work timer");
        if (in.Bool()) g->game_ends_at = in.Timer("game end time");
        g->game_running = in.Bool();
        g->game_time = ::tolvane::Game_Time(in.F64_In(0.0, SAVED_MAX_DAY, "game clock"));
        // A record is six 4-byte integers and three 8-byte numbers, 48 bytes in all.
        const std::size_t samples = in.Count(6 * 4 + 3 * 8);
        g->historian.reserve(samples);
        for (std::size_t i = 0; i < samples; ++i) {
            Historical_Record r;
            r.day = in.Amount();
            r.supply = in.F64();
            r.demand = in.F64();
            r.num_nodes = in.Amount();
            r.num_pipes = in.Amount();
            r.tech_level = in.Amount();
            r.work_units_used = in.Amount();
            r.work_units_avail = in.Amount();
            r.city_pressure = in.F64_In(-SAVED_MAX_STEAM, SAVED_MAX_STEAM, "City pressure");
            g->historian.push_back(r);
        }
        g->historian_time = in.Timer("history time");
        g->win = in.Bool();
        g->warning_given = in.Bool();
        g->wu_integral = in.Amount();
        g->backdrop_rotation = in.I32_In(0, 7, "backdrop");
        // The map's seed, when known, trails the rest; snapshots made before it end here.
        if (in.Left() == 4) {
            const std::uint32_t seed = in.U32();
            // A stored 0 counts as no known seed and leaves `map_seed` empty.
            if (seed != 0) g->map_seed = seed;
        }
        // Exactly four bytes left over were taken as the seed; one to three, or more than four,
        // end up here.
        if (in.Left() != 0) in.Fail("bytes after the end of the snapshot");
        // Set only after the last check, because from here on the destructor must leave the nodes'
        // pipe lists alone.
        finished = true;
        return g;
    }

    // Static and given its reader, so that Snapshot_Version can read the version without decoding
    // the game.
    static VersionType Read_Header(Reader& r) {
        // Must come before memcmp, which would otherwise read past the end of a very short file.
        r.Need(sizeof SNAPSHOT_MAGIC);
        if (std::memcmp(r.data.data(), SNAPSHOT_MAGIC, sizeof SNAPSHOT_MAGIC) != 0)
            r.Fail("not a saved game");
        r.at += sizeof SNAPSHOT_MAGIC;
        VersionType v;
        v.major = r.I32();
        v.minor = r.I32();
        v.increment = r.I32();
        return v;
    }

  private:
    // An index into the item table, or none where allowed; the item must pass `fits`.
    template <class Fits>
    std::shared_ptr<Item> Ref(bool may_be_none, Fits fits, const char* what) {
        const std::uint32_t i = in.U32();
        if (i == NONE && may_be_none) return nullptr;
        // An empty place means an item not read yet, so while the table is being filled only
        // earlier items can be referred to. NONE where it is not allowed fails the size test. The
        // callers' static casts rest on `fits` having accepted the item.
        if (i >= items.size() || !items[i] || !fits(*items[i]))
            in.Fail(std::string("bad reference to ") + what);
        return items[i];
    }
    std::shared_ptr<Node> Node_Ref() {
        return std::static_pointer_cast<Node>(Ref(
            false, [](const Item& i) { return i.Is_Node(); }, "a node"));
    }
    std::shared_ptr<Pipe> Pipe_Ref() {
        return std::static_pointer_cast<Pipe>(Ref(
            false, [](const Item& i) { return i.Is_Pipe(); }, "a pipe"));
    }

    void Read_Items() {
        // The least an item can take is 19 bytes: kind 1, id 4, square 8, the length of an empty
        // name 4 and two flags 2.
        const std::size_t n = in.Count(1 + 4 + POS_SIZE + 4 + 2);
        // All places start out null, which lets Ref tell items already read from those still to
        // come.
        items.assign(n, nullptr);
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint8_t kind = in.U8();
            if (kind > static_cast<std::uint8_t>(Item_Kind::PIPE)) in.Fail("unknown kind of item");
            // The shared fields are held in locals because the item can only be made once its
            // kind, square and name are known, and for a pipe its two ends as well.
            const int id = in.Amount();
            const GridPosition pos = in.Map_Pos();
            std::string name = in.Text();
            const bool emits = in.Bool();
            const bool special = in.Bool();
            std::shared_ptr<Item> item;
            switch (static_cast<Item_Kind>(kind)) {
                case Item_Kind::WELL:
                    item = std::make_shared<Well>(pos, std::move(name));
                    break;
                case Item_Kind::NODE:
                    item = std::make_shared<Node>(pos, std::move(name));
                    break;
                case Item_Kind::CITY:
                    item = std::make_shared<City_Node>(pos, std::move(name));
                    break;
                case Item_Kind::STEAM_MAKER:
                    item = std::make_shared<Well_Node>(pos, std::move(name));
                    break;
                case Item_Kind::PIPE: {
                    // Only items before this one exist yet: a pipe's nodes come first.
                    auto n1 = Node_Ref();
                    auto n2 = Node_Ref();
                    if (n1 == n2) in.Fail("pipe with one node at both ends");
                    const double length = in.F64();
                    if (length < 0 || length > MAX_PIPE_LENGTH) in.Fail("pipe length out of range");
                    auto pipe = std::make_shared<Pipe>(std::move(n1), std::move(n2), length, std::move(name));
                    pipe->resistance =
                        in.F64_In(SAVED_MIN_RESISTANCE, SAVED_MAX_RESISTANCE, "pipe resistance");
                    pipe->current_n1_to_n2 = in.F64_In(-SAVED_MAX_STEAM, SAVED_MAX_STEAM, "pipe current");
                    pipe->dot_drawing_offset = in.Amount();
                    item = pipe;
                    break;
                }
            }
            // Set after construction so that the saved values replace whatever the constructors
            // chose. A pipe's constructor is not given the saved square at all.
            item->id = id;
            item->pos = pos;
            item->emits_steam = emits;
            item->tutor_special = special;
            if (item->Is_Building()) Read_Building(static_cast<Building&>(*item));
            // Filled in last, so an item can refer only to items that are complete, and not to
            // itself.
            items[i] = std::move(item);
        }
        // The nodes' pipe lists; each pipe must end at the node that lists it.
        for (const auto& item : items) {
            // The lists are stored without naming their node. They match up because nodes are
            // visited in table order here and in Encode_Snapshot.
            if (!item->Is_Node()) continue;
            auto& node = static_cast<Node&>(*item);
            const std::size_t count = in.Count(REF_SIZE);
            for (std::size_t k = 0; k < count; ++k) {
                auto pipe = Pipe_Ref();
                // Keeps the links consistent: a pipe in a node's list must have that node as one
                // of its ends. The reverse, a pipe missing from its node's list, is not checked.
                if (pipe->n1.get() != &node && pipe->n2.get() != &node)
                    in.Fail("node lists a pipe not its own");
                node.pipes.push_back(std::move(pipe));
            }
        }
    }

    void Read_Building(Building& b) {
        b.health = in.Amount();
        b.complete = in.Bool();
        b.was_once_complete = in.Bool();
        b.max_health = in.Amount();
        // A maximum of 0 is refused, while a health of 0 is accepted.
        if (b.max_health < 1 || b.health < 0 || b.health > b.max_health) in.Fail("health out of range");
        b.base_colour = in.Colour_Of();
        b.connection_value = in.Amount();
        b.popup_countdown = in.Amount();
        b.destroyed = in.Bool();
        // The City's level gets only the widest limit of any difficulty here; Read narrows it once
        // the level is known.
        const int max_level = b.Is_Pipe()                   ? PIPE_MAX_TECH_LEVEL
                              : b.Kind() == Item_Kind::CITY ? SAVED_MAX_CITY_TECH_LEVEL
                                                            : NODE_MAX_TECH_LEVEL;
        b.tech_level = in.I32_In(1, max_level, "tech level");
        if (!b.Is_Node()) return;
        auto& n = static_cast<Node&>(b);
        n.steam.capacitance = in.F64_In(SAVED_MIN_CAPACITANCE, SAVED_MAX_CAPACITANCE, "steam capacitance");
        // Charge and voltage may be negative, the capacity may not.
        n.steam.charge = in.F64_In(-SAVED_MAX_STEAM, SAVED_MAX_STEAM, "steam charge");
        n.steam.voltage = in.F64_In(-SAVED_MAX_STEAM, SAVED_MAX_STEAM, "steam voltage");
        n.steam.capacity = in.F64_In(0.0, SAVED_MAX_STEAM, "steam capacity");
        n.draw_obj_finished = in.Sprite();
        n.draw_obj_incomplete = in.Sprite();
        n.draw_obj = in.Sprite();
        if (b.Kind() == Item_Kind::CITY) {
            auto& c = static_cast<City_Node&>(b);
            c.avail_work_units = in.Amount();
            c.city_upgrade = in.Amount();
            c.city_upgrade_start = in.Amount();
            c.total_steam = in.F64();
        } else if (b.Kind() == Item_Kind::STEAM_MAKER) {
            static_cast<Well_Node&>(b).production = in.Amount();
        }
    }

    // `get` reads one reference and checks its kind, so a wrong entry throws before it reaches the
    // list. Entries are appended in stored order.
    template <class T, class Get>
    void Read_Refs(std::vector<std::shared_ptr<T>>& list, Get get) {
        const std::size_t n = in.Count(REF_SIZE);
        list.reserve(n);
        for (std::size_t i = 0; i < n; ++i) list.push_back(get());
    }

    void Read_Grid(Pipe_Grid& grid) {
        // A square takes at least 12 bytes: its two coordinates and the count of its pipes.
        const std::size_t squares = in.Count(POS_SIZE + 4);
        for (std::size_t i = 0; i < squares; ++i) {
            const GridPosition square = in.Map_Pos();
            // try_emplace leaves an existing entry alone and reports it, so a repeated square is
            // refused instead of having its pipes merged.
            auto [it, added] = grid.pipe_grid.try_emplace(square);
            if (!added) in.Fail("square listed twice in a pipe index");
            Read_Refs(it->second, [this] { return Pipe_Ref(); });
        }
    }

    // The item table must be read before the grids and lists, which hold only numbers into it. The
    // new network belongs to `g` from the start, so a refusal further on frees it together with
    // the game.
    void Read_Network(Game_Data& g) {
        const std::uint8_t source = in.U8();
        std::shared_ptr<Game_Random> demo;
        if (source == static_cast<std::uint8_t>(Source_Kind::PLAIN)) {
            demo = std::make_shared<Game_Random>();
        } else if (source == static_cast<std::uint8_t>(Source_Kind::RECORDING)) {
            demo = std::make_shared<Play_and_Record>();
        } else {
            in.Fail("unknown kind of random source");
        }
        // The loader hands out a fresh generator later (Post_Load); none until then.
        demo->Pre_Save();
        g.net = std::make_unique<Network>(std::move(demo), Network::Restore_Tag{});
        Network& net = *g.net;
        Read_Items();

        const std::size_t ground = in.Count(POS_SIZE + REF_SIZE);
        for (std::size_t i = 0; i < ground; ++i) {
            const GridPosition square = in.Map_Pos();
            // Pipes are refused on the ground grid; they are found through the two pipe grids
            // instead.
            auto item = Ref(
                false, [](const Item& it) { return !it.Is_Pipe(); }, "a well or node");
            if (!net.ground_grid.emplace(square, std::move(item)).second) in.Fail("square listed twice");
        }
        Read_Grid(net.pipe_grid);
        Read_Grid(net.storm_pipe_grid);
        // Only the kind WELL is accepted, so a steam maker cannot stand in this list.
        Read_Refs(net.well_list, [this] {
            return std::static_pointer_cast<Well>(Ref(
                false, [](const Item& i) { return i.Kind() == Item_Kind::WELL; }, "a well"));
        });
        Read_Refs(net.node_list, [this] { return Node_Ref(); });
        Read_Refs(net.pipe_list, [this] { return Pipe_Ref(); });
        // Only live nodes hold pipes, and only live pipes: the network's destructor breaks
        // exactly those links.
        std::unordered_map<const Item*, bool> live;
        for (const auto& n : net.node_list) live[n.get()] = true;
        for (const auto& p : net.pipe_list) live[p.get()] = true;
        for (const auto& item : items) {
            if (!item->Is_Node()) continue;
            const auto& pipes = static_cast<const Node&>(*item).pipes;
            // An item outside the network is allowed as long as it has no pipes: an alien
            // destination or a popup may still hold a node that is in none of the lists.
            if (pipes.empty()) continue;
            if (!live.count(item.get())) in.Fail("pipes on a node that is not in the network");
            for (const auto& p : pipes) {
                if (!live.count(p.get())) in.Fail("node lists a pipe that is not in the network");
            }
        }
        net.dirty = in.Bool();
        Read_Refs(net.popups, [this] {
            return std::static_pointer_cast<Building>(Ref(
                false, [](const Item& i) { return i.Is_Building(); }, "a building"));
        });
        // None is refused here, so Read can use the hub without testing it.
        net.hub = std::static_pointer_cast<City_Node>(Ref(
            false, [](const Item& i) { return i.Kind() == Item_Kind::CITY; }, "the City"));
        net.connection_value = in.Amount();
        net.next_item_id = in.Amount();
    }

    std::unique_ptr<Quiet_Season> Read_Season(Network& net) {
        const std::uint8_t kind = in.U8();
        std::string name = in.Text();
        // Storms and aliens draw from their network when made; they are made on a scratch
        // network so that loading draws nothing from the restored one, then pointed at it.
        Network scratch(std::make_shared<Game_Random>(1), Network::Restore_Tag{});
        std::unique_ptr<Quiet_Season> season;
        switch (kind) {
            case static_cast<std::uint8_t>(Season_Kind::QUIET):
                season = std::make_unique<Quiet_Season>(net);
                break;
            case static_cast<std::uint8_t>(Season_Kind::STORM): {
                auto s = std::make_unique<Storm_Season>(net, in.Strength("storm season strength"));
                // A storm takes 52 bytes: strength 8, frame 4, position and velocity 16 each,
                // countdown 8.
                const std::size_t n = in.Count(8 + 4 + 2 * 16 + 8);
                for (std::size_t i = 0; i < n; ++i) {
                    Storm& storm = s->storms.emplace_back(scratch, in.Strength("storm strength"));
                    // `scratch` is destroyed when this method returns, so a storm still pointing
                    // at it would be left with a dangling pointer.
                    storm.net = &net;
                    storm.storm_frame = in.I32_In(0, STORM_FRAME_COUNT - 1, "storm frame");
                    storm.pos = in.Float_Pos();
                    storm.velocity = in.Float_Pos();
                    storm.countdown = in.F64();
                }
                season = std::move(s);
                break;
            }
            case static_cast<std::uint8_t>(Season_Kind::QUAKE): {
                auto q = std::make_unique<Quake_Season>(net, in.Strength("quake strength"));
                // RESET itself is refused: the highest state accepted is the one before it.
                q->state = in.I32_In(Quake_Season::START, Quake_Season::RESET - 1, "quake state");
                const std::size_t n = in.Count(16);
                q->fault_lines.reserve(n);
                for (std::size_t i = 0; i < n; ++i) q->fault_lines.push_back(in.Float_Pos());
                // Counts frames while the line unfurls and may pass its length (drawing
                // shows at most the whole line), and the aftermath shortens the line.
                q->unfurling = in.Amount();
                season = std::move(q);
                break;
            }
            case static_cast<std::uint8_t>(Season_Kind::ALIEN):
                season = Read_Aliens(net, scratch);
                break;
            default:
                in.Fail("unknown kind of season");
        }
        // Replaces the name the constructor gave with the saved one, whatever the kind.
        season->name = std::move(name);
        return season;
    }

    std::unique_ptr<Quiet_Season> Read_Aliens(Network& net, Network& scratch) {
        const double level = in.Strength("alien season level");
        auto s = std::make_unique<Alien_Season>(scratch, level);
        // As with the storms, the season must let go of the scratch network before Read_Season
        // returns; the aliens made below are redirected one by one.
        s->net = &net;
        // A destination takes 44 bytes: sort value 8, its position 16, item number 4, target
        // position 16.
        const std::size_t n = in.Count(16 + 16 + REF_SIZE + 8);
        std::vector<Destination_Ref> dests;
        dests.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            auto d = std::make_shared<Alien_Destination>();
            d->sort_key.value = in.F64();
            d->sort_key.pos = in.Float_Pos();
            // A destination may have no item, so null is allowed here.
            d->item = std::static_pointer_cast<Building>(Ref(
                true, [](const Item& it) { return it.Is_Building(); }, "a building"));
            d->pos = in.Float_Pos();
            dests.push_back(std::move(d));
        }
        // Returns the shared pointer itself, so equal numbers give the same object, as before
        // saving. Only `current_target` may be none.
        auto dest = [&](bool may_be_none) -> Destination_Ref {
            const std::uint32_t i = in.U32();
            if (i == NONE && may_be_none) return nullptr;
            if (i >= dests.size()) in.Fail("bad reference to a destination");
            return dests[i];
        };
        // Drops any targets the constructor took from the scratch network, so that only the saved
        // ones remain.
        s->target_list.clear();
        const std::size_t targets = in.Count(REF_SIZE);
        for (std::size_t i = 0; i < targets; ++i) s->target_list.push_back(dest(false));
        // The least an alien can take is 134 bytes. The terms follow the stored order: position
        // flag, target count, tech level, two colours, two flags, three points, laser flag,
        // current target, three numbers, zone flag, two numbers, last flag. The position, laser
        // and target numbers are left out, since an alien may have none.
        const std::size_t aliens = in.Count(1 + 4 + 8 + 24 + 2 + 48 + 1 + 4 + 24 + 1 + 16 + 1);
        for (std::size_t i = 0; i < aliens; ++i) {
            Alien& a = s->alien_list.emplace_back(scratch);
            a.net = &net;
            if (in.Bool()) a.pos = in.Float_Pos();
            const std::size_t k = in.Count(REF_SIZE);
            for (std::size_t j = 0; j < k; ++j) a.targets.push_back(dest(false));
            a.alien_tech_level = in.Strength("alien tech level");
            a.colour1 = in.Colour_Of();
            a.colour2 = in.Colour_Of();
            a.done = in.Bool();
            a.rookie = in.Bool();
            for (auto& p : a.points) p = in.Float_Pos();
            if (in.Bool()) {
                const FloatGridPosition from = in.Float_Pos();
                // The start is read into a local first and the end after it, matching the order in
                // which the two were written.
                a.laser = FloatGridLine{from, in.Float_Pos()};
            }
            a.current_target = dest(true);
            a.speed = in.F64_In(0.0, Alien::MAX_DISTANCE_PER_SECOND, "alien speed");
            a.attack_angle = in.F64();
            a.heading = in.F64();
            a.in_zone = in.Bool();
            a.countdown = in.F64();
            a.rotation = in.F64();
            a.shaped = in.Bool();
        }
        s->new_aliens = in.Bool();
        s->t2_announced = in.Bool();
        return s;
    }

    Reader in;
    // Items by table number. The shared pointers keep an item alive until the network, a node or
    // the season has taken its own share.
    std::vector<std::shared_ptr<Item>> items;
    bool finished = false;
};

}  // namespace

// Works in two passes: it first gathers and numbers all items that can be referred to, then writes
// the game with numbers in place of pointers. The game is not changed. The order of the writes is
// the format, so any change here needs the same change in Snapshot_Reader.
std::vector<std::uint8_t> Encode_Snapshot(const Game_Data& g) {
    const Network& net = *g.net;
    Item_Table table;
    // Whatever is later written through table.Index must be reachable from what is added here. The
    // same item turns up in several lists, which Add allows.
    for (const auto& w : net.well_list) table.Add(w.get());
    for (const auto& n : net.node_list) table.Add(n.get());
    table.Add(net.hub.get());
    for (const auto& [square, item] : net.ground_grid) table.Add(item.get());
    for (const auto& p : net.pipe_list) table.Add(p.get());
    // The cast gives both grids the same pointer type, which the list in braces needs.
    for (const Pipe_Grid* grid : {&net.pipe_grid, static_cast<const Pipe_Grid*>(&net.storm_pipe_grid)}) {
        for (const auto& [square, pipes] : grid->pipe_grid) {
            for (const auto& p : pipes) table.Add(p.get());
        }
    }
    for (const auto& b : net.popups) table.Add(b.get());
    Add_Season_Items(table, *g.season_fx);
    // Must come after the last Add and before the first Index, since the numbers are given here.
    table.Close();

    Writer w;
    for (std::uint8_t b : SNAPSHOT_MAGIC) w.U8(b);
    w.I32(g.version.major);
    w.I32(g.version.minor);
    w.I32(g.version.increment);
    w.Text(g.sysinfo);

    // A network without a source is written as PLAIN too, because dynamic_cast of a null pointer
    // gives null.
    w.U8(static_cast<std::uint8_t>(
        dynamic_cast<const Play_and_Record*>(net.demo.get()) ? Source_Kind::RECORDING : Source_Kind::PLAIN));
    // One count covers both groups; nodes must precede pipes because the loader refuses a pipe
    // whose ends it has not read yet.
    w.Count(table.others.size() + table.pipes.size());
    for (const Item* item : table.others) Write_Item(w, table, *item);
    for (const Pipe* pipe : table.pipes) Write_Item(w, table, *pipe);
    // Written once all items are out, because a node's list refers to pipes that come later in the
    // table. Other items write nothing here, not even a count of 0.
    for (const Item* item : table.others) {
        if (item->Is_Node()) Write_Refs(w, table, static_cast<const Node*>(item)->pipes);
    }
    w.Count(net.ground_grid.size());
    for (const auto& [square, item] : net.ground_grid) {
        w.Pos(square);
        w.U32(table.Index(item.get()));
    }
    Write_Grid(w, table, net.pipe_grid);
    Write_Grid(w, table, net.storm_pipe_grid);
    Write_Refs(w, table, net.well_list);
    Write_Refs(w, table, net.node_list);
    Write_Refs(w, table, net.pipe_list);
    w.Bool(net.dirty);
    Write_Refs(w, table, net.popups);
    w.U32(table.Index(net.hub.get()));
    w.I32(net.connection_value);
    w.I32(net.next_item_id);

    w.I32(static_cast<int>(g.season));
    w.F64(g.season_ends);
    w.F64(g.season_effect);
    Write_Season(w, table, *g.season_fx);
    w.I32(g.work_units_used);
    w.I32(static_cast<int>(g.challenge));
    w.F64(g.difficulty_level);
    w.F64(g.work_timer);
    w.Bool(g.game_ends_at.has_value());
    if (g.game_ends_at) w.F64(*g.game_ends_at);
    w.Bool(g.game_running);
    w.F64(g.game_time.time());
    w.Count(g.historian.size());
    for (const Historical_Record& r : g.historian) {
        w.I32(r.day);
        w.F64(r.supply);
        w.F64(r.demand);
        w.I32(r.num_nodes);
        w.I32(r.num_pipes);
        w.I32(r.tech_level);
        w.I32(r.work_units_used);
        w.I32(r.work_units_avail);
        w.F64(r.city_pressure);
    }
    w.F64(g.historian_time);
    w.Bool(g.win);
    w.Bool(g.warning_given);
    w.I32(g.wu_integral);
    w.I32(g.backdrop_rotation);
    // No flag tells whether the seed is there; the loader knows it by exactly four bytes being
    // left. It must therefore stay last, and another optional field could not simply be added
    // behind it.
    if (g.map_seed) w.U32(*g.map_seed);
    // `bytes` is a member and not a local variable, so without the move the whole buffer would be
    // copied.
    return std::move(w.bytes);
}

// Reads only the magic bytes and the three version numbers, so a caller can turn down another
// version before its body is decoded. Throws Snapshot_Error when the magic is wrong or the header
// is cut short.
VersionType Snapshot_Version(std::span<const std::uint8_t> bytes) {
    Reader r(bytes);
    return Snapshot_Reader::Read_Header(r);
}

std::unique_ptr<Game_Data> Decode_Snapshot(std::span<const std::uint8_t> bytes) {
    // The temporary reader lives until Read has returned or thrown, so its destructor also runs
    // after a refusal and frees the half-built items.
    return Snapshot_Reader(bytes).Read();
}

}  // namespace tolvane
