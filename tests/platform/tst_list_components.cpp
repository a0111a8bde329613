/*
 * Checks the list widgets one at a time and then together in a small paged list that answers its
 * own requests. Wheel and mouse events are made up and sent straight to the widgets, and the
 * results are read from state, geometry or single pixels of a grabbed picture. The expected values
 * of the paging tests follow from pages of 20 rows and 13 rows to a screen. The banner tests also
 * need a backend process, whose pictures arrive later through the event loop.
 */
#include "platform/net/ImageLoader.h"
#include "platform/ui/Animations.h"
#include "platform/ui/NamedImage.h"
#include "platform/ui/list/BannerCarouselView.h"
#include "platform/ui/list/EmptyListView.h"
#include "platform/ui/list/ListEndLabel.h"
#include "platform/ui/list/ListPaging.h"
#include "platform/ui/list/LoadMoreControl.h"
#include "platform/ui/list/NineSliceImageView.h"
#include "platform/ui/list/PullToRefreshControl.h"
#include "platform/ui/list/SwitchControl.h"
#include "platform/ui/list/TwoColourLabel.h"

#include "BackendProcess.h"
#include "Screenshots.h"

#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QtTest>

using namespace clawplay;

namespace {

constexpr int kRowHeight = 50;
constexpr int kPageSize = ListPaging::kPageSize;

// The example screen of a paged list: rows of 50 points, pages of 20, the pull-down and pull-up controls,
// the end label and the empty view, driven by the paging rule the list screens share.
class PagedListExample final : public QScrollArea
{
public:
    // The order matters at the end: ask() uses the empty view and the pull-down control without
    // checking them, so both must exist before the first call. The load-more control is checked,
    // because none exists until a reply shows that there is a next page.
    explicit PagedListExample(int total) : m_total(total)
    {
        resize(375, 667);
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *content = new QWidget;
        content->setStyleSheet(QStringLiteral("background: #ffffff;"));
        m_rows = new QVBoxLayout(content);
        m_rows->setContentsMargins(0, 0, 0, 0);
        m_rows->setSpacing(0);
        // The stretch stays the last item for good. It keeps a few rows together at the top, and
        // the footer and clearRows() count on its place.
        m_rows->addStretch(1);
        setWidget(content);
        m_empty = new EmptyListView(viewport());
        m_empty->hide();
        m_pullDown = new PullToRefreshControl(this, [this] {
            // Going back to page 1 is what makes ask() throw the old rows away; other pages are
            // appended.
            m_page = 1;
            ask();
        });
        ask();
    }

    int rowCount() const { return m_rowCount; }
    int requests() const { return m_requests; }
    int page() const { return m_page; }
    LoadMoreControl *loadMore() const { return m_loadMore; }
    PullToRefreshControl *pullDown() const { return m_pullDown; }
    ListEndLabel *endLabel() const { return m_endLabel; }
    EmptyListView *emptyView() const { return m_empty; }

protected:
    // The empty view sits on the viewport outside any layout, so its size has to follow by hand.
    // It is used unchecked and must exist when the first resize event comes.
    void resizeEvent(QResizeEvent *event) override
    {
        QScrollArea::resizeEvent(event);
        m_empty->setGeometry(viewport()->rect());
    }

private:
    // Whole rows only: 667 / 50 gives 13, the number the paging rule test uses as well.
    int rowsOnOneScreen() const { return height() / kRowHeight; }

