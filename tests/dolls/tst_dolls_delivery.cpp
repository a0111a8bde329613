// A won doll's detail, its exchange for points, the delivery address entered with the area picker, and
// the shipping request paid in coins or points, against the local back-end.
#include "DollsHarness.h"
#include "LaunchHarness.h"
#include "ReplyWatch.h"

#include "dolls/CappedTextView.h"
#include "dolls/ChinaPlckerView.h"
#include "dolls/DollDetailContainerCtrl.h"
#include "dolls/DollDetailCtrl.h"
#include "dolls/DollListArea.h"
#include "dolls/DollScreens.h"
#include "dolls/MyDollCell.h"
#include "dolls/MyDollCtrl.h"
#include "dolls/NewAddContainerCtrl.h"
#include "dolls/NewAddCtrl.h"
#include "dolls/ReqSendCell.h"
#include "dolls/ReqSendCtrl.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/list/ListEndLabel.h"
#include "platform/ui/list/ListPaging.h"
#include "services/ConfigModel.h"
#include "signin/SignInScreens.h"
#include "wallet/MyCoinCtrl.h"
#include "widgets/CustomAlert.h"
#include "widgets/MaskView.h"

#include <QClipboard>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

#include <limits>

using namespace clawplay;

namespace {

// Ids are strings because the label on the detail and the `dollId` and `dollIds` in the request
// bodies are compared as text; they must match the back-end's seeded won dolls.
const QString kStoredDoll = QStringLiteral("1");    // 皮卡丘, kept (60 points)
const QString kSecondDoll = QStringLiteral("2");    // 小黄鸭, kept
const QString kShippedDoll = QStringLiteral("4");   // 小熊维尼, shipped
const QString kExchangedDoll = QStringLiteral("3"); // 机器猫, exchanged

// Collects the text of labels that Qt counts as visible. That includes a label scrolled or clipped
// out of view, so checks that something is really on screen use `visibleRect` instead. Callers
// look for whole strings, so a label holding extra text does not match.
QStringList visibleTexts(QWidget *root)
{
    QStringList texts;
    for (QLabel *label : root->findChildren<QLabel *>()) {
        if (label->isVisible())
            texts.append(label->text());
    }
    return texts;
}

} // namespace

// Qt Test runs `initTestCase` once, then `init` and `cleanup` around each test and each data row.
// One harness serves the whole class, so a test may change the back-end state, the balances and
// the screen stack as long as `init` can put them back.
class DollsDeliveryTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void detailOfAStoredDoll();
    void shippedDollOffersCopy();
    void exchangeForPoints_data();
    void exchangeForPoints();
    void addressEnteredWithPickerAndSaved();
    void addressFormChecks();
    void shippingRequest_data();
    void shippingRequest();
    void shortBalanceOnTheSheet();
    void shortBalanceRejectedByServer();
    void sheetShowsStoredPostage();
    void stalePostageReplyDropped();
    void shortageFollowsEveryPostageReply();
    void longListPagesFromTheBackEnd();
    void oversizedListReplyIsCapped();
    void nothingSelectedSendsNothing();

private:
    // These helpers sit outside the `private slots` section because Qt Test would otherwise run
    // those without arguments as tests of their own. The ones that open a screen return null on
    // failure, and the tests check that first.
    MyDollCtrl *openGrid();
    DollDetailCtrl *openDetail(const QString &dollId);
    // The shipping request opened from the detail of the first stored doll, once its list (of
    // `storedDolls` on the first page), its address and its first postage arrived.
    ReqSendCtrl *openShipping(bool withAddress, int storedDolls = 2);
    // Accepts a null `detail`, so the result of `openDetail` can be passed straight in.
    ReqSendCtrl *tapShipping(DollDetailCtrl *detail);
    void storeAddress();
    CustomAlert *visibleAlert() const;
    void saveAddress();
    void selectRows(ReqSendCtrl *send, int count);
    DollsHarness m_app;
};

void DollsDeliveryTest::initTestCase()
{
    QVERIFY(m_app.start());
    registerSignInScreens();
    registerDollScreens();
}

void DollsDeliveryTest::init()
{
    m_app.reset();
    // The detail test depends on there being exactly four notes here: the first three are joined
    // into one label with two line breaks, and the fourth goes into the label below.
    ConfigModel::shareInstance()->initWithData(QJsonObject{
        {QStringLiteral("otherInfo"),
         QJsonObject{
             {QStringLiteral("expressInfo"),
              QJsonArray{QStringLiteral("1. 满两个娃娃包邮"), QStringLiteral("2. 48小时内发货"),
                         QStringLiteral("3. 偏远地区不包邮"), QStringLiteral("如有疑问请联系客服")}}}}});
}

// Runs after a failed test as well, so an alert left open halfway cannot cover the window or be
// picked up by `visibleAlert` in the next test. Message alerts and `CustomAlert` views are
// separate kinds and are closed separately.
void DollsDeliveryTest::cleanup()
{
    LaunchHarness::closeAlerts();
    for (CustomAlert *alert : m_app.window()->findChildren<CustomAlert *>())
        alert->hideCustomAlert();
}

MyDollCtrl *DollsDeliveryTest::openGrid()
{
    auto *grid = new MyDollCtrl;
    // `wait` succeeds on a signal emitted while it is waiting, so this relies on the list reply
    // arriving through the event loop after `push` has returned.
    QSignalSpy replied(grid, &MyDollCtrl::listReplied);
    m_app.push(grid);
    return replied.wait(10000) ? grid : nullptr;
}

