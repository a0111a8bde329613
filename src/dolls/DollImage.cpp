/*
 * Shows a placeholder in a label and replaces it once the picture has loaded. Each label carries
 * the address it was last asked to show, and an arriving picture is dropped when that address has
 * changed, so reused labels do not show an earlier request's picture. A shared count tracks the
 * loads that are still open.
 */
#include "dolls/DollImage.h"

#include "platform/net/ImageLoader.h"
#include "platform/ui/NamedImage.h"
#include "services/RavaveTools.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <memory>

using namespace clawplay;

namespace DollImage {

namespace {

const char *const kUrlProperty = "dollImageUrl";
int g_pending = 0;

QPixmap fitted(const QImage &image, QSize size, qreal ratio, Mode mode)
{
    // The canvas is in device pixels while painting uses label units. At ratio 2 a 400x200 picture
    // for a 100x100 label scales to 200x100 in AspectFit, is drawn 100x50 and starts at y 25.
    QPixmap canvas(size * ratio);
    canvas.setDevicePixelRatio(ratio);
    canvas.fill(Qt::transparent);
    if (image.isNull() || size.isEmpty())
        return canvas;
    // Circle also scales to cover the label, so the clip below has no empty edges.
    const Qt::AspectRatioMode aspect =
        mode == Mode::AspectFit ? Qt::KeepAspectRatio : Qt::KeepAspectRatioByExpanding;
    const QImage scaled = image.scaled(size * ratio, aspect, Qt::SmoothTransformation);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    if (mode == Mode::Circle) {
        QPainterPath circle;
        circle.addEllipse(QRectF(QPointF(0, 0), QSizeF(size)));
        painter.setClipPath(circle);
    }
    const QSizeF drawn = QSizeF(scaled.size()) / ratio;
    const QRectF target((size.width() - drawn.width()) / 2, (size.height() - drawn.height()) / 2,
                        drawn.width(), drawn.height());
    painter.drawImage(target, scaled);
    return canvas;
}

} // namespace

int pendingLoads()
{
    return g_pending;
}

QString url(const QString &path)
{
    return RavaveTools::getAvatarPrexifURl() + path;
}

void show(QLabel *label, const QString &path, const QString &placeholder, Mode mode)
{
    if (!label)
        return;
    const QSize size = label->size();
    const qreal ratio = label->devicePixelRatioF();
    label->setPixmap(fitted(NamedImage::pixmap(placeholder, size).toImage(), size, ratio, mode));
    const QUrl address(url(path));
    // Set before the early return, so asking for an empty path also invalidates a load still
    // running for this label.
    label->setProperty(kUrlProperty, address);
    if (path.isEmpty() || !address.isValid())
        return;
    QPointer<QLabel> guard(label);
    ++g_pending;
    // The count drops whether the picture arrives, fails, or its label goes first.
    auto settled = std::make_shared<bool>(false);
    // Copies of this closure share one flag, so the count drops once however many of them run.
    auto settle = [settled] {
        if (!*settled) {
            *settled = true;
            --g_pending;
        }
    };
    QObject::connect(label, &QObject::destroyed, settle);
    ImageLoader::instance()->load(
        address, label,
        [guard, address, mode, settle](const QImage &image) {
            settle();
            if (!guard || guard->property(kUrlProperty).toUrl() != address)
                return;
            // Uses the label's size at arrival, which may differ from the size the placeholder was
            // fitted to.
            guard->setPixmap(fitted(image, guard->size(), guard->devicePixelRatioF(), mode));
        },
        settle);
}

} // namespace DollImage
