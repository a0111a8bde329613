#pragma once

#include <QWidget>

class QLabel;
class QPropertyAnimation;

namespace clawplay {

// The banner that slides across the video for every player's result: one line of text in yellow with a
// faint shadow. showSuccessAlert() moves it left by its own width plus the screen's over 15 seconds and
// removes it when it is through; several banners may run at once. The run is the banner's content, not a
// transition, so it runs even when the program's animations are off.
class SuccessAlert final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SuccessAlert)
public:
    static constexpr int kRunMs = 15000;

    SuccessAlert(const QRect &frame, const QString &context, bool isSuccess, QWidget *parent = nullptr);
    ~SuccessAlert() override;

    void showSuccessAlert();
    void hideSuccessAlert();
    QString text() const;
    bool isSuccess() const { return m_isSuccess; }

private:
    void initViews(const QString &context, bool isSuccess);

    QLabel *m_label = nullptr;
    QPropertyAnimation *m_run = nullptr;
    bool m_isSuccess = false;
};

} // namespace clawplay
