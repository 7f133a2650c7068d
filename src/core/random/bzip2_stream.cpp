// A bzip2 stream writer to a file and a bounded bzip2 stream reader from a file or memory.
#include "random/bzip2_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iterator>

namespace tolvane {

namespace {

// Compresses bytes into a file and decompresses them again in bounded pieces. A plain writer feeds
// one bzip2 stream through a fixed output buffer on the caller's thread; a segmented one queues
// gathered segments for a worker thread, with the queue, the stop flag and the failure text shared
// under one mutex. Open writers stand in a process-wide list, so that exit and terminate handlers
// can finish them. The reader fills an output buffer ahead of its caller, notes where each stream
// starts and holds back a fault until the bytes before it are delivered.
constexpr std::size_t BUFFER_SIZE = 64 * 1024;

// Writers whose file is still open; finished by an exit handler if the program ends
// without unwinding to their owners.
std::vector<Bzip2_Writer*>& Open_Writers() {
    static std::vector<Bzip2_Writer*> writers;
    return writers;
}

void Finish_Open_Writers() {
    // Finishing removes a writer from the list, so work on a copy.
    const std::vector<Bzip2_Writer*> writers = Open_Writers();
    for (Bzip2_Writer* w : writers) {
        try {
            // Each writer gets its own try block, so one that fails does not keep the others from
            // being finished.
            w->Finish();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
        }
    }
}

// The handler that was installed before ours, called once the files are finished; it may be null,
// and then the program aborts directly.
std::terminate_handler previous_terminate = nullptr;

// An exception nobody catches ends the program without unwinding; finish the files first.
[[noreturn]] void Finish_Then_Terminate() {
    Finish_Open_Writers();
    if (previous_terminate) previous_terminate();
    std::abort();
}

// The function-local static makes the first call install both handlers, and later calls only add
// to the list.
void Register_Writer(Bzip2_Writer* writer) {
    static const bool registered = [] {
        Open_Writers();  // built first, so it outlives the handler
        previous_terminate = std::set_terminate(Finish_Then_Terminate);
        return std::atexit(Finish_Open_Writers) == 0;
    }();
    (void)registered;
    Open_Writers().push_back(writer);
}

// Does nothing for a writer that is not in the list, so a failed writer can be dropped without
// asking whether it was registered.
void Unregister_Writer(Bzip2_Writer* writer) {
    auto& writers = Open_Writers();
    writers.erase(std::remove(writers.begin(), writers.end(), writer), writers.end());
}

// Reads errno, so it must be called before any other library call can change it. Callers set errno
// to 0 before the operation, so that a failure which sets no code does not show an old one.
std::string Error_Text(const std::string& what, const std::string& name) {
    return what + " '" + name + "': " + std::strerror(errno);
}

}  // namespace

void File_Closer::operator()(std::FILE* file) const { std::fclose(file); }

void Bzip2_Writer::Stream_Ender::operator()(bz_stream* s) const { BZ2_bzCompressEnd(s); }

// Chooses the mode for the writer's whole life: with segment_bytes above 0 there is a worker and
// no stream object, otherwise a stream and no worker. Registration comes last, once the writer can
// be finished.
Bzip2_Writer::Bzip2_Writer(const std::string& file_name_, int block_size_100k, std::size_t segment_bytes_)
    : file_name(file_name_), segment_bytes(segment_bytes_), block_size(std::clamp(block_size_100k, 1, 9)) {
    errno = 0;
    file.reset(std::fopen(file_name.c_str(), "wb"));
    if (!file) throw Bzip2_Error(Error_Text("Cannot create recording file", file_name));
    if (segment_bytes > 0) {
        // The extra 1024 bytes let the write that crosses the threshold overshoot by that much
        // without a reallocation.
        gathering.reserve(segment_bytes + 1024);
        segmented_open = true;
        worker = std::thread([this] { Compress_Segments(); });
        Register_Writer(this);
        return;
    }
    out_buffer.resize(BUFFER_SIZE);
    const int result = BZ2_bzCompressInit(&state, std::clamp(block_size_100k, 1, 9), 0, 0);
    if (result != BZ_OK) {
        throw Bzip2_Error("Cannot start compressing '" + file_name + "': bzip2 error " +
                          std::to_string(result));
    }
    // Owned only after the initialisation succeeded, so the deleter never ends a state that was
    // not started.
    stream.reset(&state);
    Register_Writer(this);
}

Bzip2_Writer::~Bzip2_Writer() {
    try {
        Finish();
    } catch (const std::exception& e) {
        // A destructor cannot report further; the message still reaches the run's output.
        std::fprintf(stderr, "%s\n", e.what());
    }
}

// Writes what the last compression call left in out_buffer. With 65536 bytes of buffer and
// avail_out at 65000, that is 536 bytes. Nothing produced is normal, because bzip2 holds input
// back until a block is full.
void Bzip2_Writer::Write_Out() {
    const std::size_t produced = out_buffer.size() - state.avail_out;
    if (produced > 0 && std::fwrite(out_buffer.data(), 1, produced, file.get()) != produced) {
        // The text is built before Drop_Open, since closing the file can overwrite errno.
        const std::string text = Error_Text("Cannot write recording file", file_name);
        Drop_Open();
        throw Bzip2_Error(text);
    }
}

// Abandons the file after a failure. The worker is joined first because it writes through the same
// FILE handle. Afterwards the stream is null, so in plain mode Write throws and Finish returns at
// once.
void Bzip2_Writer::Drop_Open() {
    Stop_Worker();
    stream.reset();
    file.reset();
    Unregister_Writer(this);
}

// Segments waiting beyond this make Write wait for the thread: the disk is slower than play.
constexpr std::size_t MAX_WAITING_SEGMENTS = 8;

// Blocks while eight segments wait, which bounds the memory a slow disk can tie up. The mutex is
// held while the segment moves into the queue.
void Bzip2_Writer::Hand_Over_Segment() {
    std::unique_lock<std::mutex> guard(lock);
    changed.wait(guard, [this] { return waiting.size() < MAX_WAITING_SEGMENTS; });
    waiting.push_back(std::move(gathering));
    // A moved-from vector has an unspecified content, so it is replaced before it gathers again.
    gathering = {};
    gathering.reserve(segment_bytes + 1024);
    // Both threads wait on the same condition variable, one for room and one for work, so each
    // change wakes all waiters.
    changed.notify_all();
}

// The worker's loop. It holds the mutex only to take a segment or store a failure; compressing and
// writing run unlocked, so Write can go on queueing meanwhile.
void Bzip2_Writer::Compress_Segments() {
    std::vector<char> packed;
    for (;;) {
        std::vector<std::uint8_t> segment;
        {
            std::unique_lock<std::mutex> guard(lock);
            changed.wait(guard, [this] { return stopping || !waiting.empty(); });
            // A stop request alone does not end the loop: queued segments are written first, and
            // the thread leaves once the queue is empty.
            if (waiting.empty()) return;
            segment = std::move(waiting.front());
            waiting.pop_front();
            changed.notify_all();
            // After a failure the remaining segments are taken and dropped. Leaving them queued
            // would block Hand_Over_Segment forever once eight had gathered.
            if (!worker_failure.empty()) continue;
        }
        // bzip2's bound on its output: 1% more than the input and 600 bytes.
        auto size = static_cast<unsigned>(segment.size() + segment.size() / 100 + 600);
        // A 262144-byte segment gets 262144 + 2621 + 600 = 265365 bytes here; the compression call
        // then lowers size to what it really used.
        packed.resize(size);
        int result = BZ2_bzBuffToBuffCompress(packed.data(), &size, reinterpret_cast<char*>(segment.data()),
                                              static_cast<unsigned>(segment.size()), block_size, 0, 0);
        std::string failure;
        if (result != BZ_OK) {
            failure = "Cannot compress '" + file_name + "': bzip2 error " + std::to_string(result);
        } else {
            errno = 0;
            if (std::fwrite(packed.data(), 1, size, file.get()) != size)
                failure = Error_Text("Cannot write recording file", file_name);
        }
        if (!failure.empty()) {
            // Only the first failure arrives here, because later segments are skipped above, so
            // the text names the original cause.
            const std::lock_guard<std::mutex> guard(lock);
            worker_failure = failure;
        }
    }
}

void Bzip2_Writer::Stop_Worker() {
    // False for a plain writer and after an earlier join, so repeated calls are harmless.
    if (!worker.joinable()) return;
    {
        const std::lock_guard<std::mutex> guard(lock);
        // Set under the mutex, so the worker cannot test its condition, miss the notification and
        // then sleep for good.
        stopping = true;
        changed.notify_all();
    }
    worker.join();
}

void Bzip2_Writer::Write(const std::uint8_t* data, std::size_t size) {
    if (segment_bytes > 0) {
        if (!segmented_open) throw Bzip2_Error("Recording file '" + file_name + "' is already finished");
        std::string failure;
        {
            const std::lock_guard<std::mutex> guard(lock);
            failure = worker_failure;
        }
        if (!failure.empty()) {
            // Cleared before the throw, so the failure is reported once: later writes say the file
            // is finished, and Finish returns quietly.
            segmented_open = false;
            Drop_Open();
            throw Bzip2_Error(failure);
        }
        // The whole call is appended before the size is tested, so no write is split between two
        // streams. With 262100 bytes gathered and a limit of 262144, a 100-byte write makes one
        // segment of 262200.
        gathering.insert(gathering.end(), data, data + size);
        if (gathering.size() >= segment_bytes) Hand_Over_Segment();
        return;
    }
    if (!stream) throw Bzip2_Error("Recording file '" + file_name + "' is already finished");
    while (size > 0) {
        // avail_in is an unsigned int: feed very large writes in parts.
        const auto part = static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30));
        state.next_in = const_cast<char*>(reinterpret_cast<const char*>(data));
        state.avail_in = part;
        // One call may stop with input left when the output buffer fills, so the buffer is emptied
        // and offered again until this part is consumed.
        while (state.avail_in > 0) {
            state.next_out = out_buffer.data();
            state.avail_out = static_cast<unsigned>(out_buffer.size());
            const int result = BZ2_bzCompress(&state, BZ_RUN);
            if (result != BZ_RUN_OK) {
                Drop_Open();
                throw Bzip2_Error("Cannot compress '" + file_name + "': bzip2 error " +
                                  std::to_string(result));
            }
            Write_Out();
        }
        data += part;
        size -= part;
    }
}

