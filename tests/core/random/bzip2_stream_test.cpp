// Tests of the bzip2 writer and reader: round trips, damaged input and completion at exit.
#include "random/bzip2_stream.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "core/random/recording_test_support.h"

namespace tolvane {
namespace {

using testing::Bytes;
using testing::Decompress_File;
using testing::Read_File;
using testing::Write_Compressed;
using testing::Write_File;

// Checks compression by writing bytes into a scratch directory and comparing what is read back
// with what went in. Most tests write through Write_Compressed and read through Bzip2_Reader or
// Decompress_File; those about finishing, segments or exit hold a Bzip2_Writer themselves, because
// its lifetime is what they test. Noise gives the same bytes for the same size and seed, so a test
// can rebuild the expected data even when a child process wrote the file and died. Faulty files
// are made by editing the bytes of a good one.
class Bzip2StreamTest : public testing::Scratch_Dir_Test {};

// Bytes that compress poorly, so that a file spans several buffers and blocks.
Bytes Noise(std::size_t size, std::uint32_t seed) {
    // A linear congruential step modulo 2^32. The top byte of the state is taken because the low
    // bits of such a generator repeat after very short periods and would compress well.
    Bytes out(size);
    std::uint32_t x = seed;
    for (auto& b : out) {
        x = x * 1664525u + 1013904223u;
        b = static_cast<std::uint8_t>(x >> 24);
    }
    return out;
}

TEST_F(Bzip2StreamTest, RoundTripsSmallAndLargeData) {
    // Size 0 checks that a stream without any data can still be written and read. Each round uses
    // the same path, so the writer must replace the old file: leftovers of an earlier round would
    // spoil the comparison.
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{255}, std::size_t{300000}}) {
        const Bytes data = Noise(size, 7);
        const std::string path = Path("data.bz2");
        Write_Compressed(path, data);
        EXPECT_EQ(Decompress_File(path), data) << size << " bytes";
    }
}

TEST_F(Bzip2StreamTest, ReadsInPiecesAndCountsThePosition) {
    const Bytes data = Noise(1000, 3);
    const std::string path = Path("data.bz2");
    Write_Compressed(path, data);
    Bzip2_Reader reader(path);
    Bytes back;
    std::uint8_t piece[7];
    std::size_t got;
    // A short count is the sign of the end. The 1000 bytes give 142 full pieces of 7, which is
    // 994, and then one read of 6 that leaves the loop; those 6 bytes are appended after it.
    while ((got = reader.Read(piece, sizeof piece)) == sizeof piece) {
        back.insert(back.end(), piece, piece + got);
        EXPECT_EQ(reader.Position(), back.size());
    }
    back.insert(back.end(), piece, piece + got);
    EXPECT_EQ(back, data);
    EXPECT_EQ(reader.Position(), 1000u);
    EXPECT_EQ(reader.Read(piece, sizeof piece), 0u) << "the end stays the end";
}

TEST_F(Bzip2StreamTest, ReadsFromMemoryAsFromAFile) {
    const Bytes data = Noise(5000, 11);
    const std::string path = Path("data.bz2");
    Write_Compressed(path, data);
    Bzip2_Reader reader(Read_File(path));
    // Larger than the data on purpose: the read has to stop at 5000 and return that count, not
    // fail because 6000 were asked for.
    Bytes back(6000);
    EXPECT_EQ(reader.Read(back.data(), back.size()), data.size());
    back.resize(data.size());
    EXPECT_EQ(back, data);
}

TEST_F(Bzip2StreamTest, ReadsConcatenatedStreamsOneAfterTheOther) {
    Write_Compressed(Path("a.bz2"), Bytes{1, 2, 3});
    Write_Compressed(Path("b.bz2"), Bytes{4, 5});
    // Joining two complete files byte for byte gives a file with two signatures and two end
    // markers. The reader has to start afresh after the first end marker instead of taking it for
    // the end of the data.
    Bytes both = Read_File(Path("a.bz2"));
    const Bytes second = Read_File(Path("b.bz2"));
    both.insert(both.end(), second.begin(), second.end());
    Write_File(Path("ab.bz2"), both);
    EXPECT_EQ(Decompress_File(Path("ab.bz2")), (Bytes{1, 2, 3, 4, 5}));
}

