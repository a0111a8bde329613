#include "platform/media/AccessUnitAssembler.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace clawplay {

namespace {

bool isSlice(int type)
{
    // Coded slices of non-IDR and IDR pictures, and partition A (which carries the slice header).
    return type == 1 || type == 2 || type == 5;
}

// Bytes kept while dropping: a start code cut at the end of a piece is found with the next piece.
constexpr qsizetype kKeptWhileDropping = 4;

} // namespace

const QByteArray &AccessUnit::bytes(QByteArray &scratch) const
{
    if (m_pieces.size() == 1 && m_offset == 0 && m_pieces.front().size() == m_size)
        return m_pieces.front();
    scratch.resize(0); // keeps the capacity
    scratch.reserve(m_size);
    qsizetype left = m_size;
    qsizetype offset = m_offset;
    for (const QByteArray &piece : m_pieces) {
        const qsizetype n = std::min(left, piece.size() - offset);
        scratch.append(piece.constData() + offset, n);
        left -= n;
        offset = 0;
    }
    return scratch;
}

QByteArray AccessUnit::toByteArray() const
{
    QByteArray scratch;
    return bytes(scratch);
}

std::optional<bool> AccessUnitAssembler::beginsUnit(const uint8_t *nal, qsizetype size)
{
    if (size < 1)
        return std::nullopt;
    const int type = nal[0] & 0x1F;
    switch (type) {
    case 6:  // SEI
    case 7:  // sequence parameter set
    case 8:  // picture parameter set
    case 9:  // access unit delimiter
    case 14: // prefix NAL unit
    case 15: // subset sequence parameter set
    case 16:
    case 17:
    case 18:
        return true;
    default:
        break;
    }
    if (!isSlice(type))
        return false;
    if (size < 2)
        return std::nullopt;
    // The slice header opens with first_mb_in_slice, an unsigned Exp-Golomb code: 0 is a single 1 bit.
    return (nal[1] & 0x80) != 0;
}

void AccessUnitAssembler::append(const QByteArray &bytes, const UnitHandler &complete)
{
    if (bytes.isEmpty())
        return;
    // Where the piece begins in m_pending, as bytes are taken off the front.
    qsizetype pieceAt = m_pending.size();
    auto take = [this, &pieceAt](qsizetype count, AccessUnit *unit = nullptr) {
        consume(count, unit);
        pieceAt -= count;
    };
    auto unitBegins = [this, &pieceAt](qsizetype at) {
        if (at != pieceAt)
            m_unitBeganInsidePiece = true;
    };
    m_pending.append(bytes);
    m_pieces.push_back(bytes);
    for (;;) {
        const auto *base = reinterpret_cast<const uint8_t *>(m_pending.constData());
        const uint8_t *end = base + m_pending.size();
        const uint8_t *hit = findStartCode(base + m_scan, end);
        if (hit == end) {
            // The scanner needs a byte after a start code, and a 4-byte code is reported at its first zero:
            // look at the last four bytes again with the next piece.
            m_scan = std::max<qsizetype>(m_scan, m_pending.size() - 4);
            break;
        }
        qsizetype start = hit - base;
        qsizetype header = start + 2;
        while (base[header] != 1)
            ++header;
        ++header; // past the 01
        const std::optional<bool> begins = beginsUnit(base + header, m_pending.size() - header);
        m_headerPending = !begins;
        if (!begins) {
            m_scan = start; // its header has not fully arrived
            break;
        }
        const int type = base[header] & 0x1F;
        if (m_skipping) {
            if (!*begins) {
                take(header);
                m_scan = 0;
                continue;
            }
            unitBegins(start);
            take(start);
            header -= start;
            m_skipping = false;
            m_slices = 0;
        } else if (m_slices > 0 && *begins) {
            // The bytes before this start code are the whole pending unit.
            AccessUnit unit;
            unitBegins(start);
            take(start, &unit);
            header -= start;
            m_lastUnitSlices = std::exchange(m_slices, 0);
            const qsizetype peeked = std::exchange(m_peekedBytes, 0);
            unit.m_replacesPeeked = peeked > 0;
            if (unit.size() > peeked) // else it was handed out whole already
                complete(std::move(unit));
        }
        if (isSlice(type))
            ++m_slices;
        m_scan = header;
    }
    if (m_skipping && m_pending.size() > kKeptWhileDropping) {
        take(m_pending.size() - kKeptWhileDropping);
        m_scan = 0;
    }
}