// Walks the path a player takes: grid, cell, detail. It pushes a new grid each time, and after the
// first call that grid is at index 1 of the navigation stack, where the exchange and shipping
// tests look it up. A doll that has no cell in the grid gives null.
DollDetailCtrl *DollsDeliveryTest::openDetail(const QString &dollId)
{
    MyDollCtrl *grid = openGrid();
    if (!grid)
        return nullptr;
    for (MyDollCell *cell : grid->cells()) {
        if (MyDollModel::shown(cell->model()->dollId()) != dollId)
            continue;
        // The tap needs a point inside the window, so a cell further down is scrolled into view
        // first.
        grid->collectionView()->ensureWidgetVisible(cell);
        if (!m_app.tap(cell))
            return nullptr;
        // The push has to be finished before `top` is read, so that the new screen is the one
        // returned.
        m_app.nav()->finishTransition();
        auto *container = qobject_cast<DollDetailContainerCtrl *>(m_app.top());
        if (!container)
            return nullptr;
        // Waiting for the postage reply means callers can read the stored postage and balances at
        // once, and no reply from this screen is left to disturb a later step.
        QSignalSpy postage(container->detail(), &DollDetailCtrl::postFeeReplied);
        if (!postage.wait(10000))
            return nullptr;
        return container->detail();
    }
    return nullptr;
}

// Writes the address straight into the back-end under the player's id, without going through the
// form. It has to run before the shipping screen opens, because that screen asks for the address
// as it is shown.
void DollsDeliveryTest::storeAddress()
{
    m_app.backend().setState(
        {{QStringLiteral("addresses"),
          QJsonObject{{QString::fromLatin1(DollsHarness::kPlayer),
                       QJsonObject{{QStringLiteral("realName"), QStringLiteral("张三")},
                                   {QStringLiteral("phoneNumber"), QStringLiteral("13800000001")},
                                   {QStringLiteral("province"), QStringLiteral("广东省")},
                                   {QStringLiteral("city"), QStringLiteral("深圳市")},
                                   {QStringLiteral("county"), QStringLiteral("南山区")},
                                   {QStringLiteral("detailedAddress"), QStringLiteral("科技园一路8号")},
                                   {QStringLiteral("remarks"), QString()}}}}}});
}

ReqSendCtrl *DollsDeliveryTest::tapShipping(DollDetailCtrl *detail)
{
    if (!detail || !m_app.tap(detail->sendButton()))
        return nullptr;
    m_app.nav()->finishTransition();
    return qobject_cast<ReqSendCtrl *>(m_app.top());
}

// Puts the address in place, opens the detail and taps through to shipping, then polls until the
// screen has settled. Null means a step failed or the screen was not ready within ten seconds.
// Tests that need other balances or postage set them before calling this.
ReqSendCtrl *DollsDeliveryTest::openShipping(bool withAddress, int storedDolls)
{
    if (withAddress)
        storeAddress();
    ReqSendCtrl *send = tapShipping(openDetail(kStoredDoll));
    if (!send)
        return nullptr;
    // The list, the address (asked twice on the first display) and the first postage.
    const bool ready = QTest::qWaitFor(
        [&] {
            // Both address requests must have gone out; returning after the first would let the
            // second one land in the middle of the test's own taps.
            if (m_app.backend().requestsTo(QStringLiteral("/api/address/get")).size() < 2)
                return false;
            // With no address the table is not built, so the tip label is the sign that the screen
            // is ready.
            if (!withAddress)
                return send->tipLabel() != nullptr;
            // The count must match exactly: the default of 2 is the number of kept dolls in the
            // seeded data, so changing that data without changing the default makes this time out.
            // A total of 0 also confirms that nothing is selected yet.
            return send->dataArr().size() == storedDolls && !send->cells().isEmpty() &&
                   send->countLabel()->text() == QStringLiteral("合计：0");
        },
        10000);
    return ready ? send : nullptr;
}

// Dismissed alerts may still be children of the window, hence the visibility check. Returns null
// when no alert is showing; the window keeps ownership.
CustomAlert *DollsDeliveryTest::visibleAlert() const
{
    for (CustomAlert *alert : m_app.window()->findChildren<CustomAlert *>()) {
        if (alert->isVisible())
            return alert;
    }
    return nullptr;
}

// Selects the first `count` rows, waiting for the postage of each selection before tapping the
// next, so replies cannot overtake each other. A failed check leaves this helper but not its
// caller, which runs on in a test already marked as failed. `count` must not exceed the rows that
// exist.
void DollsDeliveryTest::selectRows(ReqSendCtrl *send, int count)
{
    for (int i = 0; i < count; ++i) {
        QSignalSpy postage(send, &ReqSendCtrl::postFeeReplied);
        QVERIFY(m_app.tap(send->cells().at(i)));
        QVERIFY(postage.wait(10000));
    }
}

void DollsDeliveryTest::detailOfAStoredDoll()
{
    DollDetailCtrl *detail = openDetail(kStoredDoll);
    QVERIFY(detail);
    QCOMPARE(m_app.top()->objectName(), QStringLiteral("DollDetailContainerCtrl"));
    QCOMPARE(detail->dollNameLabel()->text(), QStringLiteral("皮卡丘"));
    QCOMPARE(detail->idLabel()->text(), kStoredDoll);
    QCOMPARE(detail->statusLabel()->text(), QStringLiteral("抓取成功"));
    QCOMPARE(detail->countLabel()->text(), QStringLiteral("1"));
    QCOMPARE(detail->scoresLabel()->text(), QStringLiteral("60"));
    QCOMPARE(detail->dollStatusLabel()->text(), QStringLiteral("寄存中"));
    QVERIFY(detail->dollStatusLabel()->styleSheet().contains(QStringLiteral("#80c269")));
    QVERIFY(!detail->expressCompany()->isVisible());
    // Four notes: three lines above, the fourth below; a missing fifth is left out.
    QCOMPARE(detail->expressLabel()->text().count(QLatin1Char('\n')), 2);
    QCOMPARE(detail->contentLabel()->text(), QStringLiteral("如有疑问请联系客服"));
    QVERIFY(!m_app.visibleRect(detail->exchangeButton()).isEmpty());
    QVERIFY(!m_app.visibleRect(detail->sendButton()).isEmpty());
    // The postage for the shipping request is stored, from a request for no doll.
    const QJsonArray postage = m_app.bodiesTo(QStringLiteral("doll/postage/fee"));
    QCOMPARE(postage.size(), 1);
    QCOMPARE(postage[0].toObject().value(QStringLiteral("dollCount")), QJsonValue(QStringLiteral("0")));
    // These are the seeded figures that other tests calculate with: postage of 15 coins or 150
    // points, and a player holding 100 coins and 50 points. So at the start coins can pay and
    // points cannot.
    QCOMPARE(DataUtil::curUserNeedPostFeeCoins(), QStringLiteral("15"));
    QCOMPARE(DataUtil::curUserNeedPostFeeScores(), QStringLiteral("150"));
    QCOMPARE(DataUtil::remainCoins(), QStringLiteral("100"));
    QCOMPARE(DataUtil::scores(), QStringLiteral("50"));
    m_app.shoot(QStringLiteral("dolls_detail_stored"));
}

