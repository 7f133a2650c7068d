// A bzip2 stream writer to a file and a bounded bzip2 stream reader from a file or memory.
#pragma once

#include <bzlib.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tolvane {

// Opening, reading or writing a compressed stream failed; the text says why.
class Bzip2_Error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct File_Closer {
    void operator()(std::FILE* file) const;
};
using File_Handle = std::unique_ptr<std::FILE, File_Closer>;

// Writes one bzip2 stream to a new file (replacing any file of that name). The stream is
// finished and the file closed by Finish, or by the destructor at the latest; while any
// writer is open, handlers registered with std::atexit and std::set_terminate finish it
// too, so the file is complete however the program ends short of a fatal signal.
//
// A segmented writer (segment_bytes > 0) writes a chain of whole bzip2 streams instead: the
// data is gathered until a Write fills a segment, and each segment is compressed and written
// on a background thread, so that no Write waits for a block's compression. A caller that
// writes whole packets gets streams that each start at a packet. A failure on the thread is
// reported by the next Write or by Finish.
class Bzip2_Writer {
  public:
    // Throws Bzip2_Error when the file cannot be created.
    explicit Bzip2_Writer(const std::string& file_name, int block_size_100k = 9,
                          std::size_t segment_bytes = 0);
    ~Bzip2_Writer();
    Bzip2_Writer(const Bzip2_Writer&) = delete;
    Bzip2_Writer& operator=(const Bzip2_Writer&) = delete;

    // Throws Bzip2_Error when the file cannot be written or the writer is finished.
    void Write(const std::uint8_t* data, std::size_t size);
    // Ends the stream and closes the file; later calls do nothing. Throws Bzip2_Error when
    // the file cannot be completed.
    void Finish();
    bool Is_Open() const { return file != nullptr; }
    const std::string& File_Name() const { return file_name; }

  private:
    struct Stream_Ender {
        void operator()(bz_stream* stream) const;
    };
    void Write_Out();
    void Drop_Open();
    void Hand_Over_Segment();
    void Compress_Segments();
    void Stop_Worker();

    std::string file_name;
    File_Handle file;
    bz_stream state{};
    std::unique_ptr<bz_stream, Stream_Ender> stream;  // ends state; null once finished
    std::vector<char> out_buffer;

    // The segmented writer's state: the segment being gathered, those waiting for the thread,
    // and the thread's first failure.
    std::size_t segment_bytes = 0;
    int block_size = 9;
    std::vector<std::uint8_t> gathering;
    std::deque<std::vector<std::uint8_t>> waiting;
    std::mutex lock;
    std::condition_variable changed;
    bool stopping = false;
    bool segmented_open = false;
    std::string worker_failure;
    std::thread worker;
};

// Reads the decompressed bytes of a bzip2 file or buffer, a few at a time. Memory stays
// bounded whatever the input: fixed input and output buffers. The output buffer spares the
// decompressor a call for every few bytes; a fault is still reported only when the reader
// reaches the first byte it spoils, as if it were read byte by byte.
// Concatenated streams are read one after the other, as bunzip2 does.
class Bzip2_Reader {
  public:
    // Throws Bzip2_Error when the file cannot be opened.
    explicit Bzip2_Reader(const std::string& file_name);
    // Reads from a copy of compressed bytes held in memory.
    explicit Bzip2_Reader(std::vector<std::uint8_t> compressed);
    // Reads a file from the start of a bzip2 stream at `compressed_offset`, whose first byte
    // is the decompressed byte `position` of the whole file.
    Bzip2_Reader(const std::string& file_name, std::uint64_t compressed_offset, std::uint64_t position);
    ~Bzip2_Reader();
    Bzip2_Reader(const Bzip2_Reader&) = delete;
    Bzip2_Reader& operator=(const Bzip2_Reader&) = delete;

    // Fills up to size bytes and returns how many it got: fewer only at the clean end of the
    // data. Throws Bzip2_Error when the input is not bzip2, is damaged, or ends inside a
    // stream.
    std::size_t Read(std::uint8_t* data, std::size_t size);
    // Decompressed bytes delivered so far.
    std::uint64_t Position() const { return position; }
    // The start of the stream that holds the decompressed byte `at` (at most the bytes
    // decompressed so far): its compressed offset and its first decompressed byte.
    std::pair<std::uint64_t, std::uint64_t> Stream_Start_Of(std::uint64_t at) const;

  private:
    struct Stream_Ender {
        void operator()(bz_stream* stream) const;
    };
    bool Refill();
    void Start_Stream();
    [[noreturn]] void Fail(std::string why);
    // Decompresses up to size bytes into data. On a fault it stops, keeps the fault's text in
    // `failure` and returns what came before it.
    std::size_t Decompress(std::uint8_t* data, std::size_t size);

    std::string source_name;
    File_Handle file;
    std::vector<std::uint8_t> memory;  // the compressed bytes when reading from memory
    std::size_t memory_used = 0;
    std::vector<char> in_buffer;
    bz_stream state{};
    std::unique_ptr<bz_stream, Stream_Ender> stream;  // ends state; null between streams
    bool input_done = false;                          // the compressed input is exhausted
    bool at_end = false;                              // the last stream ended and no input is left
    std::uint64_t streams_done = 0;
    std::uint64_t position = 0;
    // Once the decompressor failed, every read that reaches past the bytes before the fault
    // fails the same way.
    std::string failure;
    std::vector<std::uint8_t> out_buffer;
    std::size_t out_next = 0;    // the first byte of out_buffer not yet delivered
    std::size_t out_filled = 0;  // the bytes of out_buffer that hold output
    // Compressed bytes taken in so far, from the file's start; decompressed bytes made so far.
    std::uint64_t taken_in = 0;
    std::uint64_t produced = 0;
    // (compressed offset, decompressed position) of every stream begun, in order.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> stream_starts;
};

}  // namespace tolvane