AccessUnit AccessUnitAssembler::peekPending()
{
    // A NAL unit never ends on a zero byte (its last byte holds the stop bit): one that does goes on, or the
    // zeros begin the next start code. Nor may the bytes end on a start code, or on a NAL unit whose header
    // has not told yet whether it begins the next unit.
    if (m_skipping || m_pending.size() == m_peekedBytes || m_pending.endsWith('\0') ||
        m_pending.endsWith(QByteArrayView("\0\0\1", 3)) || m_headerPending)
        return {};
    AccessUnit unit;
    unit.m_replacesPeeked = m_peekedBytes > 0;
    unit.m_offset = m_pieceOffset;
    unit.m_size = m_pending.size();
    unit.m_pieces.reserve(qsizetype(m_pieces.size()));
    for (const QByteArray &piece : m_pieces)
        unit.m_pieces.append(piece);
    m_peekedBytes = m_pending.size();
    return unit;
}

void AccessUnitAssembler::dropUntilNextUnit()
{
    m_pending.clear();
    m_pieces.clear();
    m_pieceOffset = 0;
    m_scan = 0;
    m_slices = 0;
    m_skipping = true;
    m_peekedBytes = 0;
    m_headerPending = false;
}

void AccessUnitAssembler::reset()
{
    dropUntilNextUnit();
    m_lastUnitSlices = 0;
    m_unitBeganInsidePiece = false;
}

void AccessUnitAssembler::consume(qsizetype count, AccessUnit *unit)
{
    if (unit) {
        unit->m_offset = m_pieceOffset;
        unit->m_size = count;
    }
    // The pieces wholly taken go; the one the cut falls in stays, shared with the unit.
    qsizetype end = m_pieceOffset + count;
    while (!m_pieces.empty() && end > 0) {
        if (unit)
            unit->m_pieces.append(m_pieces.front());
        if (m_pieces.front().size() > end)
            break;
        end -= m_pieces.front().size();
        m_pieces.pop_front();
    }
    m_pieceOffset = m_pieces.empty() ? 0 : end;
    // Removing from the front keeps the buffer: later pieces are copied into the room already there.
    m_pending.remove(0, count);
    m_scan = std::max<qsizetype>(0, m_scan - count);
}

const uint8_t *AccessUnitAssembler::findStartCode(const uint8_t *p, const uint8_t *end)
{
    // Offsets instead of pointers, so that nothing points before the buffer on short ranges.
    const std::ptrdiff_t size = end - p;
    auto isStart = [p](std::ptrdiff_t i) { return p[i] == 0 && p[i + 1] == 0 && p[i + 2] == 1; };
    auto result = [p](std::ptrdiff_t i) {
        // A hit after p whose preceding byte is 0 is a 4-byte start code: report its first zero.
        if (i > 0 && p[i - 1] == 0)
            return p + i - 1;
        return p + i;
    };
    std::ptrdiff_t i = 0;
    const std::ptrdiff_t aligned = 4 - std::ptrdiff_t(reinterpret_cast<std::uintptr_t>(p) & 3);
    for (; i < aligned && i < size - 3; ++i) {
        if (isStart(i))
            return result(i);
    }
    for (; i < size - 6; i += 4) {
        uint32_t w;
        std::memcpy(&w, p + i, 4);
        w = qFromLittleEndian(w);
        if ((w - 0x01010101u) & ~w & 0x80808080u) {
            const uint8_t *b = p + i;
            if (b[1] == 0) {
                if (b[0] == 0 && b[2] == 1)
                    return result(i);
                if (b[2] == 0 && b[3] == 1)
                    return result(i + 1);
            }
            if (b[3] == 0) {
                if (b[2] == 0 && b[4] == 1)
                    return result(i + 2);
                if (b[4] == 0 && b[5] == 1)
                    return result(i + 3);
            }
        }
    }
    for (; i < size - 3; ++i) {
        if (isStart(i))
            return result(i);
    }
    return end;
}

} // namespace clawplay