void DollsDeliveryTest::shippedDollOffersCopy()
{
    DollDetailCtrl *detail = openDetail(kShippedDoll);
    QVERIFY(detail);
    QCOMPARE(m_app.top()->objectName(), QStringLiteral("DollDetailContainerCtrl_Send"));
    QCOMPARE(detail->dollStatusLabel()->text(), QStringLiteral("已邮寄"));
    QVERIFY(detail->dollStatusLabel()->styleSheet().contains(QStringLiteral("#ff6b53")));
    // For a shipped doll the exchange button does not exist at all, so code using `exchangeButton`
    // has to allow for null.
    QVERIFY(!detail->exchangeButton());
    QCOMPARE(detail->expressCompany()->text(), QStringLiteral("顺丰速运"));
    QLabel *number = detail->transOrderNum();
    QCOMPARE(number->text(), QStringLiteral("SF1234567890123"));
    QVERIFY(!m_app.visibleRect(number).isEmpty());
    // A long press offers "复制", which copies exactly the number.
    const QPoint centre = number->mapTo(m_app.window(), number->rect().center());
    // The press goes to whichever widget lies at that point of the window, not directly to the
    // label, so a view covering the number would take the press and fail the test. The point is
    // mapped back into that widget's own coordinates.
    QTest::mousePress(m_app.window()->childAt(centre), Qt::LeftButton, {},
                      m_app.window()->childAt(centre)->mapFrom(m_app.window(), centre));
    // The button must appear while the mouse is still held down; the release comes only
    // afterwards.
    QTRY_VERIFY_WITH_TIMEOUT(detail->copyMenuButton(), 5000);
    QTest::mouseRelease(number, Qt::LeftButton, {}, number->rect().center());
    QCOMPARE(detail->copyMenuButton()->text(), QStringLiteral("复制"));
    m_app.shoot(QStringLiteral("dolls_detail_shipped"));
    // Emptied first, so that the number found below can only have come from this tap.
    QApplication::clipboard()->clear();
    QVERIFY(m_app.tap(detail->copyMenuButton()));
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("SF1234567890123"));
    QTRY_VERIFY(!detail->copyMenuButton());
}

void DollsDeliveryTest::exchangeForPoints_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::newRow("confirmed") << true;
    QTest::newRow("cancelled") << false;
}

void DollsDeliveryTest::exchangeForPoints()
{
    QFETCH(bool, confirm);
    DollDetailCtrl *detail = openDetail(kStoredDoll);
    QVERIFY(detail);
    m_app.backend().requests(true);
    QVERIFY(m_app.tap(detail->exchangeButton()));
    CustomAlert *alert = visibleAlert();
    QVERIFY(alert);
    QCOMPARE(alert->titleLabel()->text(), QStringLiteral("兑换积分"));
    QCOMPARE(alert->msgLabel()->text(), QStringLiteral("确认将该娃娃兑换成积分？"));
    m_app.shoot(QStringLiteral("dolls_detail_exchange_alert"));
    // Cancelling must leave everything as it was: no exchange request is sent and the same detail
    // object is still on top.
    if (!confirm) {
        QVERIFY(m_app.tap(alert->cancelButton()));
        QTRY_VERIFY(!visibleAlert());
        QCOMPARE(m_app.bodiesTo(QStringLiteral("doll/exchange/score")).size(), 0);
        QCOMPARE(qobject_cast<DollDetailContainerCtrl *>(m_app.top())->detail(), detail);
        return;
    }
    // The grid under the detail reloads after a successful exchange, so it is found and watched
    // before the confirmation is tapped.
    auto *grid = qobject_cast<MyDollCtrl *>(m_app.nav()->viewControllers().at(1));
    QVERIFY(grid);
    QSignalSpy reloaded(grid, &MyDollCtrl::listReplied);
    QVERIFY(m_app.tap(alert->okButton()));
    QVERIFY(reloaded.wait(10000));
    m_app.nav()->finishTransition();
    QCOMPARE(m_app.top(), grid);
    const QJsonArray sent = m_app.bodiesTo(QStringLiteral("doll/exchange/score"));
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].toObject().value(QStringLiteral("dollId")), QJsonValue(kStoredDoll));
    // The message is shown on the grid, not on the detail, which has been popped by now.
    QTRY_VERIFY(visibleTexts(grid).contains(QStringLiteral("兑换成功，可到我的积分查看")));
    // Back on the grid the doll reads exchanged, and the points arrived once.
    bool found = false;
    for (MyDollCell *cell : grid->cells()) {
        if (MyDollModel::shown(cell->model()->dollId()) == kStoredDoll) {
            QCOMPARE(cell->stateLabel()->text(), QStringLiteral("已兑换"));
            found = true;
        }
    }
    QVERIFY(found);
    // The seeded 50 points plus the doll's 60 make 110; crediting the exchange twice would give
    // 170.
    QCOMPARE(m_app.user(QString::fromLatin1(DollsHarness::kPlayer)).value(QStringLiteral("points")).toInt(),
             110);
    m_app.shoot(QStringLiteral("dolls_grid_after_exchange"));
    // A second exchange of the same doll is refused by the back-end: its state changes once.
    DollDetailCtrl *again = openDetail(kStoredDoll);
    QVERIFY(again);
    // Called directly, without the button and the confirmation, so that it is the back-end's
    // refusal that is tested and not a check on the screen.
    again->exchangeDollToScore();
    QTRY_VERIFY(!LaunchHarness::alertTexts().isEmpty());
    QCOMPARE(m_app.user(QString::fromLatin1(DollsHarness::kPlayer)).value(QStringLiteral("points")).toInt(),
             110);
}

