// The live player's input: FLV bytes demuxed and decoded with the player's own input options, decoder
// settings and picture conversion, read through a custom I/O context over the fuzzer's bytes (no network).

#include "FuzzApp.h"

#include "platform/media/FrameConverter.h"
#include "platform/media/H264Decoder.h"
#include "platform/media/LivePlayer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <cstring>

namespace {

struct Source
{
    const uint8_t *data;
    size_t size;
    size_t offset = 0;
};

int readPacket(void *opaque, uint8_t *buffer, int capacity)
{
    auto *source = static_cast<Source *>(opaque);
    const size_t count = std::min(size_t(capacity), source->size - source->offset);
    if (count == 0)
        return AVERROR_EOF;
    std::memcpy(buffer, source->data + source->offset, count);
    source->offset += count;
    return int(count);
}

// At most this many packets and pictures per input: a stream of tiny packets cannot run for long.
constexpr int kMaxPackets = 400;

void decodeVideo(AVFormatContext *format)
{
    int video = -1;
    AVCodecContext *context = nullptr;
    // One for the process, as the player keeps one for its whole stream (its scaler is cached by size).
    static clawplay::FrameConverter converter;
    AVPacket *packet = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    auto receive = [&] {
        while (context && avcodec_receive_frame(context, frame) >= 0) {
            converter.convert(frame);
            av_frame_unref(frame);
        }
    };
    for (int n = 0; n < kMaxPackets && av_read_frame(format, packet) >= 0; ++n) {
        const AVStream *stream = format->streams[packet->stream_index];
        if (video < 0 && stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            video = packet->stream_index;
            clawplay::LivePlayerOptions options;
            clawplay::LivePlayer::usesHardwareDecoder(options, *stream->codecpar);
            const AVCodec *codec = avcodec_find_decoder(stream->codecpar->codec_id);
            context = codec ? avcodec_alloc_context3(codec) : nullptr;
            if (context && avcodec_parameters_to_context(context, stream->codecpar) >= 0) {
                context->flags |= AV_CODEC_FLAG_LOW_DELAY;
                context->thread_count = 1;
                context->max_pixels = clawplay::H264Decoder::kMaxPicturePixels;
                if (avcodec_open2(context, codec, nullptr) < 0)
                    avcodec_free_context(&context);
            } else {
                avcodec_free_context(&context);
            }
        }
        if (packet->stream_index == video && context && avcodec_send_packet(context, packet) >= 0)
            receive();
        av_packet_unref(packet);
    }
    if (context && avcodec_send_packet(context, nullptr) >= 0)
        receive();
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    av_log_set_level(AV_LOG_QUIET);
    fuzzapp::start(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Source source{data, size};
    constexpr int kBufferSize = 4096;
    auto *buffer = static_cast<uint8_t *>(av_malloc(kBufferSize));
    AVIOContext *io = avio_alloc_context(buffer, kBufferSize, 0, &source, readPacket, nullptr, nullptr);
    AVFormatContext *format = avformat_alloc_context();
    format->pb = io;
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    AVDictionary *dict = clawplay::LivePlayer::inputOptions(clawplay::LivePlayerOptions::defaultOptions());
    if (avformat_open_input(&format, nullptr, av_find_input_format("flv"), &dict) >= 0) {
        format->flags |= AVFMT_FLAG_NOBUFFER;
        decodeVideo(format);
        avformat_close_input(&format);
    } else {
        avformat_free_context(format); // freed already by a failed open; null then
    }
    av_dict_free(&dict);
    av_freep(&io->buffer);
    avio_context_free(&io);
    return 0;
}