void Bzip2_Writer::Finish() {
    if (segment_bytes > 0) {
        if (!segmented_open) return;
        // Cleared first, so that a second call, such as the destructor's after a throw, does not
        // close the file again.
        segmented_open = false;
        // The last segment may be shorter than the limit. If nothing was gathered, no stream is
        // added.
        if (!gathering.empty()) Hand_Over_Segment();
        // After the join the file and worker_failure belong to this thread alone, so both are used
        // below without the lock.
        Stop_Worker();
        errno = 0;
        const bool flushed = std::fflush(file.get()) == 0;
        // Saved now, because the fclose that follows may change errno.
        const std::string flush_error = flushed ? "" : Error_Text("Cannot complete recording file", file_name);
        // Closed by hand because the deleter would discard the result of fclose, and released so
        // that it cannot close the file a second time.
        const bool closed = std::fclose(file.release()) == 0;
        Unregister_Writer(this);
        // The worker's failure goes first, as it came before any trouble with flushing or closing.
        if (!worker_failure.empty()) throw Bzip2_Error(worker_failure);
        if (!flushed) throw Bzip2_Error(flush_error);
        if (!closed) throw Bzip2_Error(Error_Text("Cannot complete recording file", file_name));
        return;
    }
    if (!stream) return;
    int result = BZ_FINISH_OK;
    // BZ_FINISH_OK means that compressed output is still pending, so the call repeats with an
    // emptied buffer until the end of the stream is out.
    while (result != BZ_STREAM_END) {
        state.next_in = nullptr;
        state.avail_in = 0;
        state.next_out = out_buffer.data();
        state.avail_out = static_cast<unsigned>(out_buffer.size());
        result = BZ2_bzCompress(&state, BZ_FINISH);
        if (result != BZ_FINISH_OK && result != BZ_STREAM_END) {
            Drop_Open();
            throw Bzip2_Error("Cannot finish '" + file_name + "': bzip2 error " + std::to_string(result));
        }
        Write_Out();
    }
    stream.reset();
    errno = 0;
    const bool flushed = std::fflush(file.get()) == 0;
    const bool closed = std::fclose(file.release()) == 0;
    Unregister_Writer(this);
    if (!flushed || !closed) throw Bzip2_Error(Error_Text("Cannot complete recording file", file_name));
}