// Fills in and saves a new address. It expects the address form to be on top already, with no
// stored address, since it checks for the title of a new entry. It returns once the save is
// answered; the caller checks which screen follows.
void DollsDeliveryTest::saveAddress()
{
    auto *container = qobject_cast<NewAddContainerCtrl *>(m_app.top());
    QVERIFY(container);
    NewAddCtrl *form = container->form();
    QVERIFY(visibleTexts(m_app.nav()->navBarView()).contains(QStringLiteral("新增地址")));
    DollsHarness::typeText(form->nameTextField(), QStringLiteral("李四"));
    // Key clicks are sent as Latin-1 characters, which is enough for digits; the Chinese fields go
    // through `typeText`.
    QTest::keyClicks(form->telTextField(), QStringLiteral("13912345678"));
    form->addressText()->setFocus();
    DollsHarness::typeText(form->addressText(), QStringLiteral("南京路100号"));
    // The area row opens the picker inside the phone window.
    QVERIFY(m_app.tap(form->row(NewAddCtrl::kAreaRow)));
    auto *picker = form->findChild<ChinaPlckerView *>();
    QVERIFY(picker && picker->isVisible());
    // Opening the picker does not fill in the area by itself; the label stays empty until a column
    // is turned.
    QCOMPARE(form->provieceLabel()->text(), QString());
    PickerView *columns = picker->pickerView();
    // Turn to the ninth province (上海市) by dragging, then "确定".
    const int target = 8;
    QCOMPARE(columns->titleForRow(target, 0), QStringLiteral("上海市"));
    // Each pass clicks the row just below the selected one, which moves the selection down by one:
    // eight passes lead from row 0 to row 8. The rectangle is asked for again every time because
    // the rows shift as the column turns.
    for (int step = 0; step < target; ++step) {
        const QRect next = columns->rectForRow(columns->selectedRowInComponent(0) + 1, 0);
        QTest::mouseClick(columns, Qt::LeftButton, {}, next.center());
    }
    // The label follows the columns while they turn, before the choice is confirmed. City and
    // county were not touched, so they show the first entries belonging to the new province.
    QCOMPARE(form->provieceLabel()->text(), QStringLiteral("上海市/上海市/黄浦区"));
    m_app.shoot(QStringLiteral("dolls_area_picker_in_form"));
    QVERIFY(m_app.tap(picker->sureButton()));
    QVERIFY(!picker->isVisible());
    m_app.shoot(QStringLiteral("dolls_address_form"));
    // Watched before the tap, so the reply to this save cannot be missed.
    QSignalSpy saved(form, &NewAddCtrl::saveReplied);
    QVERIFY(m_app.tap(form->saveButton()));
    QVERIFY(saved.wait(10000));
}

void DollsDeliveryTest::addressEnteredWithPickerAndSaved()
{
    ReqSendCtrl *send = openShipping(false);
    QVERIFY(send);
    // Without an address: the tip and the add bar only.
    QCOMPARE(send->tipLabel()->text(), QStringLiteral("您尚未添加收货地址。"));
    QVERIFY(!send->addressCard());
    QVERIFY(!send->tabView());
    // The phone window is 375 by 667, so a bar 50 high at the bottom starts at 617.
    QCOMPARE(m_app.visibleRect(send->addBar()), QRect(0, 667 - 50, 375, 50));
    m_app.shoot(QStringLiteral("dolls_shipping_no_address"));
    QVERIFY(m_app.tap(send->addBar()));
    m_app.nav()->finishTransition();
    // The empty stored text is what makes the form open as a new address and not as an edit.
    QCOMPARE(DataUtil::curUserAddressInfo(), QString());
    saveAddress();
    m_app.nav()->finishTransition();
    QCOMPARE(m_app.top(), send);
    const QJsonArray updates = m_app.bodiesTo(QStringLiteral("address/update"));
    // Exactly one update: the form must not send the address a second time while it closes.
    QCOMPARE(updates.size(), 1);
    const QJsonObject sent = updates[0].toObject();
    QCOMPARE(sent.value(QStringLiteral("province")).toString(), QStringLiteral("上海市"));
    QCOMPARE(sent.value(QStringLiteral("county")).toString(), QStringLiteral("黄浦区"));
    QCOMPARE(sent.value(QStringLiteral("remarks")).toString(), QString());
    // Back on the shipping request: the card, the dolls loaded already, the postage row and the bar.
    QTRY_VERIFY_WITH_TIMEOUT(send->addressCard(), 10000);
    // Province, city, county and street are joined without separators, so 上海市 appears twice, once
    // as province and once as city. The form's area label joins the first three with slashes
    // instead.
    QCOMPARE(send->addressLabel()->text(), QStringLiteral("上海市上海市黄浦区南京路100号"));
    QCOMPARE(send->nameLabel()->text(), QStringLiteral("李四  13912345678"));
    QVERIFY(!send->tipLabel());
    QCOMPARE(send->cells().size(), 2);
    QVERIFY(!m_app.visibleRect(send->cells().first()).isEmpty());
    // Two dolls fit the table: no end-of-list label under them.
    QVERIFY(!send->footerLabel() || !send->footerLabel()->isVisible());
    // The postage row is 47 high and sits directly on the bottom bar: 667 - 50 - 47 = 570.
    QCOMPARE(m_app.visibleRect(send->postageRow()), QRect(0, 667 - 50 - 47, 375, 47));
    m_app.shoot(QStringLiteral("dolls_shipping"));
    // Editing hands the form the address as text.
    QVERIFY(m_app.tap(send->editButton()));
    m_app.nav()->finishTransition();
    auto *edit = qobject_cast<NewAddContainerCtrl *>(m_app.top());
    QVERIFY(edit);
    QVERIFY(visibleTexts(m_app.nav()->navBarView()).contains(QStringLiteral("编辑地址")));
    QCOMPARE(edit->form()->nameTextField()->text(), QStringLiteral("李四"));
    QCOMPARE(edit->form()->provieceLabel()->text(), QStringLiteral("上海市/上海市/黄浦区"));
}

