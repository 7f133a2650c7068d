// Packs and unpacks the fixed-width little-endian payloads of recording packets.
#include "random/packet_codec.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace tolvane {

namespace {

// Turns a list of typed values into packet bytes and back, guided by a layout that names each
// field's kind in order. Encode_Payload checks every value against its field and throws on a
// mismatch, while Decode_Payload reports a wrong length by returning nothing. Both directions must
// agree with Field::Bytes on the width of each kind, since decoding steps through the payload by
// it. The byte order comes from shifts, so it doesn't depend on the machine. Values_Equal and
// Render_Values work on the decoded values, and Is_Valid_UTF8 is a separate check on text.
void Put_U32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void Put_U64(std::vector<std::uint8_t>& out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Reads exactly four bytes with no bounds check, so the caller must have checked the length.
// Starting at the last byte puts the first one lowest: 01 02 00 00 gives 0x0201, which is 513.
std::uint32_t Get_U32(const std::uint8_t* p) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

std::uint64_t Get_U64(const std::uint8_t* p) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

// The index is the field's position in the layout, counted from zero. Because this never returns,
// callers such as Double_Of can end on it without a return value.
[[noreturn]] void Bad_Value(std::size_t index, const char* why) {
    throw std::invalid_argument("payload field " + std::to_string(index) + ": " + why);
}

std::int64_t Integer_Of(const Packet_Value& value, std::size_t index, std::int64_t low, std::int64_t high) {
    std::int64_t v = 0;
    if (const auto* i = std::get_if<std::int64_t>(&value)) {
        v = *i;
    } else if (const auto* d = std::get_if<double>(&value)) {
        // A double holding a whole number is accepted as that number.
        if (!(*d >= static_cast<double>(low) && *d <= static_cast<double>(high)) || std::trunc(*d) != *d) {
            Bad_Value(index, "not a whole number in range");
        }
        // The range test has to come before this cast, because converting an out-of-range double
        // to an integer is undefined. Its negated form also turns away NaN, for which both
        // comparisons are false.
        v = static_cast<std::int64_t>(*d);
    } else {
        Bad_Value(index, "bytes where a number belongs");
    }
    if (v < low || v > high) Bad_Value(index, "out of range");
    return v;
}

// An integer is accepted for a double field and converted; beyond 2^53 in magnitude the conversion
// may round.
double Double_Of(const Packet_Value& value, std::size_t index) {
    if (const auto* d = std::get_if<double>(&value)) return *d;
    if (const auto* i = std::get_if<std::int64_t>(&value)) return static_cast<double>(*i);
    Bad_Value(index, "bytes where a number belongs");
}

}  // namespace

// Size counts for RAW alone; the other kinds have fixed widths that must match what Encode_Payload
// writes and Decode_Payload reads.
std::size_t Field::Bytes() const {
    switch (kind) {
        case Field_Kind::BYTE:
            return 1;
        case Field_Kind::UINT32:
        case Field_Kind::INT32:
            return 4;
        case Field_Kind::DOUBLE:
            return 8;
        case Field_Kind::RAW:
            return size;
    }
    // Reached only if kind holds a value outside the enumerators.
    return 0;
}

std::size_t Layout_Bytes(Packet_Layout layout) {
    std::size_t total = 0;
    for (const Field& f : layout) total += f.Bytes();
    return total;
}

std::vector<std::uint8_t> Encode_Payload(Packet_Layout layout, const Packet_Values& values) {
    // The loop below indexes values by layout position, so the counts must match before it starts.
    if (values.size() != layout.size()) {
        throw std::invalid_argument("payload has " + std::to_string(values.size()) + " values for " +
                                    std::to_string(layout.size()) + " fields");
    }
    std::vector<std::uint8_t> out;
    out.reserve(Layout_Bytes(layout));
    for (std::size_t i = 0; i < layout.size(); ++i) {
        const Packet_Value& value = values[i];
        switch (layout[i].kind) {
            case Field_Kind::BYTE:
                out.push_back(static_cast<std::uint8_t>(Integer_Of(value, i, 0, 255)));
                break;
            case Field_Kind::UINT32:
                Put_U32(out, static_cast<std::uint32_t>(
                                 Integer_Of(value, i, 0, std::numeric_limits<std::uint32_t>::max())));
                break;
            case Field_Kind::INT32:
                // The cast to unsigned keeps the two's complement bits: -2 becomes 0xFFFFFFFE and
                // is written as FE FF FF FF.
                Put_U32(out, static_cast<std::uint32_t>(
                                 Integer_Of(value, i, std::numeric_limits<std::int32_t>::min(),
                                            std::numeric_limits<std::int32_t>::max())));
                break;
            case Field_Kind::DOUBLE:
                // The double's bits are copied unchanged, so infinities and NaN payloads are
                // written like other values.
                Put_U64(out, std::bit_cast<std::uint64_t>(Double_Of(value, i)));
                break;
            case Field_Kind::RAW: {
                const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&value);
                if (bytes == nullptr) Bad_Value(i, "a number where bytes belong");
                // The payload stores no length for a raw field, so a shorter or longer string
                // would shift every field after it.
                if (bytes->size() != layout[i].size) Bad_Value(i, "byte string of the wrong length");
                out.insert(out.end(), bytes->begin(), bytes->end());
                break;
            }
        }
    }
    return out;
}