    // Answers at once with the rows of the current page, as a reply from the server would.
    void ask()
    {
        ++m_requests;
        // The answer is there, so both controls stop showing that they wait before the rows
        // change.
        m_pullDown->endRefreshing();
        if (m_loadMore)
            m_loadMore->endRefreshing();
        if (m_page == 1)
            clearRows();
        // Page 3 of 45 rows starts at index 40 and stops at 45, not 60, so it adds five rows. With
        // a total of 0 the loop adds none and the empty view shows.
        const int first = (m_page - 1) * kPageSize;
        for (int i = first; i < qMin(m_total, first + kPageSize); ++i)
            addRow(i);
        m_empty->setVisible(m_rowCount == 0);
        // The old label goes before the rule is asked again, so at most one is in the list and it
        // always follows the newest rows.
        removeFooter();
        const qint64 pages = ListPaging::pageCount(m_total);
        if (ListPaging::showsEndLabel(m_page, pages, m_total, rowsOnOneScreen())) {
            // At the end there is nothing left to load. The QPointer turns null with the delete,
            // which is how loadMore() tells the tests that the control is gone.
            delete m_loadMore;
            m_endLabel = new ListEndLabel(375);
            // One before the last position, that is, after the rows and ahead of the stretch.
            m_rows->insertWidget(m_rows->count() - 1, m_endLabel);
        }
        if (ListPaging::hasNextPage(m_page, pages)) {
            delete m_loadMore;
            m_loadMore = new LoadMoreControl(this, [this] {
                // The page goes up before the request, since ask() reads m_page to choose the
                // rows.
                ++m_page;
                ask();
            });
        }
    }
    void clearRows()
    {
        // Stops with one item left, the stretch. takeAt() hands over the item but a layout item
        // does not own its widget, so both are deleted.
        while (m_rows->count() > 1) {
            QLayoutItem *item = m_rows->takeAt(0);
            delete item->widget();
            delete item;
        }
        // The label, if there was one, was a layout item too and has just been deleted with the
        // rows.
        m_endLabel = nullptr;
        m_rowCount = 0;
    }
    void removeFooter()
    {
        // Deleting a widget also takes it out of its layout, and deleting null does nothing, so no
        // check is needed.
        delete m_endLabel;
        m_endLabel = nullptr;
    }
    void addRow(int index)
    {
        auto *row = new QLabel(QStringLiteral("  第 %1 条记录     抓中娃娃 +1").arg(index + 1));
        row->setFixedHeight(kRowHeight);
        row->setStyleSheet(QStringLiteral("border-bottom: 1px solid #eeeeee; color: #494b4d;"));
        // Inserting at m_rowCount puts the row behind the other rows but ahead of a label and the
        // stretch. Record numbers are shown from 1 while the index starts at 0.
        m_rows->insertWidget(m_rowCount, row);
        ++m_rowCount;
    }

    int m_total;
    int m_page = 1;
    int m_requests = 0;
    int m_rowCount = 0;
    QVBoxLayout *m_rows;
    EmptyListView *m_empty;
    PullToRefreshControl *m_pullDown;
    // Guarded pointers, because these two are deleted and made again as pages come; the accessors
    // then return null rather than a dead address.
    QPointer<LoadMoreControl> m_loadMore;
    QPointer<ListEndLabel> m_endLabel;
};

// Sends one wheel event to the middle of the viewport. A delta of 120 is one notch; a positive one
// turns towards the top of the list, a negative one towards the end. sendEvent() returns after the
// event is handled, so callers can check the effect at once.
void wheel(QWidget *viewport, int delta)
{
    const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
    QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(viewport, &event);
}

// Each kind of slice has a colour of its own, so a single pixel of the stretched picture tells
// which slice was drawn there.
QPixmap sliceFixture()
{
    // 30 x 30: red corners of 10, green top and bottom edges, yellow sides, blue middle.
    QPixmap pixmap(30, 30);
    pixmap.fill(Qt::blue);
    QPainter painter(&pixmap);
    painter.fillRect(10, 0, 10, 10, Qt::green);
    painter.fillRect(10, 20, 10, 10, Qt::green);
    painter.fillRect(0, 10, 10, 10, Qt::yellow);
    painter.fillRect(20, 10, 10, 10, Qt::yellow);
    for (const QPoint corner : {QPoint(0, 0), QPoint(20, 0), QPoint(0, 20), QPoint(20, 20)})
        painter.fillRect(QRect(corner, QSize(10, 10)), Qt::red);
    return pixmap;
}

} // namespace

