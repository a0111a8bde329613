/*
 * Finds the window that overlays attach to, and supplies pictures, colours, fonts and opacity
 * fades to the widgets. The methods are static, and the one piece of state kept here is the pinned
 * window, which keyWindow() consults first and screenSize() therefore follows. A fade keeps its
 * opacity effect on the widget, so later fades continue from where the last one stopped.
 */
#include "widgets/WidgetSupport.h"

#include <QApplication>
#include <QFileInfo>
#include <QFont>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QSvgRenderer>
#include <QWidget>

namespace clawplay {

namespace {
QPointer<QWidget> g_pinnedKeyWindow;
} // namespace

QWidget *WidgetSupport::keyWindow()
{
    // The QPointer turns null when the pinned widget is destroyed, so the search below takes over
    // again.
    if (g_pinnedKeyWindow)
        return g_pinnedKeyWindow;
    if (QWidget *active = QApplication::activeWindow())
        return active;
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (window->isVisible() && !(window->windowFlags() & Qt::Popup))
            return window;
    }
    return nullptr;
}

void WidgetSupport::setKeyWindowForTesting(QWidget *window)
{
    g_pinnedKeyWindow = window;
}

QSize WidgetSupport::screenSize()
{
    if (QWidget *window = keyWindow())
        return window->size();
    return {375, 667};
}

QPixmap WidgetSupport::picture(const QString &name, QSize size)
{
    // The extension is swapped: "CloseBtn.png" loads ":/images/CloseBtn.svg".
    const QString path = QStringLiteral(":/images/%1.svg").arg(QFileInfo(name).completeBaseName());
    QSvgRenderer renderer(path);
    if (!renderer.isValid())
        return {};
    if (size.isEmpty())
        size = renderer.defaultSize();
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(size * ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    painter.end();
    // Set after painting, so the drawing covers raw pixels: 20 x 20 at ratio 2 is painted as 40 x
    // 40, then counts as 20 x 20 again.
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

QColor WidgetSupport::color(const QString &hex, qreal alpha)
{
    QColor c = QColor::fromString(hex);
    c.setAlphaF(alpha);
    return c;
}

QFont WidgetSupport::font(int pixelSize, bool bold)
{
    QFont f = QApplication::font();
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

QString WidgetSupport::localized(const QString &key)
{
    return key;
}

bool WidgetSupport::animationsEnabled()
{
    return qEnvironmentVariable("CLAWPLAY_ANIMATIONS") != QLatin1String("0");
}

void WidgetSupport::popIn(QWidget *widget, int ms)
{
    Q_UNUSED(widget);
    Q_UNUSED(ms);
}

void WidgetSupport::fadeTo(QWidget *widget, qreal opacity, int ms, std::function<void()> done)
{
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(widget->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    // Without animation, `done` runs before fadeTo() returns.
    if (!animationsEnabled() || ms <= 0) {
        effect->setOpacity(opacity);
        if (done)
            done();
        return;
    }
    auto *animation = new QPropertyAnimation(effect, "opacity", widget);
    // No start value is given, so the fade begins at the effect's current opacity.
    animation->setDuration(ms);
    animation->setEndValue(opacity);
    // With `widget` as context, `done` is not called once the widget is gone.
    QObject::connect(animation, &QPropertyAnimation::finished, widget, [done] {
        if (done)
            done();
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void WidgetSupport::startRotating(QWidget *widget, int msPerTurn)
{
    Q_UNUSED(widget);
    Q_UNUSED(msPerTurn);
}

} // namespace clawplay
