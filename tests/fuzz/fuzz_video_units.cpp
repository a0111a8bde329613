// The video socket's stream: H.264 Annex-B bytes in binary frames cut anywhere, through the socket's unit
// splitting, parameter-set handling, decoding and drawing. Input: a first byte choosing how the rest is cut
// into frames (length-prefixed pieces, or fixed blocks of a size the second byte gives), then the stream.

#include "FuzzApp.h"
#include "FuzzInput.h"

#include "platform/media/H264Decoder.h"
#include "platform/media/H264ParameterSets.h"
#include "room/SocketController.h"

#include <QList>
#include <QWidget>

namespace {

QList<QByteArray> framesOf(FuzzInput &in)
{
    QList<QByteArray> frames;
    const uint8_t mode = in.byte();
    if (mode % 2 == 0) {
        while (!in.atEnd())
            frames.append(in.piece());
        return frames;
    }
    const qsizetype block = qsizetype(in.byte()) * 16 + 1;
    const QByteArray stream = in.rest();
    for (qsizetype at = 0; at < stream.size(); at += block)
        frames.append(stream.mid(at, block));
    return frames;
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
    const QList<QByteArray> frames = framesOf(in);
    controller->resetStream();
    for (const QByteArray &frame : frames) {
        readUnit(frame);
        controller->receiveFrame(frame);
    }
    controller->finishStream();
    controller->waitForDecoder();
    fuzzapp::settle();
    return 0;
}
