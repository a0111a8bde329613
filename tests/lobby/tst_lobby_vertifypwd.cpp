// The private-room password dialog on the phone window: its title keeps to the panel, whole (no stroke of
// the name or of "的私密房间" cut off), whatever the panel's width and the owner's name; the enter button
// hands the typed text, empty or not, to the owner.
#include "Screenshots.h"

#include "lobby/AspectImageView.h"
#include "lobby/VertifyPwdView.h"
#include "platform/ui/ScreenMetrics.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QtTest>

namespace {

// Where a picture has ink (the title's text is #4c5256 on white).
QRect inkOf(const QImage &image)
{
    QRect ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 200)
                ink |= QRect(x, y, 1, 1);
        }
    }
    return ink;
}

// The title as the label draws it, and as the same text draws with all the room it wants.
QImage drawn(QLabel *label)
{
    QImage image(label->size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    label->render(&image);
    return image;
}

QImage drawnUnclipped(QLabel *label)
{
    QLabel free;
    free.setFont(label->font());
    free.setTextFormat(Qt::RichText);
    free.setText(label->text());
    free.setStyleSheet(QStringLiteral("background: white;"));
    free.resize(free.sizeHint() + QSize(20, 20));
    QImage image(free.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    free.render(&image);
    return image;
}

QString plainText(const QLabel *label)
{
    QTextDocument document;
    document.setHtml(label->text());
    return document.toPlainText();
}

} // namespace

class TestVertifyPwdView : public QObject
{
    Q_OBJECT
private slots:
    void titleStaysWholeInThePanel_data()
    {
        QTest::addColumn<int>("panelWidth");
        QTest::addColumn<QString>("name");
        const int screen = clawplay::ScreenMetrics::current().width;
        // The content's own width (32 + 215 + 32), the screen's less a margin, the whole screen.
        for (int width : {279, screen - 40, screen}) {
            const QByteArray panel = QByteArray::number(width);
            QTest::newRow(panel + " no name") << width << QString();
            QTest::newRow(panel + " short name") << width << QStringLiteral("娃娃主播");
            QTest::newRow(panel + " long name")
                << width << QStringLiteral("一个名字非常非常长的娃娃机房间主人啊");
            QTest::newRow(panel + " markup") << width << QStringLiteral("<b>主播</b>");
        }
    }

    void titleStaysWholeInThePanel()
    {
        QFETCH(int, panelWidth);
        QFETCH(QString, name);
        QWidget window;
        window.resize(clawplay::ScreenMetrics::current().width, clawplay::ScreenMetrics::current().height);
        auto *dialog = new VertifyPwdView(QRect(20, 180, panelWidth, 230), QString(), name, &window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QLabel *title = dialog->titleLabel();

        // Inside the panel, right of the avatar.
        QVERIFY2(dialog->rect().contains(title->geometry()),
                 qPrintable(QStringLiteral("title at %1,%2 %3x%4 in a %5 wide panel")
                                .arg(title->x())
                                .arg(title->y())
                                .arg(title->width())
                                .arg(title->height())
                                .arg(panelWidth)));
        QVERIFY(title->x() >= dialog->avatarView()->geometry().right());
        // The text's ink keeps clear of the label's edges (nothing cut off) and is as large as the same
        // text's ink when it has all the room it wants.
        const QRect ink = inkOf(drawn(title));
        const QRect freeInk = inkOf(drawnUnclipped(title));
        const QString where = QStringLiteral("ink %1,%2 %3x%4 in %5x%6, free ink %7x%8")
                                  .arg(ink.x())
                                  .arg(ink.y())
                                  .arg(ink.width())
                                  .arg(ink.height())
                                  .arg(title->width())
                                  .arg(title->height())
                                  .arg(freeInk.width())
                                  .arg(freeInk.height());
        QVERIFY2(!ink.isEmpty() && ink.top() > 0 && ink.bottom() < title->height() - 1 &&
                     ink.right() < title->width() - 1,
                 qPrintable(where));
        QVERIFY2(ink.height() >= freeInk.height() - 1, qPrintable(where));
        // The words are always there whole; a name is shown as text, cut short only when it is too long.
        const QString text = plainText(title);
        QVERIFY(text.endsWith(QStringLiteral("的私密房间")));
        if (name.isEmpty())
            QCOMPARE(text, QStringLiteral("的私密房间"));
        else if (name.size() <= 4)
            QCOMPARE(text, name + QStringLiteral("的私密房间"));
        else if (name.startsWith(QLatin1Char('<')))
            QVERIFY(text.startsWith(QStringLiteral("<b>")));
        saveScreenshot(&window, QStringLiteral("VertifyPwdView_%1_%2")
                                    .arg(panelWidth)
                                    .arg(QString::fromLatin1(QTest::currentDataTag())
                                             .section(' ', 1)
                                             .replace(QLatin1Char(' '), QLatin1Char('_'))));
    }

    void enterHandsOverTheTypedText_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("empty") << QString();
        QTest::newRow("password") << QStringLiteral("abc123");
    }

    void enterHandsOverTheTypedText()
    {
        QFETCH(QString, typed);
        VertifyPwdView dialog(QRect(0, 0, 279, 230), QString(), QStringLiteral("主播"));
        dialog.show();
        QStringList handed;
        dialog.setVertifyPassEventBlock([&handed](const QString &password) { handed.append(password); });
        QTest::keyClicks(dialog.passwordField(), typed);
        QCOMPARE(dialog.passwordField()->echoMode(), QLineEdit::Password);
        QTest::mouseClick(dialog.enterButton(), Qt::LeftButton);
        QCOMPARE(handed, QStringList{typed});
        // The dialog does not close itself.
        QVERIFY(dialog.isVisible());
    }
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestVertifyPwdView test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_lobby_vertifypwd.moc"