TEST_F(Bzip2StreamTest, AnEmptyFileHoldsNoData) {
    // Zero bytes carry no bzip2 signature, yet this counts as an ordinary end of data, whereas a
    // file with some other content is refused as not bzip2.
    Write_File(Path("empty"), {});
    Bzip2_Reader reader(Path("empty"));
    std::uint8_t byte;
    EXPECT_EQ(reader.Read(&byte, 1), 0u);
}

TEST_F(Bzip2StreamTest, DamagedInputFailsWithAReasonEveryTime) {
    const Bytes data = Noise(20000, 5);
    Write_Compressed(Path("good.bz2"), data);
    const Bytes good = Read_File(Path("good.bz2"));
    Bytes flipped = good;
    // One bit changes in the middle of the compressed bytes, while the length and the signature
    // stay right, so only decoding or a checksum can reveal it.
    flipped[flipped.size() / 2] ^= 0x10;
    Bytes trailing = good;
    trailing.insert(trailing.end(), {'x', 'y', 'z', 'z', 'y'});
    struct Case {
        const char* what;
        Bytes file;
        const char* reason;
    };
    // The three truncated files must give the same reason wherever the cut falls: straight after
    // the signature, halfway, or within the last few bytes. Text after a complete stream has its
    // own message, distinct from a file that never was bzip2.
    const Case cases[] = {
        {"plain text", Bytes{'h', 'e', 'l', 'l', 'o'},
         "not a bzip2 file (it does not start with the bzip2 signature \"BZh\")"},
        {"signature only", Bytes{'B', 'Z', 'h', '9'},
         "the compressed data ends before the end of the bzip2 stream"},
        {"cut in the middle",
         Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2)),
         "the compressed data ends before the end of the bzip2 stream"},
        {"cut before the end marker", Bytes(good.begin(), good.end() - 3),
         "the compressed data ends before the end of the bzip2 stream"},
        {"flipped bit", flipped, "the bzip2 data is damaged (a block or checksum does not decode)"},
        {"garbage after the stream", trailing, "the data after the end of the bzip2 stream is not bzip2"},
    };
    for (const Case& c : cases) {
        Write_File(Path("bad.bz2"), c.file);
        Bzip2_Reader reader(Path("bad.bz2"));
        // Ten bytes more than the data holds. With exactly 20000, the file with trailing garbage
        // could fill the request before the reader had to look past the end of the stream, and no
        // error would be due yet.
        Bytes sink(data.size() + 10);
        try {
            reader.Read(sink.data(), sink.size());
            ADD_FAILURE() << c.what << ": no error";
        } catch (const Bzip2_Error& e) {
            // The whole message is compared, so rewording a reason in the reader means changing
            // the table above as well.
            EXPECT_STREQ(e.what(), c.reason) << c.what;
        }
        // Once failed, the reader never pretends the data ended cleanly.
        EXPECT_THROW(reader.Read(sink.data(), 1), Bzip2_Error) << c.what;
    }
}

TEST_F(Bzip2StreamTest, EveryByteBeforeAFaultIsDeliveredBeforeTheFaultIsReported) {
    // A recording is played up to its damage: the reader must not report a fault early
    // because it decompresses ahead of what was asked.
    const Bytes data = Noise(200000, 9);
    Write_Compressed(Path("good.bz2"), data);
    Bytes trailing = Read_File(Path("good.bz2"));
    trailing.insert(trailing.end(), {'n', 'o', 't', ' ', 'b', 'z'});
    Write_File(Path("bad.bz2"), trailing);
    Bzip2_Reader reader(Path("bad.bz2"));
    // Reading one byte at a time finds the exact place where delivery stops. The loop ends at the
    // first short read or wrong byte, or when all 200000 have matched; an error thrown early would
    // escape and fail the test.
    std::size_t matching = 0;
    std::uint8_t byte = 0;
    while (matching < data.size() && reader.Read(&byte, 1) == 1 && byte == data[matching]) ++matching;
    EXPECT_EQ(matching, data.size());
    EXPECT_EQ(reader.Position(), data.size());
    EXPECT_THROW(reader.Read(&byte, 1), Bzip2_Error);
    EXPECT_EQ(reader.Position(), data.size()) << "nothing was delivered by the failed read";
}

