#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>

// Reads a fuzzer's input as a sequence of small decisions and length-prefixed pieces, so one input can
// describe several files, messages or frames. Reading past the end gives zeros and empty pieces.
class FuzzInput final
{
public:
    FuzzInput(const uint8_t *data, std::size_t size) : m_data(data), m_size(size) {}

    bool atEnd() const { return m_offset >= m_size; }
    std::size_t remaining() const { return m_size - m_offset; }

    uint8_t byte() { return atEnd() ? 0 : m_data[m_offset++]; }
    // A piece whose length is the next two bytes (big-endian), cut to what is left.
    QByteArray piece()
    {
        const std::size_t wanted = (std::size_t(byte()) << 8) | byte();
        return take(wanted);
    }
    // A piece up to the next "\n--\n" separator (or the end): seeds stay readable as text.
    QByteArray untilSeparator()
    {
        const QByteArray rest = QByteArray::fromRawData(reinterpret_cast<const char *>(m_data + m_offset),
                                                        qsizetype(remaining()));
        const qsizetype at = rest.indexOf("\n--\n");
        if (at < 0)
            return take(remaining());
        QByteArray out = take(std::size_t(at));
        m_offset += 4;
        return out;
    }
    QByteArray rest() { return take(remaining()); }

private:
    QByteArray take(std::size_t count)
    {
        if (count > remaining())
            count = remaining();
        QByteArray out(reinterpret_cast<const char *>(m_data + m_offset), qsizetype(count));
        m_offset += count;
        return out;
    }

    const uint8_t *m_data;
    std::size_t m_size;
    std::size_t m_offset = 0;
};
