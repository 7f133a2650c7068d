// Tests of payload packing, value comparison and rendering, and the UTF-8 check of packet names.
#include "random/packet_codec.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace tolvane {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Fields lie back to back with no padding, so 1 + 4 + 4 + 8 + 3 gives the 20 bytes of
// Layout_Bytes. The number 20210307 is 0x01346283 and is stored lowest byte first as 83 62 34 01.
// Decoding starts from the hand-written bytes, not from the encoder's output, so a byte order
// mistake made alike in both directions still fails.
TEST(PacketCodec, EncodesEachFieldKindLittleEndianAndPacked) {
    const std::array<Field, 5> layout{BYTE_FIELD, UINT32_FIELD, INT32_FIELD, DOUBLE_FIELD, Raw_Field(3)};
    const Packet_Values values{std::int64_t{200}, std::int64_t{20210307}, std::int64_t{-2}, 0.5,
                               Bytes{7, 8, 9}};
    const Bytes expected{200,                                       // byte
                         0x83, 0x62, 0x34, 0x01,                    // uint32 20210307
                         0xfe, 0xff, 0xff, 0xff,                    // int32 -2
                         0,    0,    0,    0,    0, 0, 0xe0, 0x3f,  // double 0.5
                         7,    8,    9};
    EXPECT_EQ(Layout_Bytes(layout), 20u);
    EXPECT_EQ(Encode_Payload(layout, values), expected);
    const auto decoded = Decode_Payload(layout, expected);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, values);
}

TEST(PacketCodec, RoundTripsTheExtremesOfEachKind) {
    const std::array<Field, 6> layout{BYTE_FIELD,  UINT32_FIELD, INT32_FIELD,
                                      INT32_FIELD, DOUBLE_FIELD, DOUBLE_FIELD};
    // The uint32 maximum, 4294967295, does not fit a signed 32-bit integer, so whole numbers
    // travel as std::int64_t whatever the width of their field.
    const Packet_Values values{std::int64_t{255},
                               std::int64_t{std::numeric_limits<std::uint32_t>::max()},
                               std::int64_t{std::numeric_limits<std::int32_t>::min()},
                               std::int64_t{std::numeric_limits<std::int32_t>::max()},
                               -0.0,
                               std::numeric_limits<double>::denorm_min()};
    const auto decoded = Decode_Payload(layout, Encode_Payload(layout, values));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, values);
    // The comparison above cannot tell -0.0 from 0.0, because the two compare equal, so the sign
    // bit is checked on its own.
    EXPECT_TRUE(std::signbit(std::get<double>((*decoded)[4])));
}

TEST(PacketCodec, DecodeRefusesAPayloadOfAnyOtherLength) {
    // Three INT32 fields need exactly 12 bytes: 11, 13 and 0 bytes give no value rather than a
    // partial one. The empty layout needs 0 bytes, so the empty payload decodes successfully to no
    // fields.
    const std::array<Field, 3> layout{INT32_FIELD, INT32_FIELD, INT32_FIELD};
    EXPECT_FALSE(Decode_Payload(layout, Bytes(11)).has_value());
    EXPECT_FALSE(Decode_Payload(layout, Bytes(13)).has_value());
    EXPECT_FALSE(Decode_Payload(layout, Bytes{}).has_value());
    EXPECT_TRUE(Decode_Payload(layout, Bytes(12)).has_value());
    EXPECT_TRUE(Decode_Payload({}, Bytes{}).has_value());
}

TEST(PacketCodec, EncodeRefusesValuesThatDoNotFitTheLayout) {
    struct Case {
        const char* what;
        Field field;
        Packet_Value value;
    };
    // The range cases sit one step past a limit: 1 << 32 is 4294967296, one above the largest
    // uint32, and 1 << 31 is 2147483648, one above the largest int32. The others pair a field with
    // a value of the wrong kind or length.
    const Case cases[] = {
        {"byte above 255", BYTE_FIELD, std::int64_t{256}},
        {"negative byte", BYTE_FIELD, std::int64_t{-1}},
        {"negative uint32", UINT32_FIELD, std::int64_t{-1}},
        {"uint32 above 2^32-1", UINT32_FIELD, std::int64_t{1} << 32},
        {"int32 above its range", INT32_FIELD, std::int64_t{1} << 31},
        {"fractional double for an integer", INT32_FIELD, 1.5},
        {"NaN for an integer", BYTE_FIELD, std::nan("")},
        {"bytes for a number", DOUBLE_FIELD, Bytes{1}},
        {"number for bytes", Raw_Field(1), std::int64_t{1}},
        {"bytes of the wrong length", Raw_Field(2), Bytes{1}},
    };
    for (const Case& c : cases) {
        // With a layout of one field and one value, the throw can come only from the pair under
        // test.
        const std::array<Field, 1> layout{c.field};
        EXPECT_THROW(Encode_Payload(layout, {c.value}), std::invalid_argument) << c.what;
    }
    const std::array<Field, 2> two{BYTE_FIELD, BYTE_FIELD};
    EXPECT_THROW(Encode_Payload(two, {std::int64_t{1}}), std::invalid_argument) << "too few values";
    // A whole number held as a double packs as that integer.
    const std::array<Field, 1> one{INT32_FIELD};
    // In two's complement -3 is 0xfffffffd, stored lowest byte first. Compare the 1.5 case above,
    // which is refused because it has a fraction.
    EXPECT_EQ(Encode_Payload(one, {-3.0}), (Bytes{0xfd, 0xff, 0xff, 0xff}));
}

