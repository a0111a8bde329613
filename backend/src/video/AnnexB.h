#pragma once

#include <QByteArray>
#include <QList>
#include <QSize>

namespace backend::annexb {

// The NAL units of an Annex-B byte stream (without their start codes), in order.
QList<QByteArray> splitNalUnits(const QByteArray &stream);

// An access unit (delimiter, sequence and picture parameter sets, key picture) that declares pictures of
// `size` (whole macroblocks) but carries no picture data: the stream of a camera no client should decode.
QByteArray declaredPictureUnit(QSize size);

} // namespace backend::annexb
