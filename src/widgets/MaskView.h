#pragma once

#include <QWidget>

namespace clawplay {

// A full-screen dimming view: black at the given alpha. It has no action of its own; it only keeps touches
// from the screen below.
class MaskView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MaskView)

public:
    MaskView(QWidget *parent, qreal alpha);
    // A mask over the whole screen on `window` (the key window), shown above what the window holds so far.
    static MaskView *showOn(QWidget *window, qreal alpha);

    qreal alpha() const { return m_alpha; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    qreal m_alpha;
};

} // namespace clawplay