void Bzip2_Reader::Stream_Ender::operator()(bz_stream* s) const { BZ2_bzDecompressEnd(s); }

Bzip2_Reader::Bzip2_Reader(const std::string& file_name)
    : source_name(file_name), in_buffer(BUFFER_SIZE), out_buffer(BUFFER_SIZE) {
    errno = 0;
    file.reset(std::fopen(file_name.c_str(), "rb"));
    if (!file) throw Bzip2_Error(Error_Text("Cannot open recording file", file_name));
}

// Opens the file as usual, then moves both counters to the given stream, so that positions and
// stream starts still count from the beginning of the whole recording.
Bzip2_Reader::Bzip2_Reader(const std::string& file_name, std::uint64_t compressed_offset,
                           std::uint64_t start_position)
    : Bzip2_Reader(file_name) {
    if (std::fseek(file.get(), static_cast<long>(compressed_offset), SEEK_SET) != 0)
        throw Bzip2_Error(Error_Text("Cannot seek in recording file", file_name));
    taken_in = compressed_offset;
    produced = start_position;
    position = start_position;
}

// With starts at decompressed bytes 0, 262200 and 524500, byte 300000 gives the second stream, and
// byte 262200 gives it too, as its first byte. Before any stream has begun the answer is {0, 0}.
std::pair<std::uint64_t, std::uint64_t> Bzip2_Reader::Stream_Start_Of(std::uint64_t at) const {
    // The last stream that began at or before `at`.
    auto it = std::upper_bound(stream_starts.begin(), stream_starts.end(), at,
                               [](std::uint64_t p, const auto& start) { return p < start.second; });
    if (it == stream_starts.begin()) return {0, 0};
    return *std::prev(it);
}

