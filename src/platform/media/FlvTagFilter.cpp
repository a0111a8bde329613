/*
 * Walks an FLV stream as a state machine whose position survives between calls, so the input may
 * be cut at any byte. The file header leads to a previous-tag-size field, then tag header, body
 * and size field repeat. Fixed-size fields are collected whole in m_field before they are judged,
 * while bodies are copied or skipped as they arrive. A bad file header ends in a refused state
 * that no later call leaves.
 */
#include "platform/media/FlvTagFilter.h"

#include <algorithm>
#include <cstring>

namespace clawplay {

namespace {

constexpr uint8_t kScriptTag = 18;

uint32_t readBe(const uint8_t *p, int bytes)
{
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | p[i];
    return value;
}

void appendBe32(QByteArray &out, uint32_t value)
{
    const char bytes[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    out.append(bytes, 4);
}

} // namespace

// A field split between calls resumes at m_fieldBytes, so the caller must ask for the same length
// until it is full. False means the input is used up, which also ends the caller's loop.
bool FlvTagFilter::gather(const uint8_t *&data, qsizetype &size, int bytes)
{
    const qsizetype take = std::min<qsizetype>(size, bytes - m_fieldBytes);
    std::memcpy(m_field + m_fieldBytes, data, std::size_t(take));
    m_fieldBytes += int(take);
    data += take;
    size -= take;
    if (m_fieldBytes < bytes)
        return false;
    m_fieldBytes = 0;
    return true;
}

bool FlvTagFilter::filter(const uint8_t *data, qsizetype size, QByteArray &out)
{
    while (size > 0) {
        switch (m_state) {
        case State::Refused:
            return false;
        case State::Header:
            if (!gather(data, size, kHeaderBytes))
                break;
            // "FLV", version 1, flags, then the header's own size, which is 9 in version 1: the demuxer would
            // go back to read a smaller one again as tags.
            if (std::memcmp(m_field, "FLV", 3) != 0 || m_field[3] != 1 || readBe(m_field + 5, 4) != 9) {
                m_state = State::Refused;
                return false;
            }
            out.append(reinterpret_cast<const char *>(m_field), kHeaderBytes);
            m_state = State::PreviousTagSize;
            break;
        case State::PreviousTagSize:
            if (!gather(data, size, 4))
                break;
            if (m_passedTagBytes < 0) {
                appendBe32(out, 0); // before the first tag
                m_passedTagBytes = 0;
            } else if (m_passing) {
                // The incoming size is read but not used. A passed tag with a 300-byte body gets
                // 11 + 300 = 311; after a tag left out nothing is written, so its size field
                // disappears with it.
                appendBe32(out, uint32_t(m_passedTagBytes));
            }
            m_state = State::TagHeader;
            break;
        case State::TagHeader: {
            if (!gather(data, size, kTagHeaderBytes))
                break;
            const uint8_t type = m_field[0] & 0x1F; // as the demuxer reads it: the filter bit aside
            m_bodyLeft = readBe(m_field + 1, 3);
            m_passing = true;
            if (type == kScriptTag) {
                m_passing = !m_scriptTagSeen && m_bodyLeft <= kMaxScriptTagBytes;
                // Set even when the first script tag is too large, so a smaller one after it does
                // not pass either.
                m_scriptTagSeen = true;
                if (!m_passing)
                    ++m_scriptTagsLeftOut;
            }
            if (m_passing) {
                out.append(reinterpret_cast<const char *>(m_field), kTagHeaderBytes);
                m_passedTagBytes = kTagHeaderBytes + m_bodyLeft;
            }
            m_state = m_bodyLeft > 0 ? State::TagBody : State::PreviousTagSize;
            break;
        }
        case State::TagBody: {
            const qsizetype take = qsizetype(std::min<qint64>(size, m_bodyLeft));
            if (m_passing)
                out.append(reinterpret_cast<const char *>(data), take);
            data += take;
            size -= take;
            m_bodyLeft -= take;
            if (m_bodyLeft == 0)
                m_state = State::PreviousTagSize;
            break;
        }
        }
    }
    // An empty call after a refusal skips the loop and must still answer false.
    return m_state != State::Refused;
}

} // namespace clawplay
