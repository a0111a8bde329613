#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QUrl>
#include <functional>
#include <vector>

class QLabel;
class QNetworkAccessManager;
class QNetworkDiskCache;
class QNetworkReply;

namespace clawplay {

// Loads pictures by address, asynchronously, through a memory cache and a disk cache (the HTTP cache in
// the application's cache location). Results are handed over on the main thread, only while the given
// context object is alive; a failed load calls the failure callback and leaves a placeholder in place.
class ImageLoader final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImageLoader)

public:
    using Done = std::function<void(const QImage &)>;
    using Failed = std::function<void()>;

    // `cacheDirectory` empty: "<cache location>/images".
    explicit ImageLoader(const QString &cacheDirectory = {}, QObject *parent = nullptr);
    ~ImageLoader() override;

    // The loader of the application, created on first use on the main thread.
    static ImageLoader *instance();

    // Loads `url`; `done` or `failed` runs later on the main thread unless `context` is gone by then.
    // A picture in the memory cache is still handed over by a queued call, never inside this call.
    void load(const QUrl &url, const QObject *context, Done done, Failed failed = {});

    // Shows `placeholder` on `label` at once and the picture at `url` once it has arrived. A later call
    // for the same label wins over an earlier one still under way.
    void setImage(QLabel *label, const QUrl &url, const QPixmap &placeholder);

    // Empties the memory cache (the disk cache stays), as after a restart of the program.
    void clearMemoryCache();
    QString cacheDirectory() const { return m_cacheDirectory; }
    bool isInMemoryCache(const QUrl &url) const;

    // Cost limit of the memory cache in kilobytes.
    static constexpr int kMemoryCacheKb = 32 * 1024;
    static constexpr qint64 kDiskCacheBytes = 100ll * 1024 * 1024;
    // A picture whose file is larger than this is not read: it fails as a picture that does not decode.
    static constexpr qint64 kMaxPictureBytes = 8ll * 1024 * 1024;

signals:
    // Each load that reached the network or the disk cache: whether it came from the disk cache.
    void loaded(const QUrl &url, bool fromDiskCache);

private:
    struct Waiter
    {
        QPointer<const QObject> context;
        bool hasContext = false;
        Done done;
        Failed failed;
    };
    void decodeLater(const QUrl &url, const QByteArray &data);
    void finish(const QUrl &url, const QImage &image);

    QString m_cacheDirectory;
    QNetworkAccessManager *m_network = nullptr;
    QNetworkDiskCache *m_diskCache = nullptr;
    // Main thread only.
    QCache<QUrl, QImage> m_memory;
    QHash<QUrl, std::vector<Waiter>> m_waiting;
};

} // namespace clawplay
