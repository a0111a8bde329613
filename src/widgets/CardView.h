#pragma once

#include <QColor>
#include <QWidget>

namespace clawplay {

// A card of a grid (a lobby group, a machine, a won doll): one fill colour under its parts, a hairline
// border, and tapped() when a press of the finger ends inside the card.
class CardView : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CardView)
public:
    CardView(const QColor &fill, const QColor &border, QWidget *parent = nullptr);
    ~CardView() override;

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_fill;
    QColor m_border;
};

} // namespace clawplay
