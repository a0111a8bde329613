#pragma once

#include <QWidget>

#include <QLabel>

namespace clawplay {

// The blocking loading overlay: a light dimming backdrop over a view with a 114 x 114 box in its centre,
// holding a spinning picture and a caption. Owned by LoadViewAccess. While it is up, nothing beneath it
// gets a tap or a key: a button that kept the keyboard focus from the tap that started the wait cannot be
// pressed again with Space or Return.
class LoadingView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoadingView)

public:
    explicit LoadingView(QWidget *parent = nullptr);

    // Covers `view` and shows `message` (an empty text leaves the caption as it is).
    void showInView(QWidget *view, const QString &message);
    // Takes the overlay off its view, on the main thread; a caller on another thread waits for it.
    void removeSelfFromSuperView(QObject *ignored = nullptr);
    // Spins `view` `rotations` times a second.
    void runSpinAnimationOnView(QWidget *view, double duration, double rotations, double repeat);

    QWidget *bgView() const { return m_bgView; }
    QWidget *activityView() const { return m_activityView; }
    QWidget *loadingImageView() const { return m_loadingImageView; }
    QLabel *activityLabel() const { return m_activityLabel; }

    ~LoadingView() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void addActivityView();
    // Whether `widget` lies under the overlay: inside the view it covers, beneath it in stacking order.
    bool covers(const QWidget *widget) const;
    void setBlockingKeys(bool blocking);

    bool m_blockingKeys = false;
    QWidget *m_bgView = nullptr;
    QLabel *m_activityView = nullptr;
    QLabel *m_loadingImageView = nullptr;
    QLabel *m_activityLabel = nullptr;
};

} // namespace clawplay
