/*
 * Loads pictures from a backend process through ImageLoader and tells the three sources apart: a
 * network answer raises the backend's request count, a disk answer emits loaded with true, and a
 * memory answer does neither. Callbacks come from the event loop, so each test starts a load and
 * then waits for a variable the callback sets. The backend and the temporary directory are shared
 * by the tests. Those that depend on a cold cache therefore use a subdirectory of their own.
 */
#include "platform/net/ImageLoader.h"

#include "BackendProcess.h"

#include <QLabel>
#include <QNetworkDiskCache>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace clawplay;

class TestImageLoader : public QObject
{
    Q_OBJECT

private slots:
    // A failed check here makes QtTest skip the other tests, so none of them runs without a
    // backend or a cache directory.
    void initTestCase()
    {
        QVERIFY(m_backend.start());
        QVERIFY(m_cacheDir.isValid());
    }

    void loadsCachesAndSurvivesARestart()
    {
        const QString path = QStringLiteral("/images/NoDataImage.svg");
        const QUrl url(m_backend.httpBase() + path);
        m_backend.requests(true);
        {
            // The block ends this loader's life, and with it the memory cache. What the second
            // block finds can have come only through the directory on disk.
            ImageLoader loader(m_cacheDir.path());
            QSignalSpy loaded(&loader, &ImageLoader::loaded);
            QImage image;
            loader.load(url, this, [&image](const QImage &picture) { image = picture; });
            QVERIFY(image.isNull()); // never inside the call
            QTRY_VERIFY(!image.isNull());
            QCOMPARE(image.size(), QSize(155, 155));
            QCOMPARE(loaded.size(), 1);
            // The signal's second argument says whether the picture came from disk: false here,
            // true after the restart.
            QCOMPARE(loaded.first().at(1).toBool(), false);
            QCOMPARE(m_backend.requestsTo(path).size(), 1);

            // From memory: no request, no disk.
            QVERIFY(loader.isInMemoryCache(url));
            QImage again;
            loader.load(url, this, [&again](const QImage &picture) { again = picture; });
            QVERIFY(again.isNull());
            QTRY_VERIFY(!again.isNull());
            // An answer from memory emits no loaded signal, so the count stays at the one from the
            // network.
            QCOMPARE(loaded.size(), 1);
            QCOMPARE(m_backend.requestsTo(path).size(), 1);
        }
        {
            // After a restart the memory is empty and the disk cache answers.
            ImageLoader loader(m_cacheDir.path());
            QVERIFY(!loader.isInMemoryCache(url));
            QSignalSpy loaded(&loader, &ImageLoader::loaded);
            QImage image;
            loader.load(url, this, [&image](const QImage &picture) { image = picture; });
            QTRY_VERIFY(!image.isNull());
            QCOMPARE(loaded.size(), 1);
            QCOMPARE(loaded.first().at(1).toBool(), true);
            // Still the request made by the first loader; the second one sent none.
            QCOMPARE(m_backend.requestsTo(path).size(), 1);
        }
    }

    void failuresKeepThePlaceholder_data()
    {
        QTest::addColumn<QString>("path");
        // An empty fault means the backend is left as it is, and the path itself is what fails.
        QTest::addColumn<QJsonObject>("fault");
        QTest::newRow("missing picture") << "/images/NoSuchPicture.svg" << QJsonObject{};
        QTest::newRow("server error") << "/images/Load.svg" << QJsonObject{{"status", 500}};
        QTest::newRow("not a picture")
            << "/images/CloseBtn.svg"
            << QJsonObject{{"body", "<html>busy</html>"}, {"contentType", "text/html"}};
        QTest::newRow("dropped connection") << "/images/LoadingViewBg.svg" << QJsonObject{{"drop", true}};
        // Given up at the header: waiting for the body would hold the picture until the transfer time-out.
        QTest::newRow("length past the limit, never sent")
            << "/images/small_image.svg" << QJsonObject{{"bodyBytes", 100}, {"declaredLength", 8e9}};
    }
    void failuresKeepThePlaceholder()
    {
        QFETCH(QString, path);
        QFETCH(QJsonObject, fault);
        if (!fault.isEmpty())
            m_backend.setFault(path, fault); // until cleared: a dropped request is sent again once
        // The rows share this directory but each has its own path. A picture fetched at the end of
        // one row therefore cannot answer for the next from disk.
        ImageLoader loader(m_cacheDir.path() + QStringLiteral("/failures"));
        QLabel label;
        label.resize(0, 0);
        QPixmap placeholder(20, 20);
        placeholder.fill(Qt::magenta);
        bool failed = false;
        // Asks twice for the same address, once with callbacks and once for the label. The failure
        // callback tells when to look, since a label that keeps its placeholder gives no sign.
        loader.load(
            QUrl(m_backend.httpBase() + path), this, [](const QImage &) { QFAIL("no picture expected"); },
            [&failed] { failed = true; });
        loader.setImage(&label, QUrl(m_backend.httpBase() + path), placeholder);
        QCOMPARE(label.pixmap().toImage(), placeholder.toImage());
        QTRY_VERIFY(failed);
        // The label may be dealt with after the failure callback, so one more round of events is
        // run before its picture is compared.
        QCoreApplication::processEvents();
        QCOMPARE(label.pixmap().toImage(), placeholder.toImage());
        QVERIFY(!loader.isInMemoryCache(QUrl(m_backend.httpBase() + path)));

        // A failure is not remembered: once the server answers again the picture comes.
        if (!fault.isEmpty()) {
            m_backend.clearFaults();
            QImage image;
            loader.load(QUrl(m_backend.httpBase() + path), this, [&image](const QImage &p) { image = p; });
            QTRY_VERIFY(!image.isNull());
        }
    }