class TestListComponents : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The tests read visibility and state directly after a call, which a running animation
        // would still be changing.
        Animations::setEnabled(false);
        QVERIFY(m_cacheDir.isValid());
    }

    void endLabel()
    {
        ListEndLabel label(375);
        QCOMPARE(label.size(), QSize(375, 50));
        QCOMPARE(label.text(), QStringLiteral("———————— 我是有底线的 ————————"));
        QCOMPARE(label.baseFont().pixelSize(), 12);
        // With eight dashes and a space in front, the words start at 9. Positions 0 and 7 are then
        // the ends of the left run and 16 and 23 those of the right one, while 8 is the space
        // checked last.
        const int words = int(label.text().indexOf(QStringLiteral("我是有底线的")));
        for (int i : {0, 7, words + 6 + 1, int(label.text().size()) - 1}) {
            // Black with alpha 26 of 255, about a tenth.
            QCOMPARE(label.colourAt(i), QColor(0, 0, 0, 26));
            QVERIFY(!label.fontAt(i).bold());
        }
        for (int i = words; i < words + 6; ++i) {
            QCOMPARE(label.colourAt(i), QColor(170, 170, 170));
            QVERIFY(label.fontAt(i).bold());
            QCOMPARE(label.fontAt(i).pixelSize(), 12);
        }
        // The spaces between the runs keep the grey of the whole label.
        QCOMPARE(label.colourAt(words - 1), QColor(128, 128, 128));
    }

    void emptyView()
    {
        EmptyListView view;
        view.resize(375, 600);
        view.show();
        // The picture is centred across: (375 - 155) / 2 = 110. Its lower edge plus a gap of 18
        // puts the text at 303.
        QCOMPARE(view.imageView()->geometry(), QRect(110, 130, 155, 155));
        QVERIFY(!view.imageView()->pixmap().isNull());
        QVERIFY(NamedImage::exists(QStringLiteral("NoDataImage.png")));
        QCOMPARE(view.textLabel()->text(), QStringLiteral("暂无数据哦!"));
        QCOMPARE(view.textLabel()->y(), 130 + 155 + 18);
        QCOMPARE(view.textLabel()->font().pixelSize(), 14);
        QVERIFY(view.textLabel()->styleSheet().contains(QLatin1String("#a29f9f")));
        QCOMPARE(view.textLabel()->alignment(), Qt::AlignCenter);
    }

    void pullDownByWheelAndDrag()
    {
        // The first page of 20 rows is 1000 high in a window of 667, so the list can really be
        // scrolled away from its top.
        PagedListExample list(45);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        PullToRefreshControl *pull = list.pullDown();
        QCOMPARE(list.requests(), 1);

        // Away from the top the wheel only scrolls.
        list.verticalScrollBar()->setValue(200);
        wheel(list.viewport(), 240);
        QCOMPARE(pull->state(), PullToRefreshControl::State::Idle);
        list.verticalScrollBar()->setValue(0);

        bool ranWhileRefreshing = false;
        // This takes the place of the list's own block, which would call ask() and end the refresh
        // at once. The control now stays refreshing until the test ends it, so the busy state can
        // be looked at.
        pull->setRefreshingBlock([&] { ranWhileRefreshing = pull->isRefreshing(); });
        wheel(list.viewport(), 120);
        QVERIFY(ranWhileRefreshing);
        QCOMPARE(pull->stateText(), QStringLiteral("正在刷新数据中..."));
        QVERIFY(pull->isVisible());
        // No second refresh while one runs.
        QSignalSpy requested(pull, &PullToRefreshControl::refreshRequested);
        wheel(list.viewport(), 120);
        QCOMPARE(requested.size(), 0);
        pull->endRefreshing();
        QVERIFY(!pull->isVisible());

        // A drag must pass the threshold.
        QTest::mousePress(list.viewport(), Qt::LeftButton, {}, QPoint(100, 100));
        // A drag of 30 stays below the threshold: the control shows that it is being pulled, and
        // letting go returns it to idle without a request.
        QTest::mouseMove(list.viewport(), QPoint(100, 130));
        QCOMPARE(pull->state(), PullToRefreshControl::State::Pulling);
        QCOMPARE(pull->stateText(), QStringLiteral("下拉可以刷新"));
        QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, QPoint(100, 130));
        QCOMPARE(pull->state(), PullToRefreshControl::State::Idle);
        QCOMPARE(requested.size(), 0);

        QTest::mousePress(list.viewport(), Qt::LeftButton, {}, QPoint(100, 100));
        QTest::mouseMove(list.viewport(), QPoint(100, 100 + PullToRefreshControl::kThreshold + 5));
        QCOMPARE(pull->stateText(), QStringLiteral("松开立即刷新"));
        QTest::mouseRelease(list.viewport(), Qt::LeftButton, {},
                            QPoint(100, 100 + PullToRefreshControl::kThreshold + 5));
        // The spy was set up after the wheel refresh, so this one request is the drag's.
        QCOMPARE(requested.size(), 1);
        QVERIFY(pull->isRefreshing());
    }

    void pagesUntilTheEnd_data()
    {
        QTest::addColumn<int>("total");
        QTest::addColumn<QList<int>>("rowsPerReply"); // after each pull-up
        QTest::addColumn<bool>("endLabel");
        QTest::addColumn<bool>("empty");
        QTest::newRow("no rows") << 0 << QList<int>{0} << false << true;
        QTest::newRow("fits one screen") << 5 << QList<int>{5} << false << false;
        // All 20 rows come in one page, but they are more than the 13 that fit a screen, so the
        // end label shows. Five rows fit and get neither label nor empty view.
        QTest::newRow("one long page") << 20 << QList<int>{20} << true << false;
        QTest::newRow("21 rows") << 21 << QList<int>{20, 21} << true << false;
        QTest::newRow("three pages") << 45 << QList<int>{20, 40, 45} << true << false;
    }
    void pagesUntilTheEnd()
    {
        QFETCH(int, total);
        QFETCH(QList<int>, rowsPerReply);
        QFETCH(bool, endLabel);
        QFETCH(bool, empty);
        PagedListExample list(total);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        for (int reply = 0; reply < rowsPerReply.size(); ++reply) {
            QCOMPARE(list.rowCount(), rowsPerReply.at(reply));
            const bool last = reply == rowsPerReply.size() - 1;
            // While pages remain there is a control and no label, and after the last reply never a
            // control. For totals that fit one page it was not created in the first place.
            QCOMPARE(list.loadMore() != nullptr, !last);
            QCOMPARE(list.endLabel() != nullptr, last && endLabel);
            if (last)
                break;
            // Scrolling to the end asks once for the next page.
            QApplication::processEvents();
            // The events just handled let the layout grow with the new rows. Before that the
            // maximum would be the one of the shorter list, and the scroll would stop short of the
            // end.
            list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum());
            // Reply 0 is page 1, so the scroll after it must lead to page 2.
            QTRY_COMPARE(list.page(), reply + 2);
            QApplication::processEvents();
        }
        QCOMPARE(list.emptyView()->isVisible(), empty);
        // As many requests as replies: no scroll asked twice.
        QCOMPARE(list.requests(), int(rowsPerReply.size()));

        if (QTest::currentDataTag() == QLatin1String("21 rows")) {
            QApplication::processEvents();
            list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum());
            QVERIFY(!saveScreenshot(&list, QStringLiteral("PagedList")).isEmpty());
        } else if (empty) {
            QVERIFY(!saveScreenshot(&list, QStringLiteral("PagedListEmpty")).isEmpty());
        }
    }

    void loadMoreAsksOnceUntilEnded()
    {
        QScrollArea area;
        area.resize(375, 300);
        auto *content = new QWidget;
        // Taller than the area's 300, which gives the scroll bar a range and so an end to reach.
        content->setMinimumHeight(1000);
        area.setWidget(content);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        int asked = 0;
        auto *more = new LoadMoreControl(&area, [&asked] { ++asked; });
        area.verticalScrollBar()->setValue(area.verticalScrollBar()->maximum());
        QTRY_COMPARE(asked, 1);
        QVERIFY(more->isRefreshing() && more->isVisible());
        QCOMPARE(more->geometry().bottom(), area.viewport()->geometry().bottom());
        // Another turn towards the end while the first request is still open must not ask again;
        // after endRefreshing() the same turn does.
        wheel(area.viewport(), -120);
        QCOMPARE(asked, 1);
        more->endRefreshing();
        QVERIFY(!more->isVisible());
        wheel(area.viewport(), -120); // at the end again
        QCOMPARE(asked, 2);
        more->endRefreshing();
        delete more;
        // Setting a scroll bar to the value it has emits nothing, so it is moved away first. The
        // return to the end then is a real change, and nobody may react to it after the delete.
        area.verticalScrollBar()->setValue(0);
        area.verticalScrollBar()->setValue(area.verticalScrollBar()->maximum());
        QApplication::processEvents();
        QCOMPARE(asked, 2);
    }

    void pagingRule_data()
    {
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("page");
        QTest::addColumn<qint64>("pages");
        QTest::addColumn<bool>("next");
        QTest::addColumn<bool>("endLabel"); // with 13 rows on one screen
        QTest::newRow("empty") << 0ll << 1ll << 0ll << false << false;
        QTest::newRow("negative total") << -5ll << 1ll << 0ll << false << false;
        QTest::newRow("fits on one screen") << 13ll << 1ll << 1ll << false << false;
        QTest::newRow("one page, longer than the screen") << 14ll << 1ll << 1ll << false << true;
        QTest::newRow("exactly one page") << 20ll << 1ll << 1ll << false << true;
        QTest::newRow("page 1 of 2") << 21ll << 1ll << 2ll << true << false;
        QTest::newRow("page 2 of 2") << 21ll << 2ll << 2ll << false << true;
        QTest::newRow("exactly two pages") << 40ll << 2ll << 2ll << false << true;
        // No list holds more rows than an int counts: a larger total pages as that many.
        QTest::newRow("huge total") << 4'000'000'000'000ll << 1ll << 107'374'183ll << true << false;
    }
    void pagingRule()
    {
        QFETCH(qint64, total);
        QFETCH(qint64, page);
        QFETCH(qint64, pages);
        QFETCH(bool, next);
        QFETCH(bool, endLabel);
        // A started page counts as a whole one: 20 rows make 1 page and 21 make 2. The huge total
        // is cut to 2147483647 first, and divided by 20 that is 107374182.35, so 107374183 pages.
        QCOMPARE(ListPaging::pageCount(total), pages);
        QCOMPARE(ListPaging::hasNextPage(page, pages), next);
        // The label needs both the last page and more rows than the screen holds: 13 rows of 13 do
        // not show it, 14 do, and page 1 of 2 never does.
        QCOMPARE(ListPaging::showsEndLabel(page, pages, total, 13), endLabel);
    }

    // However many rows a reply holds, a list takes at most what it asked for, and never more than the cap.
    void pageCap_data()
    {
        QTest::addColumn<qsizetype>("received");
        QTest::addColumn<qint64>("asked");
        QTest::addColumn<qsizetype>("taken");
        // The result is the smallest of the rows received, the rows asked for and the cap. These
        // rows need the cap to lie between 20 and 5000.
        QTest::newRow("a page") << qsizetype(20) << 20ll << qsizetype(20);
        QTest::newRow("a short page") << qsizetype(7) << 20ll << qsizetype(7);
        QTest::newRow("more than asked") << qsizetype(5000) << 20ll << qsizetype(20);
        QTest::newRow("every row asked for")
            << qsizetype(5000) << 2147483647ll << qsizetype(ListPaging::kPageCap);
        // A page size of -1 sets no limit of its own, which leaves the cap.
        QTest::newRow("no page size") << qsizetype(5000) << -1ll << qsizetype(ListPaging::kPageCap);
        QTest::newRow("nothing") << qsizetype(0) << 20ll << qsizetype(0);
    }
    void pageCap()
    {
        QFETCH(qsizetype, received);
        QFETCH(qint64, asked);
        QFETCH(qsizetype, taken);
        QCOMPARE(ListPaging::rowsToTake(received, asked), taken);
    }

    void bannerCarousel()
    {
        BackendProcess backend;
        QVERIFY(backend.start());
        // Declared before the banner, which is given its address, and so destroyed after it.
        ImageLoader loader(m_cacheDir.path());
        QPixmap placeholder = NamedImage::pixmap(QStringLiteral("small_image.png"), QSize(375, 150));
        BannerCarouselView banner(QRect(0, 0, 375, 150), placeholder);
        banner.setImageLoader(&loader);
        banner.setAutoScrollTimeInterval(0); // by hand first
        // The middle address leads to no picture, so a failure sits between two that load.
        const QStringList urls{backend.httpBase() + QStringLiteral("/images/PushAlervBgLogo.svg"),
                               backend.httpBase() + QStringLiteral("/images/NoSuchBanner.png"),
                               backend.httpBase() + QStringLiteral("/images/icon_christmas_day.svg")};
        banner.setImageURLStringsGroup(urls);
        QCOMPARE(banner.geometry(), QRect(0, 0, 375, 150));
        QCOMPARE(banner.pictureAt(0).toImage(), placeholder.toImage());
        // The placeholder is there from the start, so a difference from it is the sign that the
        // picture has come.
        QTRY_VERIFY(banner.pictureAt(0).toImage() != placeholder.toImage());
        QTRY_VERIFY(banner.pictureAt(2).toImage() != placeholder.toImage());
        // A picture that does not load keeps the placeholder.
        QCOMPARE(banner.pictureAt(1).toImage(), placeholder.toImage());

        banner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&banner));
        QVERIFY(!saveScreenshot(&banner, QStringLiteral("BannerCarousel")).isEmpty());
        QList<int> taps;
        banner.setClickItemOperationBlock([&taps](int index) { taps << index; });
        QTest::mouseClick(&banner, Qt::LeftButton, {}, QPoint(100, 75));
        // A swipe to the left turns to the next picture and is no tap.
        QTest::mousePress(&banner, Qt::LeftButton, {}, QPoint(300, 75));
        QTest::mouseRelease(&banner, Qt::LeftButton, {}, QPoint(200, 75));
        QCOMPARE(banner.currentIndex(), 1);
        QTest::mouseClick(&banner, Qt::LeftButton, {}, QPoint(100, 75));
        // Two taps, on pages 0 and 1; the swipe between them added none.
        QCOMPARE(taps, QList<int>({0, 1}));

        // Turning by itself, round to the start.
        QSignalSpy turned(&banner, &BannerCarouselView::currentIndexChanged);
        banner.setAutoScrollTimeInterval(0.02);
        QVERIFY(banner.isAutoScrolling());
        QTRY_VERIFY(turned.size() >= 2);
        // From page 1 the next turn goes to 2 and the one after it back to 0, as there are three
        // pictures.
        QCOMPARE(turned.at(0).at(0).toInt(), 2);
        QCOMPARE(turned.at(1).at(0).toInt(), 0);

        // Hidden, it does not turn; back on screen, it does again.
        banner.hide();
        QVERIFY(!banner.isAutoScrolling());
        banner.show();
        QVERIFY(banner.isAutoScrolling());
    }

    void bannerRightSwipeFromTheFirstPage()
    {
        // Page 0 a picture, page 1 the placeholder. A swipe to the right on page 0 brings page 1 (round
        // the end) in from the left, following the finger.
        BackendProcess backend;
        QVERIFY(backend.start());
        ImageLoader loader(m_cacheDir.path());
        QPixmap placeholder = NamedImage::pixmap(QStringLiteral("small_image.png"), QSize(375, 150));
        BannerCarouselView banner(QRect(0, 0, 375, 150), placeholder);
        banner.setImageLoader(&loader);
        banner.setAutoScrollTimeInterval(0);
        banner.setImageURLStringsGroup({backend.httpBase() + QStringLiteral("/images/PushAlervBgLogo.svg"),
                                        backend.httpBase() + QStringLiteral("/images/NoSuchBanner.png")});
        // The pages must differ before they are grabbed. With the placeholder on both, no pixel
        // could tell them apart.
        QTRY_VERIFY(banner.pictureAt(0).toImage() != placeholder.toImage());
        banner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&banner));
        // Both pages are grabbed at rest, without a turn, as the pattern for the frame caught
        // midway. The banner then goes back to page 0, where the swipe begins.
        const QImage first = banner.grab().toImage();
        banner.scrollToIndex(1, false);
        const QImage second = banner.grab().toImage();
        banner.scrollToIndex(0, false);

        // Stop the turn a little way in and look at it.
        auto *turn = banner.findChild<QVariantAnimation *>();
        QVERIFY(turn);
        // Pauses at the first value past a tenth, so that part of each page is in view. The exact
        // value depends on timing and is read afterwards.
        connect(turn, &QVariantAnimation::valueChanged, turn, [turn](const QVariant &value) {
            if (value.toReal() > 0.1)
                turn->pause();
        });
        QTest::mousePress(&banner, Qt::LeftButton, {}, QPoint(100, 40));
        QTest::mouseRelease(&banner, Qt::LeftButton, {}, QPoint(200, 40));
        // The index names the new page as soon as the finger lifts, before the turn is over. With
        // two pages a swipe either way ends on 1, so only the picture can show the direction.
        QCOMPARE(banner.currentIndex(), 1);
        QTRY_COMPARE(turn->state(), QAbstractAnimation::Paused);
        // At a value of 0.12 the shift is 45 of 375. Column 1 of the frame should then be column
        // 331 of the incoming page; had the old page moved left, it would be column 46 of that
        // one.
        const int shift = qRound(turn->currentValue().toReal() * banner.width());
        const QImage frame = banner.grab().toImage();
        // The strip at the left edge is the incoming page's right end, not the old page moving left.
        int fromIncoming = 0;
        int fromOld = 0;
        // Steps of 5 from 5 to 95 give 19 samples. All must match the incoming page, while some
        // may match the old one too, where the pictures happen to have the same colour.
        for (int y = 5; y < 100; y += 5) {
            fromIncoming += frame.pixel(1, y) == second.pixel(banner.width() - shift + 1, y);
            fromOld += frame.pixel(1, y) == first.pixel(1 + shift, y);
        }
        QVERIFY2(fromIncoming == 19 && fromOld < 19,
                 qPrintable(QStringLiteral("%1 %2").arg(fromIncoming).arg(fromOld)));
    }

    void switchControl()
    {
        SwitchControl control;
        control.setOnTintColor(QColor(0x63, 0xc6, 0xd3));
        QCOMPARE(control.size(), QSize(51, 31));
        QVERIFY(!control.isOn());
        QSignalSpy toggled(&control, &SwitchControl::toggled);
        QTest::mouseClick(&control, Qt::LeftButton);
        QVERIFY(control.isOn());
        QCOMPARE(toggled.size(), 1);
        control.setOn(false);
        QVERIFY(!control.isOn());
        control.setOn(true);
        // Another size than the 51 x 31 it starts with, so the drawing has to follow the widget.
        // The sampled pixel is at the left end, at half height, where the tint shows when the
        // switch is on.
        control.resize(60, 30);
        const QImage on = control.grab().toImage();
        QCOMPARE(QColor(on.pixel(8, 15)), QColor(0x63, 0xc6, 0xd3));
        QVERIFY(!saveScreenshot(&control, QStringLiteral("SwitchControl")).isEmpty());
    }

    void nineSlice()
    {
        // The margins of 10 match the fixture's coloured corners exactly; others would mix colours
        // within a slice.
        NineSliceImageView view(sliceFixture(), QMargins(10, 10, 10, 10));
        view.resize(100, 60);
        const QImage image = view.grab().toImage();
        // Corners keep their 10 pixels at 100 x 60: (9, 9) is the last pixel of the upper left
        // one, and (90, 50) the first of the lower right one.
        for (const QPoint corner :
             {QPoint(2, 2), QPoint(97, 2), QPoint(2, 57), QPoint(97, 57), QPoint(9, 9), QPoint(90, 50)})
            QCOMPARE(QColor(image.pixel(corner)), QColor(Qt::red));
        QCOMPARE(QColor(image.pixel(50, 2)), QColor(Qt::green));
        QCOMPARE(QColor(image.pixel(50, 57)), QColor(Qt::green));
        QCOMPARE(QColor(image.pixel(50, 30)), QColor(Qt::blue));
        QCOMPARE(QColor(image.pixel(2, 30)), QColor(Qt::yellow)); // the sides stretch down
        QCOMPARE(QColor(image.pixel(97, 30)), QColor(Qt::yellow));
        // Caps larger than the target shrink instead of overlapping.
        view.resize(12, 12);
        const QImage small = view.grab().toImage();
        // At 12 x 12 two caps of 10 need 20 and do not fit, yet the corner must still be drawn.
        QCOMPARE(QColor(small.pixel(0, 0)), QColor(Qt::red));
    }

    void twoColourLabel()
    {
        TwoColourLabel label;
        label.setBaseColour(QColor(0x49, 0x4b, 0x4d));
        label.setText(QStringLiteral("共 3 件，需 30 币"));
        // The text has 12 characters with a 3 at positions 2 and 8. The second belongs to 30, so
        // its 0 at position 9 keeps the base colour: matching goes by characters, not by whole
        // numbers.
        label.setHighlight(QStringLiteral("3"), QColor(0xff, 0x7a, 0x65));
        QCOMPARE(label.colourAt(0), QColor(0x49, 0x4b, 0x4d));
        QCOMPARE(label.colourAt(2), QColor(0xff, 0x7a, 0x65));
        QCOMPARE(label.colourAt(8), QColor(0xff, 0x7a, 0x65)); // every occurrence
        QCOMPARE(label.colourAt(9), QColor(0x49, 0x4b, 0x4d));
        label.addStyledRange(100, 3, Qt::red, label.baseFont()); // out of range: ignored
        // Position 12 is just past the end, and reading it gives the base colour.
        QCOMPARE(label.colourAt(12), QColor(0x49, 0x4b, 0x4d));
        label.setText(QStringLiteral("新文字"));
        QCOMPARE(label.colourAt(0), QColor(0x49, 0x4b, 0x4d));
        QVERIFY(label.sizeHint().width() > 0);
    }

private:
    // Shared by both banner tests, so the second may get its picture from disk. Its wait holds for
    // either source.
    QTemporaryDir m_cacheDir;
};

QTEST_MAIN(TestListComponents)
#include "tst_list_components.moc"