void DollsDeliveryTest::addressFormChecks()
{
    // The form fills itself from this stored text, so it is cleared to start with empty fields.
    DataUtil::setCurUserAddressInfo(QString());
    auto *container = new NewAddContainerCtrl;
    m_app.push(container);
    NewAddCtrl *form = container->form();
    QVERIFY(m_app.tap(form->saveButton()));
    // `alertTexts` gives each open alert as its title and message joined by a bar.
    QTRY_COMPARE(LaunchHarness::alertTexts(), QStringList{QStringLiteral("提示|输入不能有空！")});
    LaunchHarness::closeAlerts();
    // A filled form with the province left unchosen is still refused, whatever the area label shows.
    DollsHarness::typeText(form->nameTextField(), QStringLiteral("王五"));
    QTest::keyClicks(form->telTextField(), QStringLiteral("13700000000"));
    form->addressText()->setPlainText(QStringLiteral("人民路1号"));
    QVERIFY(m_app.tap(form->saveButton()));
    // Closing the earlier alert first matters here: the one alert counted now belongs to the
    // second attempt.
    QTRY_COMPARE(LaunchHarness::alertTexts().size(), 1);
    LaunchHarness::closeAlerts();
    // Both refusals came from the form itself, before anything was sent.
    QCOMPARE(m_app.bodiesTo(QStringLiteral("address/update")).size(), 0);
    // A session that is gone leads to the sign-in; another refusal shows the server's message.
    const QJsonObject fail{
        {QStringLiteral("status"), QStringLiteral("FAIL")},
        {QStringLiteral("error"),
         QJsonArray{QJsonObject{{QStringLiteral("errorCode"), 1016001},
                                {QStringLiteral("errorMessage"), QStringLiteral("地址太长")}}}}};
    // The last argument limits the fault to one request, so the next save would reach the real
    // handler again.
    m_app.backend().setFault(QStringLiteral("/api/address/update"),
                             {{QStringLiteral("body"), QString::fromUtf8(QJsonDocument(fail).toJson())}}, 1);
    // Confirms a picker at its starting rows, which fills in the province. Without it the form
    // would refuse the save locally and the prepared server reply would not be used.
    ChinaPlckerView::customChinaPicker(form, form)->btnClick();
    QSignalSpy saved(form, &NewAddCtrl::saveReplied);
    QVERIFY(m_app.tap(form->saveButton()));
    QVERIFY(saved.wait(10000));
    QCOMPARE(LaunchHarness::alertTexts(), QStringList{DollsReply::tipTitle() + QStringLiteral("|地址太长")});
    // After a refusal the form stays open, so the player can correct the address.
    QCOMPARE(m_app.top(), container);
}

void DollsDeliveryTest::shippingRequest_data()
{
    QTest::addColumn<int>("dolls");
    QTest::addColumn<bool>("payWithPoints");
    QTest::addColumn<int>("coins");
    QTest::addColumn<int>("points");
    QTest::addColumn<QString>("payType");
    QTest::addColumn<int>("coinsAfter");
    QTest::addColumn<int>("pointsAfter");
    // Worked numbers: 100 - 15 = 85 coins, or 500 - 150 = 350 points. Two dolls ship free, so
    // neither balance changes, although the request still carries pay type 1 for the default
    // choice of coins.
    QTest::newRow("one doll, coins") << 1 << false << 100 << 50 << "1" << 85 << 50;
    QTest::newRow("one doll, points") << 1 << true << 100 << 500 << "2" << 100 << 350;
    QTest::newRow("two dolls ship free") << 2 << false << 100 << 50 << "1" << 100 << 50;
}

