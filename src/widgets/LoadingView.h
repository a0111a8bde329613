#pragma once

#include <QWidget>

#include <QLabel>

namespace clawplay {

// The blocking loading overlay: a light dimming backdrop over a view with a 114 x 114 box in its centre,
// holding a spinning picture and a caption. Owned by LoadViewAccess.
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

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void addActivityView();

    QWidget *m_bgView = nullptr;
    QLabel *m_activityView = nullptr;
    QLabel *m_loadingImageView = nullptr;
    QLabel *m_activityLabel = nullptr;
};

} // namespace clawplay
