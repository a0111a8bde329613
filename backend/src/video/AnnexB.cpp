#include "video/AnnexB.h"

#include <cstdint>

namespace backend::annexb {

namespace {

// Writes the bits of a NAL unit's payload, then its trailing bits and emulation prevention.
class BitWriter final
{
public:
    void bits(quint32 value, int count)
    {
        for (int i = count - 1; i >= 0; --i) {
            m_current = uint8_t((m_current << 1) | ((value >> i) & 1));
            if (++m_used == 8)
                flush();
        }
    }
    void ue(quint32 value)
    {
        const quint64 coded = quint64(value) + 1;
        int length = 0;
        while ((coded >> length) > 1)
            ++length;
        bits(0, length);
        bits(quint32(coded), length + 1);
    }
    // The NAL unit: its header byte, then the escaped payload with its stop bit.
    QByteArray nal(uint8_t header)
    {
        bits(1, 1);
        while (m_used != 0)
            bits(0, 1);
        QByteArray out(1, char(header));
        int zeros = 0;
        for (const char c : std::as_const(m_bytes)) {
            if (zeros >= 2 && uint8_t(c) <= 3) {
                out.append(char(3));
                zeros = 0;
            }
            zeros = c == 0 ? zeros + 1 : 0;
            out.append(c);
        }
        return out;
    }

private:
    void flush()
    {
        m_bytes.append(char(m_current));
        m_current = 0;
        m_used = 0;
    }
    QByteArray m_bytes;
    uint8_t m_current = 0;
    int m_used = 0;
};

} // namespace

QList<QByteArray> splitNalUnits(const QByteArray &stream)
{
    QList<QByteArray> units;
    const qsizetype n = stream.size();
    const auto *b = reinterpret_cast<const uchar *>(stream.constData());
    qsizetype start = -1;
    qsizetype i = 0;
    while (i + 2 < n) {
        if (b[i] == 0 && b[i + 1] == 0 && b[i + 2] == 1) {
            if (start >= 0) {
                qsizetype end = i;
                while (end > start && b[end - 1] == 0) // the zero byte of a 4-byte start code
                    --end;
                units.append(stream.mid(start, end - start));
            }
            i += 3;
            start = i;
            continue;
        }
        ++i;
    }
    if (start >= 0 && start < n)
        units.append(stream.mid(start));
    return units;
}

QByteArray declaredPictureUnit(QSize size)
{
    BitWriter sps; // constrained baseline, level 5.2
    sps.bits(66, 8);
    sps.bits(0xC0, 8);
    sps.bits(52, 8);
    sps.ue(0); // seq_parameter_set_id
    sps.ue(0); // log2_max_frame_num_minus4
    sps.ue(2); // pic_order_cnt_type
    sps.ue(1); // max_num_ref_frames
    sps.bits(0, 1);
    sps.ue(quint32(qMax(1, size.width() / 16) - 1));  // pic_width_in_mbs_minus1
    sps.ue(quint32(qMax(1, size.height() / 16) - 1)); // pic_height_in_map_units_minus1
    sps.bits(1, 1);                                   // frame_mbs_only_flag
    sps.bits(1, 1);                                   // direct_8x8_inference_flag
    sps.bits(0, 1);                                   // no cropping
    sps.bits(0, 1);                                   // no VUI
    BitWriter pps;
    pps.ue(0);        // pic_parameter_set_id
    pps.ue(0);        // seq_parameter_set_id
    pps.bits(0, 2);   // CAVLC, no field order
    pps.ue(0);        // num_slice_groups_minus1
    pps.ue(0);        // num_ref_idx_l0_default_active_minus1
    pps.ue(0);        // num_ref_idx_l1_default_active_minus1
    pps.bits(0, 3);   // no weighted prediction
    pps.ue(0);        // pic_init_qp_minus26 (se 0)
    pps.ue(0);        // pic_init_qs_minus26
    pps.ue(0);        // chroma_qp_index_offset
    pps.bits(4, 3);   // deblocking filter control present
    BitWriter slice;  // the header of an IDR slice, and no macroblocks
    slice.ue(0);      // first_mb_in_slice
    slice.ue(7);      // I slice
    slice.ue(0);      // pic_parameter_set_id
    slice.bits(0, 4); // frame_num
    slice.ue(0);      // idr_pic_id
    slice.bits(0, 2); // dec_ref_pic_marking
    slice.ue(0);      // slice_qp_delta
    slice.ue(1);      // deblocking off
    const QByteArray start = QByteArray::fromHex("00000001");
    return start + QByteArray::fromHex("09f0") + start + sps.nal(0x67) + start + pps.nal(0x68) + start +
           slice.nal(0x65);
}

} // namespace backend::annexb
