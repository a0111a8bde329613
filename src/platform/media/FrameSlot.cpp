#include "platform/media/FrameSlot.h"

#include "platform/media/FrameConverter.h"

namespace clawplay {

bool FrameSlot::write(FrameConverter &converter, const AVFrame *frame)
{
    QMutexLocker locker(&m_mutex);
    if (m_closed)
        return false;
    return converter.convertInto(frame, m_picture);
}

void FrameSlot::close()
{
    QMutexLocker locker(&m_mutex);
    m_closed = true;
}

QImage FrameSlot::picture() const
{
    QMutexLocker locker(&m_mutex);
    return m_picture;
}

} // namespace clawplay
