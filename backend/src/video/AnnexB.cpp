#include "video/AnnexB.h"

namespace backend::annexb {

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

} // namespace backend::annexb
