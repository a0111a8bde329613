#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

#include <QLabel>
class QWidget;

namespace clawplay {

// A short message in a rounded grey label at the screen's centre: fades in over 0.4 s, stays 2 s, fades
// out over 0.3 s and then takes itself away. Usage: Toast::toastWithMessage(text)->showOnView(view);
// the shown toast belongs to its label, and a toast never shown is the caller's to delete.
class Toast final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Toast)

public:
    static Toast *toastWithMessage(const QString &message);
    ~Toast() override;

    void showOnView(QWidget *view);

    QString message() const { return m_message; }
    QLabel *label() const { return m_label; }

    static constexpr int kFadeInMs = 400;
    static constexpr int kStayMs = 2000;
    static constexpr int kFadeOutMs = 300;

private:
    explicit Toast(const QString &message);
    void fadeOutLater();

    QString m_message;
    QPointer<QLabel> m_label;
    bool m_shown = false;
};

} // namespace clawplay
