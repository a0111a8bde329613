/*
 * Opens one VA-API device for the whole process on first use, and chooses a decoder's output
 * format from those it offers.
 */
#include "platform/media/HardwareDecoding.h"

#include <QtGlobal>

extern "C" {
#include <libavutil/hwcontext.h>
#include <libavutil/pixdesc.h>
}

namespace clawplay {

AVBufferRef *hardwareDecodingDevice()
{
    // The static's initializer runs once even when threads race here, and a failed probe stays
    // null without a retry.
    static AVBufferRef *device = [] {
        AVBufferRef *ref = nullptr;
        if (qEnvironmentVariableIntValue("CLAWPLAY_NO_HWDEC"))
            return ref;
        if (av_hwdevice_ctx_create(&ref, AV_HWDEVICE_TYPE_VAAPI, nullptr, nullptr, 0) < 0)
            ref = nullptr;
        return ref;
    }();
    return device;
}

AVPixelFormat pickHardwareFormat(AVCodecContext *, const AVPixelFormat *formats)
{
    for (const AVPixelFormat *f = formats; *f != AV_PIX_FMT_NONE; ++f) {
        if (*f == AV_PIX_FMT_VAAPI)
            return *f;
    }
    for (const AVPixelFormat *f = formats; *f != AV_PIX_FMT_NONE; ++f) {
        if (!(av_pix_fmt_desc_get(*f)->flags & AV_PIX_FMT_FLAG_HWACCEL))
            return *f;
    }
    // Reached when the list is empty, giving AV_PIX_FMT_NONE, or holds only hardware formats other
    // than VA-API.
    return formats[0];
}

} // namespace clawplay