void DollsDeliveryTest::shippingRequest()
{
    QFETCH(int, dolls);
    QFETCH(bool, payWithPoints);
    QFETCH(int, coins);
    QFETCH(int, points);
    QFETCH(QString, payType);
    QFETCH(int, coinsAfter);
    QFETCH(int, pointsAfter);
    const QString player = QString::fromLatin1(DollsHarness::kPlayer);
    // Must come before the screens open, because they take the balances from the replies they
    // receive while loading.
    m_app.setBalance(player, coins, points);
    ReqSendCtrl *send = openShipping(true);
    QVERIFY(send);
    QVERIFY(send->isSelectCoinsPay());
    // Before anything is selected the row already shows a price, taken from the postage stored
    // when the detail opened.
    QCOMPARE(send->priceLabel()->text(), QStringLiteral("15币"));
    selectRows(send, dolls);
    QCOMPARE(send->curSelectCount(), dolls);
    QCOMPARE(send->countLabel()->text(), QStringLiteral("合计：%1").arg(dolls));
    // There are two kept dolls, so selecting both by hand must also tick select-all.
    QCOMPARE(send->selectAllButton()->isChecked(), dolls == 2);
    if (dolls == 2)
        QCOMPARE(send->priceLabel()->text(), QStringLiteral("免邮"));
    if (payWithPoints) {
        QVERIFY(m_app.tap(send->postageRow()));
        QVERIFY(send->paySheet());
        // The sheet is 147 high and rests on the bottom edge: 667 - 147 = 520.
        QCOMPARE(m_app.visibleRect(send->paySheet()), QRect(0, 667 - 147, 375, 147));
        m_app.shoot(QStringLiteral("dolls_shipping_pay_sheet"));
        QVERIFY(m_app.tap(send->scoresRow()));
        QVERIFY(!send->isSelectCoinsPay());
        QVERIFY(send->scoresButton()->isChecked());
        // Closing the sheet keeps the choice made in it, and the postage row then shows the price
        // in points.
        QVERIFY(m_app.tap(send->closeArea()));
        QVERIFY(!send->paySheet());
        QCOMPARE(send->priceLabel()->text(), QStringLiteral("150积分"));
    }
    auto *grid = qobject_cast<MyDollCtrl *>(m_app.nav()->viewControllers().at(1));
    QSignalSpy reloaded(grid, &MyDollCtrl::listReplied);
    // This tap sends nothing yet; the request goes out when the confirmation is accepted.
    QVERIFY(m_app.tap(send->sendButton()));
    CustomAlert *alert = visibleAlert();
    QVERIFY(alert);
    QCOMPARE(alert->titleLabel()->text(), QStringLiteral("确认发货"));
    QVERIFY(m_app.tap(alert->okButton()));
    // Waits for the grid's reload and not for the send reply, because the cell states checked at
    // the end come from the new list.
    QVERIFY(reloaded.wait(10000));
    m_app.nav()->finishTransition();
    QCOMPARE(m_app.top(), grid);
    QTRY_VERIFY(visibleTexts(grid).contains(QStringLiteral("请求发货成功，我们将尽快为您发货")));
    const QJsonArray sent = m_app.bodiesTo(QStringLiteral("doll/request/delivery/batch"));
    QCOMPARE(sent.size(), 1);
    const QJsonObject body = sent[0].toObject();
    QCOMPARE(body.value(QStringLiteral("payType")).toString(), payType);
    const QJsonArray ids = body.value(QStringLiteral("dollIds")).toArray();
    QCOMPARE(ids.size(), dolls);
    for (const QJsonValue &id : ids) {
        QVERIFY(id.isString());
        // Status 2 is what the back-end stores for a doll whose shipping was requested; the grid
        // shows it as 待邮寄.
        QCOMPARE(m_app.wonDoll(id.toString()).value(QStringLiteral("status")).toInt(), 2);
    }
    const QJsonObject user = m_app.user(player);
    QCOMPARE(user.value(QStringLiteral("coins")).toInt(), coinsAfter);
    QCOMPARE(user.value(QStringLiteral("points")).toInt(), pointsAfter);
    // Counting over the whole grid also shows that no doll outside the selection was changed.
    int waiting = 0;
    for (MyDollCell *cell : grid->cells())
        waiting += cell->stateLabel()->text() == QStringLiteral("待邮寄") ? 1 : 0;
    QCOMPARE(waiting, dolls);
}

void DollsDeliveryTest::shortBalanceOnTheSheet()
{
    // Too few coins and points: coins stay the choice, the sheet says both are short.
    m_app.setBalance(QString::fromLatin1(DollsHarness::kPlayer), 5, 20);
    ReqSendCtrl *send = openShipping(true);
    QVERIFY(send);
    QVERIFY(send->coinsNotEnough());
    QVERIFY(send->scoreNotEnough());
    QVERIFY(m_app.tap(send->postageRow()));
    QVERIFY(visibleTexts(send->paySheet()).contains(QStringLiteral("娃娃币余额不足，请充值")));
    QVERIFY(visibleTexts(send->paySheet()).contains(QStringLiteral("积分余额不足")));
    QVERIFY(visibleTexts(send->paySheet()).contains(QStringLiteral("15币 (余额5币)")));
    m_app.shoot(QStringLiteral("dolls_shipping_pay_sheet_short"));
    // Points short: choosing them does nothing.
    QVERIFY(m_app.tap(send->scoresRow()));
    QVERIFY(send->isSelectCoinsPay());
    QVERIFY(send->coinsButton()->isChecked());
    // Coins short: choosing them opens the recharge screen over the open sheet.
    QVERIFY(m_app.tap(send->coinsRow()));
    m_app.nav()->finishTransition();
    QVERIFY(qobject_cast<MyCoinCtrl *>(m_app.top()));
    // Back with more coins, the shortage is worked out again.
    DataUtil::setRemainCoins(QStringLiteral("500"));
    m_app.nav()->popViewControllerAnimated(false);
    m_app.nav()->finishTransition();
    QCOMPARE(m_app.top(), send);
    QVERIFY(!send->coinsNotEnough());
    // The sheet was open when the recharge screen covered it and must still be open on return, so
    // the player can go on paying.
    QVERIFY(send->paySheet());
    QCOMPARE(m_app.bodiesTo(QStringLiteral("doll/request/delivery/batch")).size(), 0);
}

void DollsDeliveryTest::shortBalanceRejectedByServer()
{
    ReqSendCtrl *send = openShipping(true);
    QVERIFY(send);
    selectRows(send, 1);
    // The coins are spent elsewhere after the screen priced the parcel.
    m_app.setBalance(QString::fromLatin1(DollsHarness::kPlayer), 3, 50);
    QSignalSpy replied(send, &ReqSendCtrl::sendReplied);
    QVERIFY(m_app.tap(send->sendButton()));
    QVERIFY(m_app.tap(visibleAlert()->okButton()));
    QVERIFY(replied.wait(10000));
    QCOMPARE(LaunchHarness::alertTexts(),
             QStringList{DollsReply::tipTitle() + QStringLiteral("|娃娃币余额不足，请充值")});
    QCOMPARE(m_app.top(), send);
    // A refusal must change nothing: the selection stays for another try, the doll keeps status 0
    // (stored) and the 3 coins are not charged.
    QCOMPARE(send->curSelectCount(), 1);
    QVERIFY(send->dataArr().first()->isSelected());
    QCOMPARE(m_app.wonDoll(MyDollModel::shown(send->dataArr().first()->dollId()))
                 .value(QStringLiteral("status"))
                 .toInt(),
             0);
    QCOMPARE(m_app.user(QString::fromLatin1(DollsHarness::kPlayer)).value(QStringLiteral("coins")).toInt(),
             3);
}

