// The Vorbis encoder driven over a generated tone.
#include "tests/support/oggencode.h"

#include <cmath>
#include <cstdlib>

#include <vorbis/vorbisenc.h>

namespace WispTest {

namespace {

// An ogg_page only points into memory of the stream that made it, which a later call on that
// stream may reuse, so both parts are copied out at once. The header goes first, as in the file.
void Append(std::string& out, const ogg_page& page)
{
    out.append(reinterpret_cast<const char*>(page.header), static_cast<size_t>(page.header_len));
    out.append(reinterpret_cast<const char*>(page.body), static_cast<size_t>(page.body_len));
}

} // namespace

// Three header packets go out first, then the tone in blocks of up to 4096 frames, until the page
// marked as the last of the stream has been appended.
std::string EncodeOggTone(int channels, int rate, int64_t frames, float frequency)
{
    vorbis_info info;
    vorbis_info_init(&info);
    // Only info exists at this point, so it is all the early return has to clear.
    if (vorbis_encode_init_vbr(&info, channels, rate, 0.3f) != 0) {
        vorbis_info_clear(&info);
        return {};
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1);

    std::string out;
    ogg_packet header, commentHeader, codeHeader;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentHeader);
    ogg_stream_packetin(&stream, &codeHeader);
    ogg_page page;
    // Flushing forces out pages that are not full, so the first audio packet starts on a page of
    // its own, as the Vorbis mapping in Ogg requires.
    while (ogg_stream_flush(&stream, &page) != 0)
        Append(out, page);

    constexpr int64_t kBlock = 4096;
    const double pi = std::acos(-1.0);
    bool ended = false;
    for (int64_t done = 0; !ended;) {
        // For 10000 frames the counts run 4096, 4096, 1808, then 0, which takes the branch that
        // ends the input.
        const int64_t count = std::min(kBlock, frames - done);
        if (count > 0) {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
            for (int64_t i = 0; i < count; ++i) {
                for (int c = 0; c < channels; ++c) {
                    // Time comes from the absolute frame, so the wave runs on unbroken from block
                    // to block. At 440 Hz channel 0 gets 440 and channel 1 gets 880.
                    const double t = static_cast<double>(done + i) / rate;
                    buffer[c][i] = static_cast<float>(0.4 * std::sin(2.0 * pi * frequency * (c + 1) * t));
                }
            }
            vorbis_analysis_wrote(&dsp, static_cast<int>(count));
            done += count;
        } else {
            // A count of zero tells the encoder that the input is over; it then marks its last
            // packet as the end of the stream.
            vorbis_analysis_wrote(&dsp, 0);
        }
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) {
                    Append(out, page);
                    if (ogg_page_eos(&page) != 0)
                        ended = true;
                }
            }
        }
    }
    // The block and the analysis state go before info, which the state still refers to.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

} // namespace WispTest