Bzip2_Reader::Bzip2_Reader(std::vector<std::uint8_t> compressed)
    : source_name("(memory)"), memory(std::move(compressed)), out_buffer(BUFFER_SIZE) {}

Bzip2_Reader::~Bzip2_Reader() = default;

// Call it only when avail_in is 0, since it replaces next_in and unread input would be lost. Once
// the input has run out, input_done makes every later call return false at once.
bool Bzip2_Reader::Refill() {
    if (input_done) return false;
    if (file) {
        errno = 0;
        const std::size_t got = std::fread(in_buffer.data(), 1, in_buffer.size(), file.get());
        if (got == 0) {
            if (std::ferror(file.get())) Fail(Error_Text("cannot read recording file", source_name));
            input_done = true;
            return false;
        }
        state.next_in = in_buffer.data();
        state.avail_in = static_cast<unsigned>(got);
        taken_in += got;
        return true;
    }
    // Memory: hand the buffer over in parts that fit avail_in.
    const std::size_t left = memory.size() - memory_used;
    if (left == 0) {
        input_done = true;
        return false;
    }
    const std::size_t part = std::min<std::size_t>(left, 1u << 30);
    state.next_in = reinterpret_cast<char*>(memory.data() + memory_used);
    state.avail_in = static_cast<unsigned>(part);
    memory_used += part;
    taken_in += part;
    return true;
}

