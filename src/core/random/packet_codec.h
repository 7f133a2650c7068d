// Packs and unpacks the fixed-width little-endian payloads of recording packets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tolvane {

// The kinds of field a payload is made of; RAW is a byte string of a fixed size.
enum class Field_Kind : std::uint8_t { BYTE, UINT32, INT32, DOUBLE, RAW };

struct Field {
    Field_Kind kind = Field_Kind::BYTE;
    std::size_t size = 0;  // bytes of a RAW field; ignored for the others

    std::size_t Bytes() const;
};

inline constexpr Field BYTE_FIELD{Field_Kind::BYTE, 0};
inline constexpr Field UINT32_FIELD{Field_Kind::UINT32, 0};
inline constexpr Field INT32_FIELD{Field_Kind::INT32, 0};
inline constexpr Field DOUBLE_FIELD{Field_Kind::DOUBLE, 0};
inline constexpr Field Raw_Field(std::size_t size) { return Field{Field_Kind::RAW, size}; }

// A payload's fields in order.
using Packet_Layout = std::span<const Field>;

// One field's value: integers (byte, uint32, int32) as int64, doubles as double, raw
// fields as their bytes.
using Packet_Value = std::variant<std::int64_t, double, std::vector<std::uint8_t>>;
using Packet_Values = std::vector<Packet_Value>;

struct Packet {
    std::string name;
    std::vector<std::uint8_t> payload;
    bool operator==(const Packet&) const = default;
};

// The longest name or payload a packet can carry: each length is stored in one byte.
inline constexpr std::size_t MAX_PACKET_PART = 255;

// Total payload size of a layout.
std::size_t Layout_Bytes(Packet_Layout layout);

// Packs values by the layout. Throws std::invalid_argument when the values do not fit it
// (wrong count, wrong kind, out of range, raw length differs): that is a programming error.
std::vector<std::uint8_t> Encode_Payload(Packet_Layout layout, const Packet_Values& values);

// Unpacks a payload; none when its length differs from the layout's.
std::optional<Packet_Values> Decode_Payload(Packet_Layout layout, std::span<const std::uint8_t> payload);

// Numeric equality, exact: an integer equals the same number held as a double, and two NaNs
// match (a recorded NaN is the same state bit for bit). Raw fields compare byte by byte.
bool Values_Equal(const Packet_Values& a, const Packet_Values& b);

// Renders values for an error message, in field order: "(25, 25, 2, 100, 12.5)". Doubles
// carry enough digits to round-trip; raw fields show as "[25, 25, 30, 22]".
std::string Render_Values(const Packet_Values& values);

// Strict UTF-8 check: no overlong forms, no surrogates, nothing beyond U+10FFFF.
bool Is_Valid_UTF8(std::string_view text);

}  // namespace tolvane