void DollsDeliveryTest::sheetShowsStoredPostage()
{
    // A back-end that charges postage for two dolls too: closing the sheet shows it, not "免邮".
    m_app.backend().setState({{QStringLiteral("postage"), QJsonObject{{QStringLiteral("coins"), 15},
                                                                      {QStringLiteral("points"), 150},
                                                                      {QStringLiteral("freeFrom"), 5}}}});
    ReqSendCtrl *send = openShipping(true);
    QVERIFY(send);
    selectRows(send, 2);
    QCOMPARE(send->priceLabel()->text(), QStringLiteral("15币"));
    QVERIFY(m_app.tap(send->postageRow()));
    QVERIFY(m_app.tap(send->closeArea()));
    QCOMPARE(send->priceLabel()->text(), QStringLiteral("15币"));
}

void DollsDeliveryTest::stalePostageReplyDropped()
{
    ReqSendCtrl *send = openShipping(true);
    QVERIFY(send);
    // The postage for one doll answers late; the one for two (free) answers first and must stand.
    m_app.backend().setFault(QStringLiteral("/api/doll/postage/fee"), {{QStringLiteral("delayMs"), 1500}}, 1);
    // Watches replies at the data service, so it also sees the one the screen drops. The screen's
    // own signal cannot show that the late reply has arrived.
    ReplyWatch postages(MyDataService::shareInstance(), QStringLiteral("/api/doll/postage/fee"));
    QVERIFY(m_app.tap(send->cells().at(0)));
    // Created between the two taps, and it must count one signal in the end: the late reply for
    // one doll may not trigger another.
    QSignalSpy postage(send, &ReqSendCtrl::postFeeReplied);
    QVERIFY(m_app.tap(send->cells().at(1)));
    QVERIFY(postage.wait(10000));
    QCOMPARE(send->priceLabel()->text(), QStringLiteral("免邮"));
    // The postage for one doll arrives last and is not applied.
    QVERIFY(postages.waitFor(2));
    QCOMPARE(postage.count(), 1);
    QCOMPARE(send->priceLabel()->text(), QStringLiteral("免邮"));
    // The late reply must not reach the shared stored postage either, or this would read 15 again.
    QCOMPARE(DataUtil::curUserNeedPostFeeCoins(), QStringLiteral("0"));
}

void DollsDeliveryTest::shortageFollowsEveryPostageReply()
{
    // When the screen opens the coins cover the postage and the points do not.
    ReqSendCtrl *send = openShipping(true);
    QVERIFY(send);
    QVERIFY(!send->coinsNotEnough());
    QVERIFY(send->scoreNotEnough());
    // The coins are spent and points won elsewhere; the next postage reply carries the new balances.
    m_app.setBalance(QString::fromLatin1(DollsHarness::kPlayer), 3, 500);
    selectRows(send, 1);
    QCOMPARE(DataUtil::remainCoins(), QStringLiteral("3"));
    QVERIFY(send->coinsNotEnough());
    QVERIFY(!send->scoreNotEnough());
    // The sheet the player opens now says which balance is short.
    QVERIFY(m_app.tap(send->postageRow()));
    const QStringList texts = visibleTexts(send->paySheet());
    QVERIFY(texts.contains(QStringLiteral("娃娃币余额不足，请充值")));
    QVERIFY(!texts.contains(QStringLiteral("积分余额不足")));
    QVERIFY(texts.contains(QStringLiteral("15币 (余额3币)")));
    // Points can pay now; coins open the recharge screen.
    QVERIFY(m_app.tap(send->scoresRow()));
    QVERIFY(!send->isSelectCoinsPay());
    QVERIFY(m_app.tap(send->coinsRow()));
    m_app.nav()->finishTransition();
    QVERIFY(qobject_cast<MyCoinCtrl *>(m_app.top()));
}

namespace {

// `count` dolls stored on the test player's account, older than the seeded ones.
QJsonArray storedDolls(int count)
{
    QJsonArray dolls;
    for (int i = 0; i < count; ++i) {
        dolls.append(QJsonObject{{QStringLiteral("id"), QString::number(1001 + i)},
                                 {QStringLiteral("userId"), QString::fromLatin1(DollsHarness::kPlayer)},
                                 {QStringLiteral("dollId"), QStringLiteral("D102")},
                                 {QStringLiteral("dollName"), QStringLiteral("小黄鸭")},
                                 {QStringLiteral("pic"), QStringLiteral("dolls/D102.svg")},
                                 {QStringLiteral("status"), 0},
                                 {QStringLiteral("createTime"), QStringLiteral("2026-11-01 10:00:00")}});
    }
    return dolls;
}

} // namespace