std::optional<Packet_Values> Decode_Payload(Packet_Layout layout, std::span<const std::uint8_t> payload) {
    // This one test covers all the reads below: the field widths add up to the payload size, so p
    // can't run past the end.
    if (payload.size() != Layout_Bytes(layout)) return std::nullopt;
    Packet_Values values;
    values.reserve(layout.size());
    const std::uint8_t* p = payload.data();
    for (const Field& f : layout) {
        switch (f.kind) {
            case Field_Kind::BYTE:
                values.emplace_back(std::int64_t{*p});
                break;
            case Field_Kind::UINT32:
                values.emplace_back(std::int64_t{Get_U32(p)});
                break;
            case Field_Kind::INT32:
                // Going through int32 restores the sign before widening. FE FF FF FF reads as
                // 4294967294 and becomes -2; without the inner cast it would stay positive.
                values.emplace_back(std::int64_t{static_cast<std::int32_t>(Get_U32(p))});
                break;
            case Field_Kind::DOUBLE:
                values.emplace_back(std::bit_cast<double>(Get_U64(p)));
                break;
            case Field_Kind::RAW:
                values.emplace_back(std::vector<std::uint8_t>(p, p + f.size));
                break;
        }
        p += f.Bytes();
    }
    return values;
}

// Lists of different lengths are unequal, and two empty lists are equal. A number never equals a
// byte string.
bool Values_Equal(const Packet_Values& a, const Packet_Values& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto* ai = std::get_if<std::int64_t>(&a[i]);
        const auto* bi = std::get_if<std::int64_t>(&b[i]);
        const auto* ad = std::get_if<double>(&a[i]);
        const auto* bd = std::get_if<double>(&b[i]);
        // Two integers are compared as integers, so this case loses no precision even for large
        // values.
        if (ai && bi) {
            if (*ai != *bi) return false;
        } else if ((ai || ad) && (bi || bd)) {
            // Mixed or both doubles. The payload's integers are at most 32 bits, so a double
            // holds them exactly.
            const double x = ai ? static_cast<double>(*ai) : *ad;
            const double y = bi ? static_cast<double>(*bi) : *bd;
            // NaN isn't equal to itself, hence the separate test. By the same == rule, 0.0 and
            // -0.0 match.
            if (!(x == y || (std::isnan(x) && std::isnan(y)))) return false;
        } else {
            const auto* ar = std::get_if<std::vector<std::uint8_t>>(&a[i]);
            const auto* br = std::get_if<std::vector<std::uint8_t>>(&b[i]);
            if (!ar || !br || *ar != *br) return false;
        }
    }
    return true;
}

std::string Render_Values(const Packet_Values& values) {
    std::string out = "(";
    char buffer[40];
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) out += ", ";
        if (const auto* v = std::get_if<std::int64_t>(&values[i])) {
            out += std::to_string(*v);
        } else if (const auto* d = std::get_if<double>(&values[i])) {
            // Seventeen significant digits need at most 24 characters, as in
            // -1.2345678901234567e-308, so the buffer has room. The price is output such as
            // 0.10000000000000001 for 0.1.
            std::snprintf(buffer, sizeof buffer, "%.17g", *d);
            out += buffer;
        } else {
            const auto& bytes = std::get<std::vector<std::uint8_t>>(values[i]);
            out += "[";
            for (std::size_t k = 0; k < bytes.size(); ++k) {
                if (k > 0) out += ", ";
                out += std::to_string(bytes[k]);
            }
            out += "]";
        }
    }
    return out + ")";
}

// Reads one character per turn of the loop: the lead byte gives the length, and the following
// bytes add six bits each. Empty text is valid.
bool Is_Valid_UTF8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int extra = 0;
        std::uint32_t code = 0;
        std::uint32_t minimum = 0;
        if ((c & 0xE0) == 0xC0) {
            // The minimum is the smallest code that needs this many bytes. It exposes overlong
            // forms: C0 80 decodes to 0, which is below 0x80.
            extra = 1, code = c & 0x1F, minimum = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2, code = c & 0x0F, minimum = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3, code = c & 0x07, minimum = 0x10000;
        } else {
            // A continuation byte in lead position, such as 0x80, ends up here, as do lead bytes
            // from 0xF8 up.
            return false;
        }
        // The character needs extra + 1 bytes including the lead, so a sequence cut off by the end
        // of the text fails before p[k] is read.
        if (end - p <= extra) return false;
        for (int k = 1; k <= extra; ++k) {
            if ((p[k] & 0xC0) != 0x80) return false;
            // For E2 82 AC the code goes from 2 to 130 to 8364, which is U+20AC.
            code = (code << 6) | (p[k] & 0x3F);
        }
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        p += extra + 1;
    }
    return true;
}

}  // namespace tolvane