TEST_F(Bzip2StreamTest, OpeningFailuresNameTheFile) {
    try {
        Bzip2_Reader reader(Path("missing.bz2"));
        ADD_FAILURE() << "opened a missing file";
    } catch (const Bzip2_Error& e) {
        EXPECT_NE(std::string(e.what()).find("Cannot open recording file '" + Path("missing.bz2") + "'"),
                  std::string::npos)
            << e.what();
    }
    // The writer reports a path it can't create from its constructor, before any data is handed
    // over.
    EXPECT_THROW(Bzip2_Writer(Path("no-such-dir/out.bz2")), Bzip2_Error);
}

TEST_F(Bzip2StreamTest, WritingAfterFinishIsRefusedAndFinishIsIdempotent) {
    Bzip2_Writer writer(Path("out.bz2"));
    const std::uint8_t byte = 42;
    writer.Write(&byte, 1);
    writer.Finish();
    EXPECT_FALSE(writer.Is_Open());
    // The second call must neither throw nor add to the file; the decompressed result below is
    // still the single byte 42.
    writer.Finish();
    EXPECT_THROW(writer.Write(&byte, 1), Bzip2_Error);
    EXPECT_EQ(Decompress_File(Path("out.bz2")), (Bytes{42}));
}

TEST_F(Bzip2StreamTest, TheDestructorCompletesTheFile) {
    {
        // The inner scope ends the writer's life before the file is read. Without it the stream
        // could still be incomplete at the check.
        Bzip2_Writer writer(Path("out.bz2"));
        const Bytes data = Noise(1000, 9);
        writer.Write(data.data(), data.size());
    }
    EXPECT_EQ(Decompress_File(Path("out.bz2")), Noise(1000, 9));
}

TEST_F(Bzip2StreamTest, ExitingWithoutUnwindingStillCompletesTheFile) {
    // The statement runs in a child process, and the parent then reads the file it left. Since no
    // destructor of a local runs, completion has to come from something std::exit does call.
    // Status 3 also shows that this work did not end the child in another way.
    const std::string path = Path("exit.bz2");
    EXPECT_EXIT(
        {
            // The writer is never destroyed: std::exit skips the stack.
            Bzip2_Writer writer(path);
            const Bytes data = Noise(777, 1);
            writer.Write(data.data(), data.size());
            std::exit(3);
        },
        ::testing::ExitedWithCode(3), "");
    EXPECT_EQ(Decompress_File(path), Noise(777, 1));
}

TEST_F(Bzip2StreamTest, AnUncaughtExceptionStillCompletesTheFile) {
    // std::terminate does not run the handlers that std::exit would, so completing the file here
    // needs a route of its own.
    const std::string path = Path("terminate.bz2");
    EXPECT_DEATH(
        {
            Bzip2_Writer writer(path);
            const Bytes data = Noise(555, 2);
            writer.Write(data.data(), data.size());
            std::terminate();
        },
        "");
    EXPECT_EQ(Decompress_File(path), Noise(555, 2));
}

