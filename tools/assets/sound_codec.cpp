// Ogg Vorbis encoding of the generated effects, and decoding to check what was written.
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "assets/sounds.h"

namespace tolvane::assets {

namespace {

// Owns the libvorbis and libogg encoder state and clears it in the right order.
struct Encoder {
    // The dsp state keeps a pointer to vi, and the block one to vd, so vi has to outlive both.
    vorbis_info vi{};
    vorbis_comment vc{};
    vorbis_dsp_state vd{};
    vorbis_block vb{};
    ogg_stream_state os{};
    // Set by Encode_Ogg after each init call, so that an early throw clears only what was set up.
    bool dsp = false, block = false, stream = false;

    Encoder() {
        vorbis_info_init(&vi);
        vorbis_comment_init(&vc);
    }
    ~Encoder() {
        if (stream) ogg_stream_clear(&os);
        if (block) vorbis_block_clear(&vb);
        if (dsp) vorbis_dsp_clear(&vd);
        vorbis_comment_clear(&vc);
        vorbis_info_clear(&vi);
    }
    // A copy would make two destructors free the same library memory.
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;
};

// Header and body are separate memory that belongs to the stream, so they are copied before the
// next call on it.
void Append_Page(std::vector<unsigned char>& out, const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

// Borrows the vector, which must outlive the reader; pos never passes its size.
struct Memory_Reader {
    const std::vector<unsigned char>* bytes;
    std::size_t pos = 0;
};

// Works like fread for vorbisfile: it copies at most what is left and returns 0 at the end of the
// data.
std::size_t Read_Memory(void* ptr, std::size_t size, std::size_t count, void* source) {
    auto* r = static_cast<Memory_Reader*>(source);
    std::size_t want = size * count;
    std::size_t have = r->bytes->size() - r->pos;
    std::size_t n = std::min(want, have);
    if (n == 0) return 0;
    std::memcpy(ptr, r->bytes->data() + r->pos, n);
    r->pos += n;
    return size == 0 ? 0 : n / size;
}

}  // namespace

std::vector<unsigned char> Encode_Ogg(const std::vector<float>& samples, int serial) {
    Encoder e;
    // One channel, variable bit rate, at quality 0.45 on a scale that ends at 1.0.
    if (vorbis_encode_init_vbr(&e.vi, 1, SAMPLE_RATE, 0.45f) != 0)
        throw std::runtime_error("the Vorbis encoder refused its settings");
    vorbis_comment_add_tag(&e.vc, "ENCODER", "tolvane-assets");
    vorbis_analysis_init(&e.vd, &e.vi);
    e.dsp = true;
    vorbis_block_init(&e.vd, &e.vb);
    e.block = true;
    ogg_stream_init(&e.os, serial);
    e.stream = true;

    std::vector<unsigned char> out;
    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&e.vd, &e.vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&e.os, &header);
    ogg_stream_packetin(&e.os, &comments);
    ogg_stream_packetin(&e.os, &codebooks);
    // Flushing forces the three header packets out, so that audio starts on a fresh page as the
    // Ogg mapping of Vorbis demands.
    ogg_page page;
    while (ogg_stream_flush(&e.os, &page) != 0) Append_Page(out, page);

    // Moves finished blocks through analysis and bitrate management into packets, and full pages
    // into out. It must run after each vorbis_analysis_wrote, until no block is ready.
    auto drain = [&]() {
        ogg_packet packet;
        while (vorbis_analysis_blockout(&e.vd, &e.vb) == 1) {
            vorbis_analysis(&e.vb, nullptr);
            vorbis_bitrate_addblock(&e.vb);
            while (vorbis_bitrate_flushpacket(&e.vd, &packet) != 0) {
                ogg_stream_packetin(&e.os, &packet);
                while (ogg_stream_pageout(&e.os, &page) != 0) Append_Page(out, page);
            }
        }
    };
    // Feeds the encoder in small pieces: 10000 samples go in as 4096, 4096 and 1808.
    const std::size_t CHUNK = 4096;
    for (std::size_t at = 0; at < samples.size(); at += CHUNK) {
        std::size_t n = std::min(CHUNK, samples.size() - at);
        float** buffer = vorbis_analysis_buffer(&e.vd, static_cast<int>(n));
        std::copy_n(samples.data() + at, n, buffer[0]);
        vorbis_analysis_wrote(&e.vd, static_cast<int>(n));
        drain();
    }
    // Zero samples mark the end of the stream, which lets the encoder release its last blocks; the
    // flush then writes the page that is still partly filled.
    vorbis_analysis_wrote(&e.vd, 0);
    drain();
    while (ogg_stream_flush(&e.os, &page) != 0) Append_Page(out, page);
    return out;
}

std::vector<float> Decode_Ogg(const std::vector<unsigned char>& bytes) {
    Memory_Reader reader{&bytes};
    // Without a seek callback the stream is read once from front to back; without a close callback
    // the bytes stay with the caller.
    ov_callbacks callbacks{Read_Memory, nullptr, nullptr, nullptr};
    OggVorbis_File vf;
    if (ov_open_callbacks(&reader, &vf, nullptr, 0, callbacks) != 0)
        throw std::runtime_error("not an Ogg Vorbis stream");
    // Declared after the open succeeded, so vf is cleared on return and on a throw from the loop
    // below.
    struct Closer {
        OggVorbis_File* f;
        ~Closer() { ov_clear(f); }
    } closer{&vf};
    std::vector<float> out;
    for (;;) {
        float** pcm = nullptr;
        int section = 0;
        // n counts samples per channel and may be less than asked for; 0 is the end and a negative
        // value a gap or error. Only the first channel is kept.
        long n = ov_read_float(&vf, &pcm, 4096, &section);
        if (n == 0) break;
        if (n < 0) throw std::runtime_error("damaged Ogg Vorbis stream");
        out.insert(out.end(), pcm[0], pcm[0] + n);
    }
    return out;
}

}  // namespace tolvane::assets
