#pragma once

#include <QImage>
#include <QWidget>

namespace clawplay {

// Shows one decoded picture at a time. The picture is shared with the decoder's pool (QImage's implicit
// sharing), never copied here; scaling happens while painting. Draws nothing until it is given a picture.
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
    QImage picture() const { return m_picture; }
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
    Scaling m_scaling = Scaling::AspectFit;
    QImage m_picture;
    quint64 m_pictures = 0;
};

} // namespace clawplay