    void oversizedCopyOnDiskIsNotRead()
    {
        // A copy on disk larger than any picture the loader keeps (another program's or a damaged file)
        // is dropped and the picture asked for again.
        const QString path = QStringLiteral("/images/NoDataImage.svg");
        const QUrl url(m_backend.httpBase() + path);
        const QString dir = m_cacheDir.path() + QStringLiteral("/oversized");
        {
            // Plants the copy with Qt's own disk cache, in the directory the loader is about to
            // use. The block closes this cache before the loader opens its own.
            QNetworkDiskCache cache;
            cache.setCacheDirectory(dir);
            QNetworkCacheMetaData meta;
            meta.setUrl(url);
            meta.setSaveToDisk(true);
            QIODevice *device = cache.prepare(meta);
            QVERIFY(device);
            const QByteArray block(1024 * 1024, 'x');
            // The test with <= writes one block more than fits: were the limit two blocks, a third
            // would still be written. The copy is therefore over the limit whatever its value.
            for (qint64 written = 0; written <= ImageLoader::kMaxPictureBytes; written += block.size())
                device->write(block);
            cache.insert(device);
            // data() hands the device to the caller, who must delete it. The size is checked
            // because the cache may refuse or evict an entry, and the test would then pass with
            // nothing on disk.
            std::unique_ptr<QIODevice> kept{cache.data(url)};
            QVERIFY(kept && kept->size() > ImageLoader::kMaxPictureBytes);
        }
        m_backend.requests(true);
        ImageLoader loader(dir);
        QImage image;
        loader.load(url, this, [&image](const QImage &picture) { image = picture; });
        QTRY_VERIFY(!image.isNull());
        QCOMPARE(image.size(), QSize(155, 155));
        // One request shows that the planted copy did not answer.
        QCOMPARE(m_backend.requestsTo(path).size(), 1);
    }

    void badAddressFails()
    {
        ImageLoader loader(m_cacheDir.path());
        bool failed = false;
        // This address has neither scheme nor host. The failure still comes from the event loop
        // and not inside load(), and an empty success callback is accepted.
        loader.load(QUrl(QStringLiteral("not a url")), this, {}, [&failed] { failed = true; });
        QVERIFY(!failed);
        QTRY_VERIFY(failed);
    }

    void oneRequestForManyWaitersAndNoCallIntoAGoneReceiver()
    {
        const QString path = QStringLiteral("/images/small_image.svg");
        const QUrl url(m_backend.httpBase() + path);
        m_backend.requests(true);
        // The delay keeps the answer away while the waiters are added and two receivers are
        // deleted. Without it the picture could arrive before the deletes.
        m_backend.setFault(path, QJsonObject{{"delayMs", 200}}, 1);
        ImageLoader loader(m_cacheDir.path() + QStringLiteral("/waiters"));
        QSignalSpy loaded(&loader, &ImageLoader::loaded);
        int answers = 0;
        auto *gone = new QObject;
        loader.load(url, gone, [](const QImage &) { QFAIL("the receiver is gone"); });
        auto *label = new QLabel;
        loader.setImage(label, url, QPixmap());
        loader.load(url, this, [&answers](const QImage &) { ++answers; });
        // With no receiver there is no lifetime to follow, so the callback is called whenever the
        // picture comes.
        loader.load(url, nullptr, [&answers](const QImage &) { ++answers; });
        delete gone;
        delete label;
        // Four waiters were added. Those of the deleted object and the deleted label drop out,
        // which leaves two answers from one request.
        QTRY_COMPARE(answers, 2);
        QCOMPARE(loaded.size(), 1);
        QCOMPARE(m_backend.requestsTo(path).size(), 1);
    }

    void laterAddressWinsOnALabel()
    {
        ImageLoader loader(m_cacheDir.path() + QStringLiteral("/labels"));
        // The first address is held back so that its picture arrives after the second one's, the
        // order in which a stale answer could overwrite the label.
        m_backend.setFault(QStringLiteral("/images/NoDataImage.svg"), QJsonObject{{"delayMs", 200}}, 1);
        QLabel label;
        label.resize(0, 0);
        loader.setImage(&label, QUrl(m_backend.httpBase() + QStringLiteral("/images/NoDataImage.svg")),
                        QPixmap());
        loader.setImage(&label, QUrl(m_backend.httpBase() + QStringLiteral("/images/Load.svg")), QPixmap());
        QTRY_COMPARE(label.pixmap().size(), QSize(36, 36));
        // Asking for the slow address again gives a sign of its arrival. Only then does the
        // label's size tell something: 36 x 36 is the second picture, 155 x 155 would be the late
        // first one.
        bool first = false;
        loader.load(QUrl(m_backend.httpBase() + QStringLiteral("/images/NoDataImage.svg")), this,
                    [&first](const QImage &) { first = true; });
        QTRY_VERIFY(first);
        QCOMPARE(label.pixmap().size(), QSize(36, 36));
    }

    void applicationLoaderUsesTheCacheLocation()
    {
        // Has to come before the first instance() call, so that the loader takes its directory
        // from Qt's test location and not from the user's real cache.
        QStandardPaths::setTestModeEnabled(true);
        ImageLoader *loader = ImageLoader::instance();
        QCOMPARE(ImageLoader::instance(), loader);
        QCOMPARE(loader->cacheDirectory(),
                 QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/images"));
    }

private:
    // One backend serves the whole run, so a fault set for a path holds until it is used up or
    // cleared, also across tests.
    BackendProcess m_backend;
    QTemporaryDir m_cacheDir;
};

// Needs the variant with a GUI application, because labels and pixmaps are used.
QTEST_MAIN(TestImageLoader)
#include "tst_imageloader.moc"
