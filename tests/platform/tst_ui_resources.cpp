#include "platform/ui/LocalizedStrings.h"
#include "platform/ui/NamedImage.h"
#include "platform/ui/ScreenRegistry.h"
#include "platform/ui/ViewController.h"

#include <QDirIterator>
#include <QTest>

using namespace clawplay;

namespace {

// A type of its own lets a dynamic_cast tell it from a plain ViewController.
class RegisteredScreen : public ViewController
{
};

// Counts pixels with any alpha above 0, so faint, half-transparent edges count as well.
int opaquePixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    }
    return count;
}

} // namespace

class TestResources : public QObject
{
    Q_OBJECT

private slots:
    // The list of missing names is shared by the whole process, and several tests expect it to
    // start empty.
    void init() { NamedImage::clearMissingNames(); }

    void resolvesPictureNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");
        QTest::newRow("png name") << "Nav_BgImg.png"
                                  << ":/images/Nav_BgImg.svg";
        QTest::newRow("bare name") << "Nav_BgImg"
                                   << ":/images/Nav_BgImg.svg";
        // Both the @2x mark and the .png ending are dropped before the SVG is looked up.
        QTest::newRow("retina name") << "edit_profile_back@2x.png"
                                     << ":/images/edit_profile_back.svg";
        QTest::newRow("svg name") << "edit_profile_back.svg"
                                  << ":/images/edit_profile_back.svg";
        QTest::newRow("resource path") << ":/images/Nav_BgImg.svg"
                                       << ":/images/Nav_BgImg.svg";
        QTest::newRow("unknown") << "NoSuchPicture.png"
                                 << "";
        QTest::newRow("empty") << ""
                               << "";
        // A name must not lead out of the picture folder, even towards a resource that may exist.
        QTest::newRow("climbing out") << "../strings/zh-Hans"
                                      << "";
    }

    void resolvesPictureNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, path);
        QCOMPARE(NamedImage::resourcePath(name), path);
        // An empty path in the table stands for a name that does not resolve, so exists() must
        // agree with it.
        QCOMPARE(NamedImage::exists(name), !path.isEmpty());
    }

    void rendersAtAskedSize()
    {
        QCOMPARE(NamedImage::intrinsicSize("Nav_BgImg.png"), QSize(375, 64));
        QCOMPARE(NamedImage::intrinsicSize("edit_profile_back.png"), QSize(30, 30));

        const QPixmap own = NamedImage::pixmap("edit_profile_back.png");
        // The size is compared in device-independent units, so the check holds on screens with any
        // pixel ratio.
        QCOMPARE(own.deviceIndependentSize().toSize(), QSize(30, 30));
        const QPixmap small = NamedImage::pixmap("edit_profile_back.png", QSize(15, 15));
        QCOMPARE(small.deviceIndependentSize().toSize(), QSize(15, 15));

        // Keeping the aspect, a square picture in a wide box is centred with empty sides.
        const QImage wide = NamedImage::pixmap("edit_profile_back.png", QSize(90, 30), Qt::KeepAspectRatio)
                                .toImage()
                                .scaled(90, 30);
        // The 30 by 30 picture is centred in a box 90 wide and fills x 30 to 59. Columns 0 to 28
        // must be empty; column 29, right beside the picture, is not checked. The image was first
        // scaled to 90 by 30 so that these numbers hold at any pixel ratio.
        QCOMPARE(opaquePixels(wide.copy(0, 0, 29, 30)), 0);
        QVERIFY(opaquePixels(wide.copy(30, 0, 30, 30)) > 0);
        // Stretched, the bar background covers its whole box.
        const QImage bar = NamedImage::pixmap("Nav_BgImg.png", QSize(500, 64)).toImage();
        // Counted in the image's own pixels, so it holds whatever the pixel ratio is.
        QCOMPARE(opaquePixels(bar), bar.width() * bar.height());
        QVERIFY(NamedImage::missingNames().isEmpty());
    }

    void missingPictureIsVisibleAndRecorded()
    {
        const QPixmap pixmap = NamedImage::pixmap("GoneAway.png", QSize(20, 10));
        QCOMPARE(pixmap.deviceIndependentSize().toSize(), QSize(20, 10));
        const QImage image = pixmap.toImage();
        // A missing picture is drawn in magenta at the size asked for, which makes it plain to
        // see.
        QCOMPARE(image.pixelColor(0, 0).rgb(), QColor(255, 0, 255).rgb());
        NamedImage::pixmap("GoneAway.png");
        NamedImage::icon("AlsoGone.png");
        // Names are listed as they were asked for, in order of first use and once each:
        // GoneAway.png was requested twice.
        QCOMPARE(NamedImage::missingNames(), QStringList({"GoneAway.png", "AlsoGone.png"}));
        // Even an empty name gives a pixmap that can be drawn.
        QVERIFY(!NamedImage::pixmap("").isNull());
        QVERIFY(!NamedImage::intrinsicSize("GoneAway.png").isValid());
        NamedImage::clearMissingNames();
        QVERIFY(NamedImage::missingNames().isEmpty());
    }

    void everyPictureDraws()
    {
        QDirIterator it(":/images");
        int count = 0;
        while (it.hasNext()) {
            const QString path = it.next();
            // Each file is asked for under a .png name, so that Nav_BgImg.svg becomes
            // Nav_BgImg.png and the name lookup is tested along with the drawing.
            const QString name = QFileInfo(path).completeBaseName() + ".png";
            QVERIFY2(NamedImage::intrinsicSize(name).isValid(), qPrintable(name));
            const QImage image = NamedImage::pixmap(name, QSize(40, 40)).toImage();
            QVERIFY2(opaquePixels(image) > 0, qPrintable(name + " draws nothing"));
            ++count;
        }
        // Without this the test would pass on an empty folder, as the loop would have nothing to
        // check.
        QVERIFY(count >= 2);
        QVERIFY(NamedImage::missingNames().isEmpty());
    }

    void localisedStrings()
    {
        QCOMPARE(localizedString("tip"), QStringLiteral("提示"));
        QCOMPARE(localizedString("ok"), QStringLiteral("确定"));
        QVERIFY(!localizedString("networt_fail").isEmpty());
        LocalizedStrings &strings = LocalizedStrings::instance();
        // The table is one shared instance, so keys missed earlier would spoil the comparison
        // below.
        strings.clearMissingKeys();
        QCOMPARE(localizedString("no_such_key"), QString());
        QVERIFY(!localizedString("no_such_key").isNull() || localizedString("no_such_key").isEmpty());
        // The key was looked up more than once but is listed once.
        QCOMPARE(strings.missingKeys(), QStringList{"no_such_key"});
        for (const QString &key : strings.keys())
            QVERIFY2(!strings.text(key).trimmed().isEmpty(), qPrintable(key));
        // An unreadable table keeps the current one.
        QVERIFY(!strings.load(":/strings/none.json"));
        // The failed load must leave the earlier texts in place.
        QCOMPARE(localizedString("tip"), QStringLiteral("提示"));
    }

    // The registry is one shared instance, so the test starts by making sure the name is free and
    // removes it at the end.
    void screenRegistry()
    {
        ScreenRegistry &registry = ScreenRegistry::instance();
        QVERIFY(!registry.contains("RegisteredScreen"));
        QCOMPARE(registry.create("RegisteredScreen"), nullptr);
        registry.registerScreen<RegisteredScreen>("RegisteredScreen");
        QVERIFY(registry.contains("RegisteredScreen"));
        // create() hands the new screen to the caller, who must delete it; each call makes another
        // object.
        std::unique_ptr<ViewController> first(registry.create("RegisteredScreen"));
        std::unique_ptr<ViewController> second(registry.create("RegisteredScreen"));
        QVERIFY(dynamic_cast<RegisteredScreen *>(first.get()));
        QVERIFY(first != second);

        int made = 0;
        // Registering a name again replaces its factory, as the count of 1 below shows.
        registry.registerScreen("RegisteredScreen", [&made]() -> ViewController * {
            ++made;
            return new ViewController;
        });
        std::unique_ptr<ViewController> third(registry.create("RegisteredScreen"));
        QCOMPARE(made, 1);
        QVERIFY(registry.names().contains("RegisteredScreen"));
        // An empty name is not registered.
        registry.registerScreen("", [] { return new ViewController; });
        QVERIFY(!registry.contains(""));
        // The factory holds a reference to the local variable made, so it must not stay registered
        // after this function returns.
        registry.unregisterScreen("RegisteredScreen");
        QVERIFY(!registry.contains("RegisteredScreen"));
    }
};

QTEST_MAIN(TestResources)
#include "tst_ui_resources.moc"
