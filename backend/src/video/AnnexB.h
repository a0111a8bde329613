#pragma once

#include <QByteArray>
#include <QList>

namespace backend::annexb {

// The NAL units of an Annex-B byte stream (without their start codes), in order.
QList<QByteArray> splitNalUnits(const QByteArray &stream);

} // namespace backend::annexb
