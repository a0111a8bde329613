#pragma once

#include <QByteArray>
#include <QSize>

#include <cstdint>
#include <optional>

namespace clawplay {

// What the client reads from H.264 parameter sets before any picture is decoded.
class H264ParameterSets final
{
public:
    // The picture size (cropping applied) described by a sequence parameter set NAL unit (header byte first,
    // no start code); nothing when the unit does not parse.
    static std::optional<QSize> pictureSize(const QByteArray &sps);
    // The first sequence parameter set of a decoder configuration: an avcC record or Annex-B bytes.
    static QByteArray firstSequenceParameterSet(const uint8_t *configuration, int size);
};

} // namespace clawplay
