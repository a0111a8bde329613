#pragma once

#include <QByteArray>
#include <QSize>

#include <cstdint>
#include <optional>

namespace clawplay {

// What the client reads from H.264 parameter sets before any picture is decoded, and the limits a stream
// must keep before a decoder is opened for it.
class H264ParameterSets final
{
public:
    // The largest picture decoded (4096 x 2304 pixels, more than 4K UHD), counted at its coded size: the
    // decoder allocates every picture at the coded size, before the cropping that gives the size shown.
    static constexpr qint64 kMaxPicturePixels = 4096LL * 2304;
    // The most pixels of reference pictures a stream may keep: five pictures of the largest size, which is
    // the decoded picture buffer of H.264 levels 5.1 and 5.2 (184,320 macroblocks).
    static constexpr qint64 kMaxReferencePixels = 5 * kMaxPicturePixels;

    // What a sequence parameter set declares about the pictures of its sequence.
    struct Sequence
    {
        QSize codedSize;   // whole macroblocks, as the decoder allocates them
        QSize pictureSize; // cropping applied, as shown
        int referenceFrames = 0;
    };
    // The sequence described by a sequence parameter set NAL unit (header byte first, no start code);
    // nothing when the unit does not parse.
    static std::optional<Sequence> sequence(const QByteArray &sps);
    static std::optional<QSize> pictureSize(const QByteArray &sps);
    // Whether a decoder may be opened for this sequence parameter set: it parses, and its coded size and
    // reference pictures keep the limits above.
    static bool withinDecoderLimits(const QByteArray &sps);

    // The first sequence parameter set of a decoder configuration: an avcC record or Annex-B bytes.
    static QByteArray firstSequenceParameterSet(const uint8_t *configuration, int size);
    // The size of the NAL unit lengths that a decoder configuration announces for the stream's packets
    // (1 to 4 for an avcC record), or 0 when the packets are Annex-B byte streams.
    static int nalLengthSize(const uint8_t *configuration, int size);
    // Whether every sequence parameter set that the decoder would take from a decoder configuration, or from
    // a packet of NAL units with `lengthSize`-byte lengths (0: Annex-B), keeps the limits. A packet may
    // also carry a whole avcC record, which the decoder takes as a new configuration.
    static bool configurationWithinDecoderLimits(const uint8_t *configuration, int size);
    static bool packetWithinDecoderLimits(const uint8_t *data, int size, int lengthSize);
    // Whether the decoder takes a packet of a stream with NAL unit lengths for a new avcC configuration (by
    // the decoder's own test of the packet's first bytes).
    static bool packetIsConfiguration(const uint8_t *data, int size);
};

} // namespace clawplay
