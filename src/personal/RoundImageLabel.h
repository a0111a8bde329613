#pragma once

#include <QColor>
#include <QLabel>

// A picture label whose picture is clipped to a rounded rectangle (a round avatar), with an optional
// hairline border. The picture fills the label; the corners outside the rounding show what lies beneath.
// A style sheet's corner radius would round only the label's own background, never its picture.
class RoundImageLabel final : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RoundImageLabel)
public:
    explicit RoundImageLabel(qreal radius, QWidget *parent = nullptr);
    ~RoundImageLabel() override;

    // A border of `width` points in `colour` along the rounded edge.
    void setBorder(const QColor &colour, qreal width);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_radius;
    QColor m_borderColour;
    qreal m_borderWidth = 0;
};
