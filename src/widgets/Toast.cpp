#include "widgets/Toast.h"

#include "platform/ui/Animations.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ScreenMetrics.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>

#include <cmath>

namespace clawplay {

namespace {

// A visible toast keeps taps from the view below it.
class ToastLabel final : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override { event->accept(); }
};

} // namespace

Toast::Toast(const QString &message) : m_message(message)
{
    const QFont font = systemFont(14);
    const QFontMetrics metrics(font);
    // Glyph advances are fractional: the whole-pixel width must hold all of them, or the last character
    // would be cut off by the elision below.
    const int w = int(std::ceil(QFontMetricsF(font).horizontalAdvance(message)));
    const int h = message.isEmpty() ? 0 : metrics.height();
    const QSize screen = ScreenMetrics::current().size();
    const int textWidth = qMin(screen.width(), w);

    m_label = new ToastLabel;
    m_label->setObjectName(QStringLiteral("toastLabel"));
    m_label->setGeometry((screen.width() - textWidth - 14) / 2, (screen.height() - (h + 10)) / 2,
                         textWidth + 14, h + 10);
    m_label->setFont(font);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setText(w > textWidth ? metrics.elidedText(message, Qt::ElideRight, textWidth) : message);
    m_label->setStyleSheet(
        QStringLiteral("QLabel { color: white; background-color: #aaaaaa; border-radius: 5px; }"));
}

Toast::~Toast()
{
    if (!m_shown)
        delete m_label.data();
}

Toast *Toast::toastWithMessage(const QString &message)
{
    return new Toast(message);
}

void Toast::showOnView(QWidget *view)
{
    if (m_shown || !m_label)
        return;
    if (!view) {
        deleteLater();
        return;
    }
    m_shown = true;
    // From here on the label owns the toast: both go when the fade-out ends or the view goes.
    setParent(m_label);
    m_label->setParent(view);
    Animations::fadeTo(m_label, 0.0, 0);
    m_label->show();
    m_label->raise();
    Animations::fadeTo(m_label, 1.0, kFadeInMs, [this] { fadeOutLater(); });
}

void Toast::fadeOutLater()
{
    QTimer::singleShot(kStayMs, m_label, [this] {
        Animations::fadeTo(m_label, 0.0, kFadeOutMs, [this] {
            // A transparent label would still catch taps: take it away.
            m_label->hide();
            m_label->deleteLater();
        });
    });
}

} // namespace clawplay
