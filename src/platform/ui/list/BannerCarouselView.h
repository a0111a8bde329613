#pragma once

#include <QPixmap>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

class QTimer;
class QVariantAnimation;

namespace clawplay {

class ImageLoader;

// A row of pictures by address that turns to the next one by itself every few seconds, with page dots;
// a tap reports the index of the picture on show. Pictures load through the image loader, showing the
// placeholder until they arrive (and when they fail). A swipe turns one page by hand.
class BannerCarouselView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BannerCarouselView)

public:
    BannerCarouselView(const QRect &frame, const QPixmap &placeholder, QWidget *parent = nullptr);
    ~BannerCarouselView() override;

    void setImageURLStringsGroup(const QStringList &urls);
    QStringList imageURLStringsGroup() const { return m_urls; }
    // Seconds between automatic turns; 0 or less stops turning.
    void setAutoScrollTimeInterval(double seconds);
    double autoScrollTimeInterval() const { return m_interval; }
    void setClickItemOperationBlock(std::function<void(int)> block) { m_clickBlock = std::move(block); }
    // The loader to use (the application's by default).
    void setImageLoader(ImageLoader *loader) { m_loader = loader; }

    int currentIndex() const { return m_index; }
    void scrollToIndex(int index, bool animated = true);
    // The picture on show at `index` (the placeholder until it has arrived).
    QPixmap pictureAt(int index) const;
    // Whether the automatic turns run: only while the banner is on screen.
    bool isAutoScrolling() const;

signals:
    void currentIndexChanged(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // Turns to `index`, the new page coming in from the right (direction 1) or from the left (-1).
    void turnTo(int index, int direction, bool animated);
    // Runs the automatic turns while the banner is on screen and not held.
    void restartTimer();
    void loadPictures();

    QPixmap m_placeholder;
    QStringList m_urls;
    std::vector<QPixmap> m_pictures;
    double m_interval = 2.0;
    int m_index = 0;
    // While turning: the page being left and the share (0..1) of the way done, signed by direction.
    int m_fromIndex = 0;
    qreal m_progress = 0;
    int m_direction = 1;
    std::function<void(int)> m_clickBlock;
    ImageLoader *m_loader = nullptr;
    QTimer *m_timer;
    QVariantAnimation *m_animation;
    QPoint m_pressPos;
    bool m_pressed = false;
};

} // namespace clawplay
