#pragma once

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <utility>

namespace clawplay {

// One access unit as it arrived: the pieces of the stream it spans, shared with the sender rather than
// copied, so that gathering a unit never allocates or writes its bytes anew.
class AccessUnit final
{
public:
    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    // The unit's bytes: the piece itself when the unit is exactly one piece, else a copy into `scratch`
    // (whose buffer is reused from unit to unit).
    const QByteArray &bytes(QByteArray &scratch) const;
    QByteArray toByteArray() const;

private:
    friend class AccessUnitAssembler;
    QList<QByteArray> m_pieces; // in stream order
    qsizetype m_offset = 0;     // where the unit begins in the first piece
    qsizetype m_size = 0;
};

// Finds the access units (pictures) of an H.264 Annex-B byte stream however the stream is cut into pieces:
// NAL units are found at their start codes and grouped by their headers. After a picture's slices, an access
// unit delimiter, a parameter set, an SEI message or the first slice of the next picture (first macroblock
// 0) begins a new unit. A unit is therefore known complete when the first NAL unit of the next one has
// begun, or when the caller ends it (end of stream, or a quiet gap after a complete picture).
//
// Not thread-safe; one owner feeds it.
class AccessUnitAssembler final
{
public:
    using UnitHandler = std::function<void(AccessUnit &&unit)>;

    // Appends the next piece of the stream. Every unit it completes goes to `complete`, oldest first, as the
    // Annex-B bytes received (from its first start code). Bytes before the first start code are dropped.
    void append(const QByteArray &bytes, const UnitHandler &complete);
    // Ends the pending unit as if the next had begun and returns it (empty when nothing is pending). Bytes
    // that arrive afterwards and continue it, instead of beginning a new unit, are dropped.
    AccessUnit takePending();
    // Drops the pending unit and every byte up to the start of the next unit.
    void dropUntilNextUnit();
    void reset();

    // A unit is being gathered (the stream is in step and nothing is being dropped).
    bool isAccumulating() const { return !m_skipping; }
    qsizetype pendingBytes() const { return isAccumulating() ? m_pending.size() : 0; }
    // The pending unit holds a slice of a picture.
    bool pendingHasPicture() const { return isAccumulating() && m_slices > 0; }
    // Slices in the pending unit, and in the last unit completed.
    int pendingSlices() const { return isAccumulating() ? m_slices : 0; }
    int lastUnitSlices() const { return m_lastUnitSlices; }
    // Bytes that continued a unit after takePending() ended it, and were dropped; cleared when read.
    qsizetype takeDroppedContinuation() { return std::exchange(m_droppedContinuation, 0); }

    // Start-code scanner over [p, end): the position of the next 00 00 01 (moved back onto the first zero of
    // a 00 00 00 01), or end. Reads four bytes at a time where it can.
    static const uint8_t *findStartCode(const uint8_t *p, const uint8_t *end);
    // Whether a NAL unit (from its header byte on, `size` bytes known so far) begins a new access unit after
    // a picture's slices; nullopt when more of its bytes are needed to tell.
    static std::optional<bool> beginsUnit(const uint8_t *nal, qsizetype size);

private:
    // Takes the first `count` pending bytes off, as a unit when `unit` is given.
    void consume(qsizetype count, AccessUnit *unit = nullptr);

    // The pending bytes, from the pending unit's first start code (or the bytes still to be scanned): a
    // working copy to scan, its buffer reused from unit to unit. Units are handed on as the pieces below.
    QByteArray m_pending;
    std::deque<QByteArray> m_pieces; // the pieces m_pending was copied from, shared with the sender
    qsizetype m_pieceOffset = 0;     // where m_pending begins in the first of them
    qsizetype m_scan = 0;            // offset in m_pending where the search for the next start code goes on
    int m_slices = 0;                // slices in the pending unit
    int m_lastUnitSlices = 0;
    bool m_skipping = true;    // dropping bytes until a unit begins (so at the start of the stream)
    bool m_endedEarly = false; // the skipping follows takePending()
    qsizetype m_droppedContinuation = 0;
};

} // namespace clawplay
