/* Ogg Vorbis writing shared by the sample generators: frames come from a callback giving one
 * frame's left and right samples (right is ignored for mono). */
#ifndef WISP_SCRIPTS_OGGVORBIS_ENCODE_H
#define WISP_SCRIPTS_OGGVORBIS_ENCODE_H

#include <stdio.h>

#include <vorbis/vorbisenc.h>

/* Encodes generated samples to an Ogg Vorbis file at a variable bit rate. EncodeOggVorbis pulls
   frames from the callback in blocks, gives them to the Vorbis analysis and queues the finished
   packets in an Ogg stream, from which WritePages moves pages to the file. The callback runs once
   per frame, in rising order from 0, so a generator may keep state between calls. */
static void WritePages(FILE *out, ogg_stream_state *stream, int flush)
{
    ogg_page page;
    while (flush ? ogg_stream_flush(stream, &page) : ogg_stream_pageout(stream, &page)) {
        fwrite(page.header, 1, (size_t)page.header_len, out);
        fwrite(page.body, 1, (size_t)page.body_len, out);
    }
}

static int EncodeOggVorbis(const char *path, int channels, long rate, float quality, const char *encoder, long frames,
                           void (*sample)(long, float *, float *))
{
    FILE *out = fopen(path, "wb");
    if (out == NULL) {
        perror(path);
        return 1;
    }
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, rate, quality) != 0) {
        fclose(out);
        return 1;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_comment_add_tag(&comment, "ENCODER", encoder);
    vorbis_dsp_state dsp;
    vorbis_block block;
    ogg_stream_state stream;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_init(&stream, 1);
    ogg_packet header, commentHeader, codeHeader;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentHeader);
    ogg_stream_packetin(&stream, &codeHeader);
    /* Flushing ends the page here even if it is not full, because Vorbis in Ogg needs the audio to
       begin on a fresh page after the headers. */
    WritePages(out, &stream, 1);

    long done = 0;
    int ended = 0;
    while (!ended) {
        /* Blocks hold at most 1024 frames: 2500 frames come as 1024, 1024 and 452, then a count of
           0. */
        const long count = frames - done < 1024 ? frames - done : 1024;
        if (count > 0) {
            float **buffer = vorbis_analysis_buffer(&dsp, (int)count);
            for (long i = 0; i < count; ++i) {
                float left, right;
                sample(done + i, &left, &right);
                buffer[0][i] = left;
                /* A mono encoder has one channel buffer, so there is no buffer[1] to write. */
                if (channels > 1)
                    buffer[1][i] = right;
            }
            vorbis_analysis_wrote(&dsp, (int)count);
            done += count;
        } else {
            /* Writing zero frames declares the end of the input. Only then does the encoder mark a
               last packet with e_o_s, which ends the outer loop. */
            vorbis_analysis_wrote(&dsp, 0);
        }
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, NULL);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                WritePages(out, &stream, 0);
                if (packet.e_o_s)
                    ended = 1;
            }
        }
    }
    WritePages(out, &stream, 1);
    /* The block and the DSP state refer to the info, so the info is cleared last. */
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return fclose(out) == 0 ? 0 : 1;
}

#endif
