#pragma once

#include <QImage>
#include <QWidget>

#include <memory>

class QPainter;

namespace clawplay {

class FrameSlot;

// Shows one decoded picture at a time: a picture of its own, or the newest picture of a decoder's slot,
// drawn from the slot under its lock (see FrameSlot). Neither is copied here; scaling happens while
// painting. Draws nothing until it is given a picture.
class VideoSurface final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VideoSurface)
public:
    enum class Scaling {
        AspectFit,  // the whole picture, aspect kept, black bars
        AspectFill, // fills the surface, aspect kept, the overflow cropped
    };

    explicit VideoSurface(QWidget *parent = nullptr);
    ~VideoSurface() override;

    Scaling scaling() const { return m_scaling; }
    void setScaling(Scaling scaling);

    // Shows `picture` at the next paint. A null picture clears the surface.
    void setPicture(const QImage &picture);
    // Shows the newest picture of `slot` from the next paint on, until it is given another.
    void setPicture(std::shared_ptr<const FrameSlot> slot);
    // The picture shown now (a snapshot of a slot's).
    QImage picture() const;
    quint64 picturesShown() const { return m_pictures; }

    // Where a picture of `pictureSize` is drawn within `bounds` (for the fit mode) or which part of the
    // picture fills `bounds` (for the fill mode: the source rectangle).
    static QRectF fittedRect(const QSizeF &pictureSize, const QRectF &bounds);
    static QRectF filledSourceRect(const QSizeF &pictureSize, const QSizeF &bounds);

Q_SIGNALS:
    // Emitted for every picture handed to the surface.
    void pictureChanged();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void draw(QPainter &painter, const QImage &picture);

    Scaling m_scaling = Scaling::AspectFit;
    QImage m_picture;
    std::shared_ptr<const FrameSlot> m_slot; // when set, shown instead of m_picture
    quint64 m_pictures = 0;
};

} // namespace clawplay
