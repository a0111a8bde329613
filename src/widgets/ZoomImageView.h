#pragma once

#include <QPixmap>
#include <QPointer>
#include <QWidget>

namespace clawplay {

class ZoomImageView;

// Told about each zoom step; every operation is optional.
class ZoomImageViewDelegate
{
public:
    virtual ~ZoomImageViewDelegate() = default;
    virtual void imageWillZoomIn(ZoomImageView *view) { Q_UNUSED(view); }
    virtual void imageDidZoomIn(ZoomImageView *view) { Q_UNUSED(view); }
    virtual void imageWillZoomOut(ZoomImageView *view) { Q_UNUSED(view); }
    virtual void imageDidZoomOut(ZoomImageView *view) { Q_UNUSED(view); }
};

// An aspect-fit picture that grows to a full-window black backdrop when tapped and shrinks back when the
// backdrop is tapped.
class ZoomImageView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ZoomImageView)

public:
    explicit ZoomImageView(QWidget *parent = nullptr);
    ZoomImageView(const QPixmap &image, QWidget *parent = nullptr);
    ~ZoomImageView() override;

    QPixmap image() const { return m_image; }
    void setImage(const QPixmap &image);
    // With interaction off a tap does not zoom.
    void setUserInteractionEnabled(bool enabled) { m_interactionEnabled = enabled; }
    bool isUserInteractionEnabled() const { return m_interactionEnabled; }

    ZoomImageViewDelegate *delegate() const { return m_delegate; }
    void setDelegate(ZoomImageViewDelegate *delegate) { m_delegate = delegate; }

    void zoomIn();
    void zoomOut();

    // The backdrop and the growing picture while zoomed, for tests.
    QWidget *backdrop() const { return m_scrollView; }
    QWidget *fullImageView() const { return m_fullImageView; }

    static constexpr int kDurationMs = 300;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void createView();
    QRect frameInWindow() const;

    QPixmap m_image;
    bool m_interactionEnabled = true;
    ZoomImageViewDelegate *m_delegate = nullptr;
    QPointer<QWidget> m_scrollView;
    QPointer<QWidget> m_fullImageView;
};

} // namespace clawplay
