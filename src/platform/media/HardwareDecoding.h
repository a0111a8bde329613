#pragma once

extern "C" {
#include <libavutil/pixfmt.h>
}

struct AVBufferRef;
struct AVCodecContext;

namespace clawplay {

// The machine's hardware decoding device through FFmpeg (VA-API), probed once; null where there is none.
// Setting CLAWPLAY_NO_HWDEC=1 keeps every decoder in software.
AVBufferRef *hardwareDecodingDevice();

// get_format callback of a decoder that was given the device: the hardware format when the stream allows
// it, else the first software format.
AVPixelFormat pickHardwareFormat(AVCodecContext *context, const AVPixelFormat *formats);

} // namespace clawplay
