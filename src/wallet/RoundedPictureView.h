#pragma once

#include <QPixmap>
#include <QWidget>

#include <functional>

// A picture drawn scaled to fill a rounded rectangle (the recharge banner, the points rows' pictures),
// with an optional tap action. Shows `placeholder` until setPicture() is given one.
class RoundedPictureView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RoundedPictureView)
public:
    explicit RoundedPictureView(qreal radius, QWidget *parent = nullptr);
    ~RoundedPictureView() override;

    void setPicture(const QPixmap &picture);
    QPixmap picture() const { return m_picture; }
    // Loads `url` with the image loader; `placeholder` (a named picture) until it arrives.
    void load(const QString &url, const QString &placeholder);
    void setTapAction(std::function<void()> action);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    qreal m_radius;
    QPixmap m_picture;
    std::function<void()> m_tapAction;
};
