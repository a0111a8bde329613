#pragma once

#include <QByteArray>

#include <cstdint>

namespace clawplay {

// Passes an FLV byte stream on to the demuxer tag by tag, in a form it reads without searching.
//
// The demuxer reads every script-data tag (metadata) into the stream's dictionary, whose cost grows with
// the square of the number of keys: a tag of 16-byte keys takes about 50 ms at 64 KB, a second at 256 KB
// and over half a minute at 1 MB. A camera stream says what it has to say in its first script tag
// ("onMetaData", a few hundred bytes), so only that one passes, and only up to kMaxScriptTagBytes; later
// and larger ones are left out. The previous
// tag sizes are written anew from the tags that pass, so that the demuxer never finds a mismatch and
// searches the stream for tags of its own (which could find tags hidden inside the ones left out).
class FlvTagFilter final
{
public:
    static constexpr qint64 kMaxScriptTagBytes = 64 * 1024;

    // Takes the next `size` bytes of the stream and appends what passes to `out`. False once the stream
    // is refused: it does not begin with the header of an FLV version 1 stream.
    bool filter(const uint8_t *data, qsizetype size, QByteArray &out);
    // Script tags left out so far.
    int scriptTagsLeftOut() const { return m_scriptTagsLeftOut; }

private:
    enum class State { Header, PreviousTagSize, TagHeader, TagBody, Refused };
    static constexpr int kHeaderBytes = 9;
    static constexpr int kTagHeaderBytes = 11;

    // Fills m_field from the input up to `bytes`; true when it is full.
    bool gather(const uint8_t *&data, qsizetype &size, int bytes);

    State m_state = State::Header;
    uint8_t m_field[kTagHeaderBytes] = {};
    int m_fieldBytes = 0;
    qint64 m_bodyLeft = 0;
    bool m_passing = false;       // whether the current tag passes
    qint64 m_passedTagBytes = -1; // header and body of the last tag that passed; -1 before the first
    bool m_scriptTagSeen = false;
    int m_scriptTagsLeftOut = 0;
};

} // namespace clawplay
