// The video socket's stream: H.264 Annex-B bytes in binary frames cut anywhere, through the socket's unit
// splitting, parameter-set handling, decoding and drawing. Input: a first byte choosing how the rest is cut
// into frames, then the stream:
//   mode 0: length-prefixed pieces, one frame each;
//   mode 2: the same, each piece followed by a 3-byte count and a byte it is filled up with, so that a frame
//           of megabytes (a unit at the socket's size limits) takes a few bytes of input;
//   odd: fixed blocks of a size the second byte gives.

#include "FuzzApp.h"
#include "FuzzInput.h"

#include "platform/media/H264Decoder.h"
#include "platform/media/H264ParameterSets.h"
#include "room/SocketController.h"

#include <QWidget>

#include <functional>

namespace {

// Fill bytes of one input at most: three units of the largest size, so an input stays a matter of
// milliseconds however many fills it asks for.
constexpr qsizetype kMaxFillBytes = 3 * clawplay::SocketController::kMaxUnitBytes;

void forEachFrame(FuzzInput &in, const std::function<void(const QByteArray &)> &handle)
{
    const uint8_t mode = in.byte();
    if (mode % 2 == 0) {
        const bool fills = mode & 2;
        qsizetype fillLeft = kMaxFillBytes;
        while (!in.atEnd()) {
            QByteArray frame = in.piece();
            if (fills) {
                const qsizetype count =
                    (qsizetype(in.byte()) << 16) | (qsizetype(in.byte()) << 8) | in.byte();
                const char value = char(in.byte());
                // The socket refuses a larger frame before reading it.
                const qsizetype fill = qBound<qsizetype>(
                    0, qMin(count, fillLeft), clawplay::SocketController::kMaxIncomingBytes - frame.size());
                frame.append(QByteArray(fill, value));
                fillLeft -= fill;
            }
            handle(frame);
        }
        return;
    }
    const qsizetype block = qsizetype(in.byte()) * 16 + 1;
    const QByteArray stream = in.rest();
    for (qsizetype at = 0; at < stream.size(); at += block)
        handle(stream.mid(at, block));
}

// What the decoding thread does with one unit, run here too so that parameter sets of any content reach
// the readers directly.
void readUnit(const QByteArray &frame)
{
    // One conversion buffer for the process, as the decoding thread keeps one: a fresh one per frame would
    // spend most of the time mapping and unmapping its half-megabyte reserve.
    static clawplay::SocketController::ConvertedUnit unit;
    clawplay::SocketController::convertUnit(frame, unit);
    if (!unit.sps.isEmpty())
        clawplay::H264ParameterSets::pictureSize(unit.sps);
    clawplay::H264ParameterSets::firstSequenceParameterSet(
        reinterpret_cast<const uint8_t *>(frame.constData()), int(frame.size()));
    if (!unit.sps.isEmpty() && !unit.pps.isEmpty())
        clawplay::H264Decoder::avcConfiguration(unit.sps, unit.pps);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzzapp::start(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // One controller for the process, as the room keeps one video socket for the whole run: every input is
    // a new connection's stream (the controller's own reset between connections), decoded on the same
    // decoding thread. Never deleted, like the application (see FuzzApp.cpp).
    static clawplay::SocketController *const controller = [] {
        auto *presentView = new QWidget;
        presentView->resize(377, 300);
        auto *made = new clawplay::SocketController;
        made->setGLPlayerPresentView(presentView);
        return made;
    }();
    FuzzInput in(data, size);
    controller->resetStream();
    // One frame at a time, as the socket hands them over: only the controller's own bounds hold memory.
    forEachFrame(in, [](const QByteArray &frame) {
        readUnit(frame);
        controller->receiveFrame(frame);
    });
    controller->finishStream();
    controller->waitForDecoder();
    fuzzapp::settle();
    return 0;
}
