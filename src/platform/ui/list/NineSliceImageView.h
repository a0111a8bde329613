#pragma once

#include <QMargins>
#include <QPixmap>
#include <QWidget>

class QPainter;

namespace clawplay {

// A picture that stretches without distorting its edges: the corners keep their size, the edges stretch
// along one direction and the middle in both (the cap insets are in points of the picture).
class NineSliceImageView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NineSliceImageView)

public:
    explicit NineSliceImageView(QWidget *parent = nullptr);
    NineSliceImageView(const QPixmap &picture, const QMargins &capInsets, QWidget *parent = nullptr);

    void setPicture(const QPixmap &picture, const QMargins &capInsets);
    QPixmap picture() const { return m_picture; }
    QMargins capInsets() const { return m_caps; }

    // Draws `picture` stretched into `target` by its cap insets.
    static void draw(QPainter &painter, const QRect &target, const QPixmap &picture,
                     const QMargins &capInsets);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_picture;
    QMargins m_caps;
};

} // namespace clawplay
