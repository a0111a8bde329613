/*
 * Turns addresses into decoded pictures. load() answers from the memory cache, or else queues the
 * caller in m_waiting, where the first caller for an address starts the work: the disk copy if
 * there is one, the network if not. The bytes pass through decodeLater() to a pool thread and come
 * back to finish(), which fills the memory cache and answers the whole queue. Each path after
 * queueing must end in finish(), or later loads of that address would wait for ever.
 */
#include "platform/net/ImageLoader.h"

#include "platform/net/ReplyLimit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFutureWatcher>
#include <QImageReader>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <memory>

namespace clawplay {

namespace {

const char *const kLabelUrlProperty = "clawplay_imageUrl";

// Runs on a pool thread, so it touches nothing but its argument. Bytes that do not decode give a
// null image, which finish() treats as a failure.
QImage decode(const QByteArray &data)
{
    QImage image;
    image.loadFromData(data);
    return image;
}

} // namespace

ImageLoader::ImageLoader(const QString &cacheDirectory, QObject *parent)
    : QObject(parent),
      m_cacheDirectory(cacheDirectory.isEmpty()
                           ? QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
                                 QStringLiteral("/images")
                           : cacheDirectory),
      m_network(new QNetworkAccessManager(this)), m_diskCache(new QNetworkDiskCache(this)),
      m_memory(kMemoryCacheKb)
{
    QDir().mkpath(m_cacheDirectory);
    m_diskCache->setCacheDirectory(m_cacheDirectory);
    m_diskCache->setMaximumCacheSize(kDiskCacheBytes);
    m_network->setCache(m_diskCache);
}

ImageLoader::~ImageLoader() = default;

ImageLoader *ImageLoader::instance()
{
    Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
    // Becomes null when the application object deletes its child, so no dangling loader is
    // returned.
    static QPointer<ImageLoader> loader;
    if (!loader)
        loader = new ImageLoader({}, QCoreApplication::instance());
    return loader;
}

bool ImageLoader::isInMemoryCache(const QUrl &url) const
{
    return m_memory.contains(url);
}

void ImageLoader::clearMemoryCache()
{
    m_memory.clear();
}

void ImageLoader::load(const QUrl &url, const QObject *context, Done done, Failed failed)
{
    // The flag tells "no context given" from "context destroyed since": the pointer is null in
    // both cases.
    Waiter waiter{QPointer<const QObject>(context), context != nullptr, std::move(done), std::move(failed)};
    if (const QImage *cached = m_memory.object(url)) {
        // A copy (sharing the pixels), because the cache may drop its entry before the queued call
        // runs.
        const QImage image = *cached;
        QTimer::singleShot(0, this, [waiter = std::move(waiter), image] {
            if (waiter.hasContext && !waiter.context)
                return;
            if (waiter.done)
                waiter.done(image);
        });
        return;
    }

    auto &waiters = m_waiting[url];
    waiters.push_back(std::move(waiter));
    if (waiters.size() > 1)
        return; // one request per address; the others wait for it

    if (!url.isValid() || url.isRelative()) {
        // Queued, so that failed() does not run inside load(). The waiter is already listed, and
        // finish() will find it.
        QTimer::singleShot(0, this, [this, url] { finish(url, {}); });
        return;
    }
    // A picture's address names one picture: a copy on disk is used without asking the server again,
    // whatever freshness headers it came with.
    if (std::unique_ptr<QIODevice> cached{m_diskCache->data(url)}) {
        if (cached->size() <= kMaxPictureBytes) {
            emit loaded(url, true);
            decodeLater(url, cached->read(kMaxPictureBytes));
            return;
        }
        // Close the file before removing it: some systems refuse to delete an open one.
        cached.reset();
        m_diskCache->remove(url); // not one we kept: ask the server again
    }

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(30000);
    QNetworkReply *reply = m_network->get(request);
    limitReplyBody(reply, kMaxPictureBytes);
    connect(reply, &QNetworkReply::finished, this, [this, reply, url] {
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Status 0 means the reply carried no HTTP status. A reply aborted for its size also ends
        // here, through its error.
        if (reply->error() != QNetworkReply::NoError || (status != 0 && status != 200)) {
            finish(url, {});
            return;
        }
        const bool fromCache = reply->attribute(QNetworkRequest::SourceIsFromCacheAttribute).toBool();
        emit loaded(url, fromCache);
        decodeLater(url, reply->readAll());
    });
}

void ImageLoader::decodeLater(const QUrl &url, const QByteArray &data)
{
    // Decoding can take a while for big pictures: off the main thread, handed back by the watcher.
    auto *watcher = new QFutureWatcher<QImage>(this);
    // Connected before setFuture(), so that a decode that ends at once is not missed.
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, url] {
        watcher->deleteLater();
        finish(url, watcher->result());
    });
    watcher->setFuture(QtConcurrent::run(decode, data));
}

void ImageLoader::finish(const QUrl &url, const QImage &image)
{
    // What does not decode is no picture: keep it off the disk, so that the next load asks again.
    if (image.isNull())
        m_diskCache->remove(url);
    // The cost is in kilobytes, at least 1. A 1280x720 picture with 4 bytes a pixel costs 3600, so
    // nine fit in 32768. The cache owns the new copy and may discard it at once; the waiters get
    // `image` itself.
    if (!image.isNull())
        m_memory.insert(url, new QImage(image), qMax<qsizetype>(1, image.sizeInBytes() / 1024));
    // Taken out before any callback runs: a callback may load the same address again, which then
    // starts a fresh queue.
    const std::vector<Waiter> waiters = m_waiting.take(url);
    for (const Waiter &waiter : waiters) {
        // Checked at each turn, since an earlier callback may have destroyed this context.
        if (waiter.hasContext && !waiter.context)
            continue;
        if (!image.isNull()) {
            if (waiter.done)
                waiter.done(image);
        } else if (waiter.failed) {
            waiter.failed();
        }
    }
}

void ImageLoader::setImage(QLabel *label, const QUrl &url, const QPixmap &placeholder)
{
    if (!label)
        return;
    label->setPixmap(placeholder);
    label->setProperty(kLabelUrlProperty, url);
    QPointer<QLabel> guard(label);
    load(url, label, [guard, url](const QImage &image) {
        // The label may have been given another address meanwhile; only the latest one may set its
        // picture.
        if (!guard || guard->property(kLabelUrlProperty).toUrl() != url)
            return;
        QPixmap pixmap = QPixmap::fromImage(image);
        if (guard->hasScaledContents() || pixmap.size() == guard->size() || guard->size().isEmpty()) {
            guard->setPixmap(pixmap);
            return;
        }
        // Scaled in device pixels: a 100x50 label at ratio 2 gets 200x100 pixels, which the ratio
        // set below shows as 100x50.
        QPixmap scaled = pixmap.scaled(guard->size() * guard->devicePixelRatioF(), Qt::IgnoreAspectRatio,
                                       Qt::SmoothTransformation);
        scaled.setDevicePixelRatio(guard->devicePixelRatioF());
        guard->setPixmap(scaled);
    });
}

} // namespace clawplay
