#include "platform/media/FrameSlot.h"

#include "platform/media/FrameConverter.h"
#include "platform/media/KeptForNext.h"

namespace clawplay {

namespace {

// The picture of the last slot that went while nobody else held it, kept for the next slot: the next
// opening of a stream converts into memory the process already has, instead of faulting in a new
// picture's pages (3.7 MB at 720p) before its first picture can show.
KeptForNext<QImage> &sparePicture()
{
    static auto *spare = new KeptForNext<QImage>;
    return *spare;
}

} // namespace

FrameSlot::~FrameSlot()
{
    if (!m_picture.isNull() && m_picture.isDetached())
        sparePicture().keep(std::move(m_picture));
}

bool FrameSlot::write(FrameConverter &converter, const AVFrame *frame)
{
    QMutexLocker locker(&m_mutex);
    if (m_closed)
        return false;
    if (m_picture.isNull())
        m_picture = sparePicture().take();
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