// A segmented writer: whole streams, each starting at a Write once the last filled a segment;
// a reader reopened at any stream's start reads on from there.
TEST_F(Bzip2StreamTest, SegmentedWriterStartsStreamsAtWritesAndCanBeReopenedThere) {
    const std::string path = Path("segments.bz2");
    Bytes data;
    {
        // The last argument is the segment size in uncompressed bytes. A stream is closed only
        // between writes, so one write is never split: the first five pieces (150, 187, 224, 261,
        // 298) add up to 1120, and the second stream starts there, not at 1000.
        Bzip2_Writer writer(path, 9, 1000);
        for (std::uint32_t i = 0; i < 40; ++i) {
            const Bytes piece = Noise(150 + 37 * i, i);
            writer.Write(piece.data(), piece.size());
            data.insert(data.end(), piece.begin(), piece.end());
        }
        writer.Finish();
    }
    EXPECT_EQ(Decompress_File(path), data);

    // The whole file is read before any stream start is looked up, so the lookups below concern
    // only data this reader has already passed.
    Bzip2_Reader reader(path);
    Bytes all(data.size());
    ASSERT_EQ(reader.Read(all.data(), all.size()), data.size());
    // Streams begin where a Write took a segment past 1000 bytes.
    std::vector<std::uint64_t> starts;
    // Repeats the writer's rule on plain sizes. The first starts are 0, 1120 and 2236; from piece
    // 23 on, with 1001 bytes or more, each write fills a segment alone.
    std::uint64_t at = 0, in_segment = 0;
    for (std::uint32_t i = 0; i < 40; ++i) {
        if (in_segment == 0) starts.push_back(at);
        at += 150 + 37 * i;
        in_segment += 150 + 37 * i;
        if (in_segment >= 1000) in_segment = 0;
    }
    ASSERT_GT(starts.size(), 5u);
    for (std::size_t k = 0; k < starts.size(); ++k) {
        SCOPED_TRACE(k);
        // The last byte of stream k, 1119 for the first. Together with the lookup of the start
        // itself this tests both edges: byte 1119 belongs to the stream at 0, byte 1120 to the
        // next.
        const std::uint64_t inside = k + 1 < starts.size() ? starts[k + 1] - 1 : data.size() - 1;
        const auto [offset, position] = reader.Stream_Start_Of(inside);
        EXPECT_EQ(position, starts[k]);
        EXPECT_EQ(reader.Stream_Start_Of(starts[k]).second, starts[k]);
        // The offset says where to begin in the compressed file, the position how many
        // uncompressed bytes come before it. Position() therefore counts on from there and ends at
        // the full size.
        Bzip2_Reader again(path, offset, position);
        Bytes rest(data.size());
        const std::size_t got = again.Read(rest.data(), rest.size());
        rest.resize(got);
        EXPECT_EQ(rest, Bytes(data.begin() + static_cast<std::ptrdiff_t>(position), data.end()));
        EXPECT_EQ(again.Position(), data.size());
    }
}

TEST_F(Bzip2StreamTest, SegmentedWriterReportsAFullDiskAndIsCompletedAtExit) {
    {
        // Writes to this Linux device fail as if the disk were full. The error may surface in a
        // Write or only in Finish, so both stand inside the try block.
        Bzip2_Writer writer("/dev/full", 9, 100);
        const Bytes data = Noise(300, 4);
        bool failed = false;
        try {
            for (int i = 0; i < 1000 && !failed; ++i) writer.Write(data.data(), data.size());
            writer.Finish();
        } catch (const Bzip2_Error& e) {
            failed = true;
            EXPECT_NE(std::string(e.what()).find("/dev/full"), std::string::npos) << e.what();
        }
        EXPECT_TRUE(failed);
    }
    // The 777 bytes fill the first segment, and the 10 that follow open a second stream, which is
    // still unfinished when the child exits.
    const std::string path = Path("exit-segments.bz2");
    EXPECT_EXIT(
        {
            Bzip2_Writer writer(path, 9, 100);
            const Bytes data = Noise(777, 1);
            writer.Write(data.data(), data.size());
            writer.Write(data.data(), 10);
            std::exit(3);
        },
        ::testing::ExitedWithCode(3), "");
    Bytes want = Noise(777, 1);
    want.insert(want.end(), want.begin(), want.begin() + 10);
    EXPECT_EQ(Decompress_File(path), want);
}

}  // namespace
}  // namespace tolvane