void DollsDeliveryTest::longListPagesFromTheBackEnd()
{
    // 450 more stored dolls: the back-end serves the shipping request's "every doll" a page at a time.
    QJsonArray dolls = storedDolls(450);
    // `setState` is given the complete list, so the seeded dolls are added back. Doll 1 must
    // survive, because `openDetail` looks for its cell.
    for (const QJsonValue &seeded : m_app.backend().state().value(QStringLiteral("wonDolls")).toArray())
        dolls.append(seeded);
    m_app.backend().setState({{QStringLiteral("wonDolls"), dolls}});
    // The 450 added dolls and the two seeded ones that are kept; the shipped and the exchanged
    // doll do not belong in a shipping request.
    constexpr int kStored = 452;
    // The first page is full, so the ready check waits for the page cap instead of the total.
    ReqSendCtrl *send = openShipping(true, ListPaging::kPageCap);
    QVERIFY(send);
    QVERIFY(send->loadMoreControl());
    QVERIFY(!send->footerLabel() || !send->footerLabel()->isVisible());
    // Only the rows the player may scroll to next are made.
    QVERIFY(send->cells().size() < 2 * send->tabView()->height() / ReqSendCell::kHeight + 2);
    // Reaching the end of the table loads one more page each time: twice the cap first, then the
    // rest up to 452. This needs the total to lie above two pages and within three.
    for (int taken : {2 * ListPaging::kPageCap, kStored}) {
        QSignalSpy listed(send, &ReqSendCtrl::listReplied);
        // The maximum grows with each page, so it is read again on every pass.
        QScrollBar *bar = send->tabView()->verticalScrollBar();
        bar->setValue(bar->maximum());
        QVERIFY(listed.wait(10000));
        QCOMPARE(send->dataArr().size(), taken);
    }
    // With every doll loaded the two swap: the control for loading more is gone and the end label
    // appears.
    QVERIFY(!send->loadMoreControl());
    QVERIFY(send->footerLabel() && send->footerLabel()->isVisible());
    QScrollBar *bar = send->tabView()->verticalScrollBar();
    bar->setValue(bar->maximum());
    QVERIFY(!m_app.visibleRect(send->footerLabel()).isEmpty());
    // The last doll has its row; the first ones, far above, gave theirs up.
    QVERIFY(!m_app.visibleRect(send->cells().last()).isEmpty());
    QCOMPARE(send->cells().last()->model(), send->dataArr().last());
    // A wider bound than at the start, since rows may be kept above the visible part after
    // scrolling; it is still far below 452.
    QVERIFY(send->cells().size() < 3 * send->tabView()->height() / ReqSendCell::kHeight + 3);
    const QJsonArray bodies = m_app.bodiesTo(QStringLiteral("doll/list/mine"));
    QCOMPARE(bodies.size(), 4); // the grid's page, then the shipping request's three
    // Index 0 is the grid's request, so page 1 of the shipping list is at index 1.
    for (int page = 1; page <= 3; ++page) {
        const QJsonObject body = bodies.at(page).toObject();
        QCOMPARE(body.value(QStringLiteral("page")).toString(), QString::number(page));
        // The client asks for the largest possible page as a number, while `page` is sent as text.
        // The back-end cuts the answer down, which is why three requests are needed.
        QCOMPARE(body.value(QStringLiteral("pageSize")), QJsonValue(std::numeric_limits<int>::max()));
    }
}

void DollsDeliveryTest::oversizedListReplyIsCapped()
{
    // A server that sends 5,000 stored dolls in one reply, as one page: the list takes the paging rule's
    // cap of them and makes rows only for what the player may scroll to next.
    storeAddress();
    DollDetailCtrl *detail = openDetail(kStoredDoll);
    QVERIFY(detail);
    m_app.backend().setFault(
        QStringLiteral("/api/doll/list/mine"),
        {{QStringLiteral("body"), QString::fromUtf8(DollsHarness::oversizedListReply(5000, false))}}, 1);
    ReqSendCtrl *send = tapShipping(detail);
    QVERIFY(send);
    QTRY_COMPARE_WITH_TIMEOUT(send->dataArr().size(), ListPaging::kPageCap, 10000);
    QTRY_VERIFY(send->tabView() && !send->cells().isEmpty());
    QVERIFY(send->cells().size() < 2 * send->tabView()->height() / ReqSendCell::kHeight + 2);
    // The first row starts one pixel below the top of the table.
    QCOMPARE(m_app.visibleRect(send->cells().first()).top(),
             send->tabView()->mapTo(m_app.window(), QPoint()).y() + 1);
    // Select-all selects every doll taken, and prices that many.
    QSignalSpy postage(send, &ReqSendCtrl::postFeeReplied);
    QVERIFY(m_app.tap(send->selectAllButton()));
    QVERIFY(postage.wait(10000));
    QCOMPARE(send->curSelectCount(), ListPaging::kPageCap);
    QCOMPARE(send->countLabel()->text(), QStringLiteral("合计：%1").arg(ListPaging::kPageCap));
    const QJsonArray priced = m_app.bodiesTo(QStringLiteral("doll/postage/fee"));
    // The postage request counts the dolls taken into the list, not the 5,000 the server sent.
    QCOMPARE(priced.last().toObject().value(QStringLiteral("dollCount")).toString(),
             QString::number(ListPaging::kPageCap));
    // Only rows that exist can be looked at here; the selected count above covers the dolls
    // without a row.
    for (ReqSendCell *cell : send->cells())
        QVERIFY(cell->selectButton()->property("selected").toBool());
}

void DollsDeliveryTest::nothingSelectedSendsNothing()
{
    ReqSendCtrl *send = openShipping(true);
    QVERIFY(send);
    QVERIFY(m_app.tap(send->sendButton()));
    // The toast (the shared toast elides its last character at the exact text width).
    const auto toastShown = [send] {
        for (QLabel *label : send->findChildren<QLabel *>(QStringLiteral("toastLabel"))) {
            if (label->isVisible() && label->text().startsWith(QStringLiteral("亲,至少要选择一个娃娃")))
                return true;
        }
        return false;
    };
    QTRY_VERIFY(toastShown());
    // With nothing selected the screen stops before the confirmation, so no alert may be open.
    QVERIFY(!visibleAlert());
    // Select-all on and off.
    QSignalSpy postage(send, &ReqSendCtrl::postFeeReplied);
    QVERIFY(m_app.tap(send->selectAllButton()));
    QVERIFY(postage.wait(10000));
    QCOMPARE(send->curSelectCount(), 2);
    QVERIFY(send->selectAllButton()->isChecked());
    QVERIFY(m_app.tap(send->selectAllButton()));
    // Clearing the selection also asks for the postage again, so there is a reply to wait for with
    // zero dolls as well.
    QVERIFY(postage.wait(10000));
    QCOMPARE(send->curSelectCount(), 0);
    QVERIFY(!send->dataArr().first()->isSelected());
    QCOMPARE(m_app.bodiesTo(QStringLiteral("doll/request/delivery/batch")).size(), 0);
}

// The generated moc file has to be included after this, because the `Q_OBJECT` class is defined in
// this source file and not in a header.
CLAWPLAY_LAUNCH_TEST_MAIN(DollsDeliveryTest)
#include "tst_dolls_delivery.moc"
