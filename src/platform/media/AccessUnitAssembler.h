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
    // The unit was handed out before, by AccessUnitAssembler::peekPending, with fewer bytes: this is all of
    // it, and replaces that one.
    bool replacesPeeked() const { return m_replacesPeeked; }

private:
    friend class AccessUnitAssembler;
    QList<QByteArray> m_pieces; // in stream order
    qsizetype m_offset = 0;     // where the unit begins in the first piece
    qsizetype m_size = 0;
    bool m_replacesPeeked = false;
};

// Finds the access units (pictures) of an H.264 Annex-B byte stream however the stream is cut into pieces:
// NAL units are found at their start codes and grouped by their headers. After a picture's slices, an access
// unit delimiter, a parameter set, an SEI message or the first slice of the next picture (first macroblock
// 0) begins a new unit. A unit is therefore known complete when the first NAL unit of the next one has
// begun. Before that the caller may take the unit as it stands (peekPending: the bytes received may be all
// of it); if more of it follows, the whole unit is handed out again when it is complete.
//
// Not thread-safe; one owner feeds it.
class AccessUnitAssembler final
{
public:
    using UnitHandler = std::function<void(AccessUnit &&unit)>;

    // Appends the next piece of the stream. Every unit it completes goes to `complete`, oldest first, as the
    // Annex-B bytes received (from its first start code). Bytes before the first start code are dropped.
    void append(const QByteArray &bytes, const UnitHandler &complete);
    // The pending unit as it stands, which stays pending (empty when nothing is pending, or nothing arrived
    // since the last call). When no more of it arrives before the next unit begins, it is not handed out
    // again; when more does, the whole unit goes to `complete` once it is complete, marked as replacing
    // this one.
    AccessUnit peekPending();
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
    // A unit has begun elsewhere than at the front of a piece since the last reset: the stream is cut into
    // pieces without regard to its units.
    bool unitBeganInsidePiece() const { return m_unitBeganInsidePiece; }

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
    bool m_skipping = true;       // dropping bytes until a unit begins (so at the start of the stream)
    qsizetype m_peekedBytes = 0;  // of the pending unit, handed out by peekPending; 0 when not
    bool m_headerPending = false; // the last NAL unit found has not enough bytes yet to classify it
    bool m_unitBeganInsidePiece = false;
};

} // namespace clawplay
