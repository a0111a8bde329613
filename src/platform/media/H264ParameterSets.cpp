#include "platform/media/H264ParameterSets.h"

#include "platform/media/AccessUnitAssembler.h"

#include <algorithm>
#include <vector>

namespace clawplay {

namespace {

// Calls `visit(nal, length)` for each NAL unit of an Annex B byte stream (start codes of three or four
// bytes) until it returns false; false when a visit stopped the walk.
template <typename Visit> bool eachAnnexBNal(const uint8_t *data, const uint8_t *end, Visit visit)
{
    const uint8_t *p = AccessUnitAssembler::findStartCode(data, end);
    while (p < end) {
        while (p < end && *p == 0)
            ++p;
        if (++p >= end)
            break;
        const uint8_t *next = AccessUnitAssembler::findStartCode(p, end);
        if (!visit(p, next - p))
            return false;
        p = next;
    }
    return true;
}

// Reads the bits of a raw byte sequence payload; every read past the end marks the reader as failed.
class BitReader final
{
public:
    explicit BitReader(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}
    bool failed() const { return m_failed; }
    uint32_t bit()
    {
        if (m_bit >= m_bytes.size() * 8) {
            m_failed = true;
            return 0;
        }
        const uint32_t value = (m_bytes[m_bit / 8] >> (7 - m_bit % 8)) & 1;
        ++m_bit;
        return value;
    }
    uint32_t bits(int count)
    {
        uint32_t value = 0;
        for (int i = 0; i < count; ++i)
            value = (value << 1) | bit();
        return value;
    }
    uint32_t ue()
    {
        int zeros = 0;
        while (!bit()) {
            if (m_failed || ++zeros > 31) {
                m_failed = true;
                return 0;
            }
        }
        return (uint32_t(1) << zeros) - 1 + bits(zeros);
    }
    int32_t se()
    {
        const uint32_t code = ue();
        return code & 1 ? int32_t((code + 1) / 2) : -int32_t(code / 2);
    }

private:
    std::vector<uint8_t> m_bytes;
    std::size_t m_bit = 0;
    bool m_failed = false;
};

// The payload without emulation prevention bytes (00 00 03 -> 00 00).
std::vector<uint8_t> unescape(const uint8_t *p, qsizetype size)
{
    std::vector<uint8_t> out;
    out.reserve(std::size_t(size));
    int zeros = 0;
    for (qsizetype i = 0; i < size; ++i) {
        if (zeros >= 2 && p[i] == 3) {
            zeros = 0;
            continue;
        }
        zeros = p[i] == 0 ? zeros + 1 : 0;
        out.push_back(p[i]);
    }
    return out;
}

void skipScalingList(BitReader &reader, int size)
{
    int last = 8;
    int next = 8;
    for (int j = 0; j < size && !reader.failed(); ++j) {
        // A valid step lies in -128..127; a damaged one may be any 32-bit value.
        if (next != 0)
            next = int(((last + int64_t(reader.se())) % 256 + 256) % 256);
        last = next == 0 ? last : next;
    }
}

} // namespace

std::optional<H264ParameterSets::Sequence> H264ParameterSets::sequence(const QByteArray &sps)
{
    if (sps.size() < 4 || (sps.at(0) & 0x1F) != 7)
        return std::nullopt;
    BitReader r(unescape(reinterpret_cast<const uint8_t *>(sps.constData()) + 1, sps.size() - 1));
    const uint32_t profile = r.bits(8);
    r.bits(16); // constraint flags, level
    r.ue();     // seq_parameter_set_id
    uint32_t chroma = 1;
    bool separatePlanes = false;
    switch (profile) {
    case 100:
    case 110:
    case 122:
    case 244:
    case 44:
    case 83:
    case 86:
    case 118:
    case 128:
    case 138:
    case 139:
    case 134:
    case 135:
        chroma = r.ue();
        if (chroma == 3)
            separatePlanes = r.bit();
        r.ue(); // bit depths
        r.ue();
        r.bit(); // qpprime_y_zero_transform_bypass
        if (r.bit()) {
            for (int i = 0; i < (chroma == 3 ? 12 : 8) && !r.failed(); ++i) {
                if (r.bit())
                    skipScalingList(r, i < 6 ? 16 : 64);
            }
        }
        break;
    default:
        break;
    }
    r.ue(); // log2_max_frame_num_minus4
    const uint32_t pocType = r.ue();
    if (pocType == 0) {
        r.ue();
    } else if (pocType == 1) {
        r.bit();
        r.se();
        r.se();
        const uint32_t cycle = r.ue();
        for (uint32_t i = 0; i < cycle && i < 256 && !r.failed(); ++i)
            r.se();
    }
    const uint32_t referenceFrames = r.ue();
    r.bit(); // gaps_in_frame_num_value_allowed
    const uint32_t widthMbs = r.ue() + 1;
    const uint32_t heightUnits = r.ue() + 1;
    const uint32_t frameMbsOnly = r.bit();
    if (!frameMbsOnly)
        r.bit(); // mb_adaptive_frame_field
    r.bit();     // direct_8x8_inference
    uint32_t cropLeft = 0, cropRight = 0, cropTop = 0, cropBottom = 0;
    if (r.bit()) {
        cropLeft = r.ue();
        cropRight = r.ue();
        cropTop = r.ue();
        cropBottom = r.ue();
    }
    if (r.failed() || widthMbs > 1024 || heightUnits > 1024 || chroma > 3 || referenceFrames > 16)
        return std::nullopt;
    const bool monochrome = chroma == 0 || separatePlanes;
    const int64_t cropX = monochrome || chroma == 3 ? 1 : 2;
    const int64_t cropY = (monochrome || chroma != 1 ? 1 : 2) * (2 - frameMbsOnly);
    const int64_t codedWidth = int64_t(widthMbs) * 16;
    const int64_t codedHeight = int64_t(heightUnits) * 16 * (2 - frameMbsOnly);
    const int64_t width = codedWidth - cropX * (int64_t(cropLeft) + cropRight);
    const int64_t height = codedHeight - cropY * (int64_t(cropTop) + cropBottom);
    if (width <= 0 || height <= 0)
        return std::nullopt;
    return Sequence{QSize(int(codedWidth), int(codedHeight)), QSize(int(width), int(height)),
                    int(referenceFrames)};
}

std::optional<QSize> H264ParameterSets::pictureSize(const QByteArray &sps)
{
    const std::optional<Sequence> parsed = sequence(sps);
    return parsed ? std::optional<QSize>(parsed->pictureSize) : std::nullopt;
}

bool H264ParameterSets::withinDecoderLimits(const QByteArray &sps)
{
    // A set that does not parse here is not known to keep the limits, and the decoder would judge it by
    // its own reading.
    const std::optional<Sequence> parsed = sequence(sps);
    if (!parsed)
        return false;
    const qint64 pixels = qint64(parsed->codedSize.width()) * parsed->codedSize.height();
    return pixels <= kMaxPicturePixels &&
           pixels * std::max(parsed->referenceFrames, 1) <= kMaxReferencePixels;
}

QByteArray H264ParameterSets::firstSequenceParameterSet(const uint8_t *configuration, int size)
{
    if (!configuration || size <= 0)
        return {};
    if (configuration[0] == 1) {
        // avcC: version, profile, compatibility, level, length size, then the count of SPS (low 5 bits).
        if (size < 8 || (configuration[5] & 0x1F) == 0)
            return {};
        const int length = (configuration[6] << 8) | configuration[7];
        if (8 + length > size)
            return {};
        return QByteArray(reinterpret_cast<const char *>(configuration) + 8, length);
    }
    QByteArray found;
    eachAnnexBNal(configuration, configuration + size, [&found](const uint8_t *nal, qsizetype length) {
        if ((*nal & 0x1F) != 7)
            return true;
        found = QByteArray(reinterpret_cast<const char *>(nal), length);
        return false;
    });
    return found;
}

int H264ParameterSets::nalLengthSize(const uint8_t *configuration, int size)
{
    return configuration && size >= 5 && configuration[0] == 1 ? (configuration[4] & 0x03) + 1 : 0;
}

bool H264ParameterSets::configurationWithinDecoderLimits(const uint8_t *configuration, int size)
{
    if (!configuration || size <= 0)
        return true;
    if (configuration[0] != 1)
        return packetWithinDecoderLimits(configuration, size, 0);
    // avcC: after the 5-byte head, a count and that many parameter sets of 16-bit length, once for the
    // sequence and once for the picture parameter sets. The decoder takes each whole entry by its own
    // type, whichever list holds it, until an entry runs past the end.
    const uint8_t *p = configuration + 5;
    const uint8_t *end = configuration + size;
    for (int list = 0; list < 2 && p < end; ++list) {
        const int count = list == 0 ? *p++ & 0x1F : *p++;
        for (int i = 0; i < count; ++i) {
            if (end - p < 2)
                return true;
            const int length = (p[0] << 8) | p[1];
            p += 2;
            if (length > end - p)
                return true;
            if (length > 0 && (p[0] & 0x1F) == 7 &&
                !withinDecoderLimits(QByteArray(reinterpret_cast<const char *>(p), length)))
                return false;
            p += length;
        }
    }
    return true;
}

bool H264ParameterSets::packetWithinDecoderLimits(const uint8_t *data, int size, int lengthSize)
{
    if (!data || size <= 0)
        return true;
    auto check = [](const uint8_t *nal, qsizetype length) {
        return length <= 0 || (nal[0] & 0x1F) != 7 ||
               withinDecoderLimits(QByteArray(reinterpret_cast<const char *>(nal), length));
    };
    const uint8_t *p = data;
    const uint8_t *end = data + size;
    if (lengthSize <= 0)
        return eachAnnexBNal(p, end, check);
    if (packetIsConfiguration(data, size) && !configurationWithinDecoderLimits(data, size))
        return false;
    while (end - p > lengthSize) {
        qsizetype length = 0;
        for (int i = 0; i < lengthSize; ++i)
            length = (length << 8) | *p++;
        if (length > end - p)
            break; // the decoder refuses the rest of the packet
        if (!check(p, length))
            return false;
        p += length;
    }
    return true;
}

bool H264ParameterSets::packetIsConfiguration(const uint8_t *data, int size)
{
    return data && size >= 9 && data[0] == 1 && data[2] == 0 && (data[4] & 0xFC) == 0xFC;
}

} // namespace clawplay