void Bzip2_Reader::Start_Stream() {
    // Keep the unread input across the reinitialisation.
    char* next_in = state.next_in;
    const unsigned avail_in = state.avail_in;
    const int result = BZ2_bzDecompressInit(&state, 0, 0);
    if (result != BZ_OK)
        throw Bzip2_Error("Cannot start decompressing: bzip2 error " + std::to_string(result));
    stream.reset(&state);
    state.next_in = next_in;
    state.avail_in = avail_in;
}

void Bzip2_Reader::Fail(std::string why) { throw Bzip2_Error(std::move(why)); }

// Serves bytes from out_buffer and decompresses more only when it is empty. A fault found while
// filling ahead therefore surfaces only after the bytes before it have been handed out.
std::size_t Bzip2_Reader::Read(std::uint8_t* data, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        if (out_next == out_filled) {
            // Tested before at_end because a fault sets both; the other order would present
            // damaged data as a clean end.
            if (!failure.empty()) {
                // The bytes already copied to the caller count as delivered, so Position gives the
                // place of the fault.
                position += got;
                throw Bzip2_Error(failure);
            }
            if (at_end) break;
            // This may yield 0 bytes at the end or on a fault; the next pass then finds at_end or
            // failure set and leaves the loop.
            out_filled = Decompress(out_buffer.data(), out_buffer.size());
            out_next = 0;
            continue;
        }
        const std::size_t part = std::min(size - got, out_filled - out_next);
        std::memcpy(data + got, out_buffer.data() + out_next, part);
        out_next += part;
        got += part;
    }
    position += got;
    return got;
}

std::size_t Bzip2_Reader::Decompress(std::uint8_t* data, std::size_t size) {
    std::size_t got = 0;
    try {
        while (got < size && !at_end) {
            if (state.avail_in == 0) Refill();
            if (!stream) {
                // Between streams: no input left is the clean end of the data.
                if (state.avail_in == 0) {
                    at_end = true;
                    break;
                }
                // Input already read but not yet used is subtracted: with 65536 bytes taken in and
                // 5536 unread, the stream starts at offset 60000.
                stream_starts.emplace_back(taken_in - state.avail_in, produced);
                Start_Stream();
            }
            state.next_out = reinterpret_cast<char*>(data + got);
            state.avail_out = static_cast<unsigned>(size - got);
            const int result = BZ2_bzDecompress(&state);
            const std::size_t made = (size - got) - state.avail_out;
            got += made;
            produced += made;
            if (result == BZ_STREAM_END) {
                // Input left behind the finished stream stays in state, and the next pass starts a
                // new stream on it.
                stream.reset();
                ++streams_done;
                continue;
            }
            switch (result) {
                case BZ_OK:
                    break;
                case BZ_DATA_ERROR_MAGIC:
                    Fail(streams_done == 0
                             ? "not a bzip2 file (it does not start with the bzip2 signature \"BZh\")"
                             : "the data after the end of the bzip2 stream is not bzip2");
                case BZ_DATA_ERROR:
                    Fail("the bzip2 data is damaged (a block or checksum does not decode)");
                case BZ_MEM_ERROR:
                    Fail("out of memory while decompressing");
                default:
                    Fail("bzip2 error " + std::to_string(result));
            }
            // All three conditions are needed: a decoder can still have output to give after its
            // input is used up, and a pass without output is normal while more input can come.
            if (made == 0 && state.avail_in == 0 && input_done)
                Fail("the compressed data ends before the end of the bzip2 stream");
        }
    } catch (const Bzip2_Error& e) {
        // The decoder is ended and at_end set, so no further decompression is tried; Read throws
        // the kept text once the good bytes are used up.
        stream.reset();
        at_end = true;
        failure = e.what();
    }
    return got;
}

}  // namespace tolvane
