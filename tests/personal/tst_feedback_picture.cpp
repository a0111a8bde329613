// The feedback picture: sent as it is when its full-quality JPEG fits in 1 MiB, else brought under the
// limit by scaling and a quality floor, ending for every picture.
#include "personal/FeedBackCtrl.h"

#include <QImage>
#include <QRandomGenerator>
#include <QtTest>

class FeedbackPictureTest : public QObject
{
    Q_OBJECT
private slots:
    void encoding_data();
    void encoding();
};

// Random pixels hardly compress as JPEG, which makes pictures that stay large. The fixed seed
// gives the same pixels on each run, so the sizes are repeatable.
static QImage noise(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < height; ++y) {
        // Written a row at a time as 32-bit pixels; the top byte is forced to ff because
        // Format_RGB32 expects it so.
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = random.generate() | 0xff000000u;
    }
    return image;
}

void FeedbackPictureTest::encoding_data()
{
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<bool>("unchanged");
    QImage flat(800, 600, QImage::Format_RGB32);
    flat.fill(QColor(0x40, 0x80, 0xc0));
    QTest::newRow("a small picture goes at full quality") << flat << true;
    // 3000 x 2000 is 6 million noisy pixels; the next row has 2.25 million.
    QTest::newRow("a large noisy picture is brought under the limit") << noise(3000, 2000) << false;
    QTest::newRow("noise even at a sensible size") << noise(1500, 1500) << false;
}

void FeedbackPictureTest::encoding()
{
    QFETCH(QImage, picture);
    QFETCH(bool, unchanged);
    const QByteArray jpeg = FeedBackCtrl::jpegForUpload(picture);
    QVERIFY(!jpeg.isEmpty());
    QVERIFY(jpeg.size() <= FeedBackCtrl::kMaxPictureBytes);
    QImage decoded;
    QVERIFY(decoded.loadFromData(jpeg, "JPEG"));
    // No picture here is taller than wide, so its width is its longer side and the result may not
    // be enlarged beyond it.
    QVERIFY(qMax(decoded.width(), decoded.height()) <= qMax(FeedBackCtrl::kMaxPictureSide, picture.width()));
    // An unchanged picture keeps its dimensions; a reduced one must keep more than 256 pixels, so
    // shrinking it to a speck does not pass.
    if (unchanged)
        QCOMPARE(decoded.size(), picture.size());
    else
        QVERIFY(decoded.width() * decoded.height() > 16 * 16);
    // A null image gives no bytes at all, which a caller can tell from a real JPEG.
    QVERIFY(FeedBackCtrl::jpegForUpload(QImage()).isEmpty());
}

QTEST_MAIN(FeedbackPictureTest)
#include "tst_feedback_picture.moc"