TEST(PacketCodec, ValuesCompareByNumberExactly) {
    struct Case {
        const char* what;
        Packet_Values a, b;
        bool equal;
    };
    const double nan = std::nan("");
    // Equality is by value with no tolerance: 3.0000000000000004 is the next double above 3 and
    // already differs from the integer 3. Two NaNs count as equal here, unlike with the built-in
    // operator, so a list holding NaN equals itself.
    const Case cases[] = {
        {"same integers", {std::int64_t{3}}, {std::int64_t{3}}, true},
        {"integer and the same double", {std::int64_t{3}}, {3.0}, true},
        {"integer and a near double", {std::int64_t{3}}, {3.0000000000000004}, false},
        {"doubles one ulp apart", {0.1}, {std::nextafter(0.1, 1.0)}, false},
        {"zero and negative zero", {0.0}, {-0.0}, true},
        {"two NaNs", {nan}, {nan}, true},
        {"NaN and a number", {nan}, {0.0}, false},
        {"same bytes", {Bytes{1, 2}}, {Bytes{1, 2}}, true},
        {"different bytes", {Bytes{1, 2}}, {Bytes{1, 3}}, false},
        {"bytes and a number", {Bytes{1}}, {std::int64_t{1}}, false},
        {"different counts", {std::int64_t{1}}, {std::int64_t{1}, std::int64_t{1}}, false},
        {"differ in the last field", {std::int64_t{1}, 2.0}, {std::int64_t{1}, 2.5}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Values_Equal(c.a, c.b), c.equal) << c.what;
        // Operands of different kinds may take different paths, so each pair must give the same
        // answer in both orders.
        EXPECT_EQ(Values_Equal(c.b, c.a), c.equal) << c.what << " (swapped)";
    }
}

TEST(PacketCodec, RendersValuesReadablyAndRoundTrippably) {
    // Doubles are written with up to 17 significant digits, enough to read back the same double.
    // That is why 0.1 appears as 0.10000000000000001, while 12.5, which is exact in binary, stays
    // short.
    EXPECT_EQ(Render_Values({std::int64_t{25}, std::int64_t{-7}, 12.5, 0.1, Bytes{25, 30}}),
              "(25, -7, 12.5, 0.10000000000000001, [25, 30])");
    EXPECT_EQ(Render_Values({}), "()");
    EXPECT_EQ(Render_Values({Bytes{}}), "([])");
    // Neighbouring doubles render differently, so a message shows which one was read.
    EXPECT_NE(Render_Values({1.0}), Render_Values({std::nextafter(1.0, 2.0)}));
}

TEST(PacketCodec, ChecksUtf8Strictly) {
    struct Case {
        const char* what;
        std::string text;
        bool valid;
    };
    // The refused sequences go beyond bad continuation bytes. c0 af and e0 80 af would both decode
    // to 0x2f, the slash, in more bytes than it needs; ed a0 80 would be U+D800, a surrogate; f4
    // 90 80 80 would be U+110000, one past the highest code point f4 8f bf bf. The last literal is
    // split because A is a hex digit and would otherwise join the escape before it.
    const Case cases[] = {
        {"ASCII", "ACTION_Add_Pipe", true},
        {"empty", "", true},
        {"two-byte letter", "caf\xc3\xa9", true},
        {"three-byte sign", "\xe2\x82\xac", true},
        {"four-byte symbol", "\xf0\x9f\x98\x80", true},
        {"highest code point", "\xf4\x8f\xbf\xbf", true},
        {"stray continuation byte", "\x80", false},
        {"lead byte cut short", "ab\xc3", false},
        {"three-byte cut short", "\xe2\x82", false},
        {"overlong slash", "\xc0\xaf", false},
        {"overlong three-byte", "\xe0\x80\xaf", false},
        {"surrogate", "\xed\xa0\x80", false},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", false},
        {"invalid lead byte", "\xff", false},
        {"continuation replaced by ASCII",
         "\xc3"
         "A",
         false},
    };
    for (const Case& c : cases) EXPECT_EQ(Is_Valid_UTF8(c.text), c.valid) << c.what;
}

}  // namespace
}  // namespace tolvane
