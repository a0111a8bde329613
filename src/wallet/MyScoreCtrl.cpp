/*
 * Builds a score screen from three stacked parts: a header with the score, a strip of two tabs,
 * and a sideways scroll area holding one paged list per tab. Tab clicks and swipes both end in the
 * same place: one tab button is disabled, the scroll offset sits on a page boundary and that
 * page's list reloads. The scroll bar's value drives the tab indicator, and a property on the
 * settle timer tells scrolling done by code from scrolling done by the user. The parts must be
 * built in order, since the scroll handler moves the indicator made with the strip and the
 * requests need the lists.
 */
#include "wallet/MyScoreCtrl.h"

#include "platform/core/NotificationCenter.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ScreenMetrics.h"
#include "platform/ui/list/TwoColourLabel.h"
#include "services/BaseModel.h"
#include "services/DataUtil.h"
#include "services/RavaveTools.h"
#include "services/TalkingDataManager.h"
#include "wallet/ChangeCoinsCtrl.h"
#include "wallet/PagedList.h"
#include "wallet/RowListView.h"
#include "wallet/ScoreCell.h"
#include "wallet/ScoreModel.h"
#include "widgets/ScreenRotationViewController.h"

#include <QLabel>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

using namespace clawplay;

namespace {

// Positions and sizes both depend on these: the strip and the pages are placed below the header,
// and the tables are shortened by its height, so a change here moves everything beneath it.
constexpr int kHeaderHeight = 104;
constexpr int kStripHeight = 42;
constexpr int kRowHeight = 70;

// Row factory shared by both lists. The cell is created without a parent, so whoever calls this
// has to take ownership of it.
QWidget *scoreRow(const QJsonObject &item)
{
    auto *cell = new ScoreCell;
    cell->setModel(BaseModel::create<ScoreModel>(item));
    return cell;
}

} // namespace

MyScoreCtrl::MyScoreCtrl(QWidget *parent) : ViewController(parent) {}

MyScoreCtrl::~MyScoreCtrl() = default;

void MyScoreCtrl::viewDidLoad()
{
    setObjectName(QStringLiteral("MyScoreCtrl"));
    setBackgroundColor(RavaveTools::colorForHex(QStringLiteral("#eeeeee")));
    if (auto *navigation = qobject_cast<ScreenRotationViewController *>(navigationController())) {
        navigation->initVCNavigationBar(QStringLiteral("我的积分"));
        // The navigation controller keeps this block and may outlive the screen; the guarded
        // pointer turns a late press into a no-op instead of a call on a deleted object.
        QPointer<MyScoreCtrl> guard(this);
        navigation->setLeftBtnEventBlock([guard] {
            if (guard)
                guard->backButtonAction();
        });
    }
    creatScoreView();
    initChangeView();
    initTabView();
    // Loads just the first tab. The second list is first requested when its tab is chosen or an
    // exchange is announced.
    getScoresDetailReq(true);
    NotificationCenter::defaultCenter().addObserver(
        ChangeCoinSuccessed, this, [this](const Notification &) { receiveChangeCoinNotifaction(); });
}

// Reads the score again on each appearance, so a value that changed while another screen was on
// top, such as the exchange screen, shows on return.
void MyScoreCtrl::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    showScores();
}

void MyScoreCtrl::creatScoreView()
{
    const int width = ScreenMetrics::current().width;
    auto *band = new QWidget(this);
    band->setObjectName(QStringLiteral("moneyView"));
    band->setGeometry(0, ScreenRotationViewController::kBarHeight, width, kHeaderHeight);
    auto *caption = new QLabel(QStringLiteral("积分"), band);
    caption->setFont(boldSystemFont(13));
    caption->setStyleSheet(QStringLiteral("color: #666666;"));
    caption->setAlignment(Qt::AlignCenter);
    caption->setGeometry(0, 21, width, 14);
    m_moneyLabel = new TwoColourLabel(band);
    m_moneyLabel->setObjectName(QStringLiteral("scoreLabel"));
    m_moneyLabel->setAlignment(Qt::AlignCenter);
    m_moneyLabel->setBaseFont(boldSystemFont(34));
    m_moneyLabel->setBaseColour(RavaveTools::colorForHex(QStringLiteral("#ff7043")));
    // 21 above the caption, its height of 14 and a gap of 13 put the number at 48; it ends at 83,
    // leaving 21 below it in the 104 high band.
    m_moneyLabel->setGeometry(0, 21 + 14 + 13, width, 35);
    showScores();
    m_changeButton = new QPushButton(QStringLiteral("兑换娃娃币"), band);
    m_changeButton->setObjectName(QStringLiteral("changeCoinsButton"));
    m_changeButton->setFont(systemFont(12));
    m_changeButton->setCursor(Qt::PointingHandCursor);
    m_changeButton->setStyleSheet(QStringLiteral(
        "QPushButton { background: #ff8064; color: #ffffff; border: none; border-radius: 14px; }"));
    // Keeps 28 from the right edge and centres vertically: (104 - 28) / 2 = 38. The corner radius
    // of 14 is half the height, which gives round ends.
    m_changeButton->setGeometry(width - 28 - 83, (kHeaderHeight - 28) / 2, 83, 28);
    connect(m_changeButton, &QPushButton::clicked, this, &MyScoreCtrl::changeCoinsAction);
}

void MyScoreCtrl::showScores()
{
    // Does nothing until creatScoreView() has made the label.
    if (!m_moneyLabel)
        return;
    const QString scores = DataUtil::scores().isEmpty() ? QStringLiteral("0") : DataUtil::scores();
    const QString text = QStringLiteral("%1 %2").arg(scores, QStringLiteral("分"));
    m_moneyLabel->setText(text);
    // The unit is a single character at the end of the text, so its range starts at size - 1. For
    // "120 分" the size is 5 and the small font applies to index 4.
    m_moneyLabel->addStyledRange(static_cast<int>(text.size()) - 1, 1,
                                 RavaveTools::colorForHex(QStringLiteral("#ff7043")), boldSystemFont(12));
}

void MyScoreCtrl::initChangeView()
{
    const int width = ScreenMetrics::current().width;
    m_navigationBarView = new QWidget(this);
    m_navigationBarView->setObjectName(QStringLiteral("tabStrip"));
    m_navigationBarView->setAttribute(Qt::WA_StyledBackground);
    // The selector limits the white background to the strip itself; without it the rule would
    // cascade to the child widgets. It has to match the object name set above.
    m_navigationBarView->setStyleSheet(QStringLiteral("#tabStrip { background: #ffffff; }"));
    m_navigationBarView->setGeometry(0, ScreenRotationViewController::kBarHeight + kHeaderHeight, width,
                                     kStripHeight);
    auto *line = new QWidget(m_navigationBarView);
    line->setAttribute(Qt::WA_StyledBackground);
    line->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 77);"));
    line->setGeometry(0, kStripHeight - 1, width, 1);
    const QStringList titles{QStringLiteral("积分获取"), QStringLiteral("积分支出")};
    for (int i = 0; i < titles.size(); ++i) {
        auto *button = new QPushButton(titles.at(i), m_navigationBarView);
        button->setObjectName(QStringLiteral("tabButton%1").arg(i));
        button->setFont(boldSystemFont(16));
        button->setFlat(true);
        // The disabled state doubles as the selected look, so enabling or disabling a button is
        // all it takes to recolour the tabs.
        button->setStyleSheet(
            QStringLiteral("QPushButton { color: #4c5256; border: none; background: transparent; }"
                           "QPushButton:disabled { color: #ff846c; }"));
        button->setGeometry(i * width / 2, 0, width / 2, kStripHeight - 2);
        connect(button, &QPushButton::clicked, this, [this, i] { exchanePageAction(i); });
        m_btnArr.append(button);
    }
    m_btnArr.first()->setEnabled(false);
    m_selectScrollView = new QWidget(m_navigationBarView);
    m_selectScrollView->setObjectName(QStringLiteral("tabIndicator"));
    m_selectScrollView->setAttribute(Qt::WA_StyledBackground);
    m_selectScrollView->setStyleSheet(QStringLiteral("background: #ff846c;"));
    // Created after the divider, so it is stacked above it and covers it under the selected tab.
    m_selectScrollView->setGeometry(0, kStripHeight - 2, width / 2, 2);
}

void MyScoreCtrl::initTabView()
{
    const ScreenMetrics &screen = ScreenMetrics::current();
    const int top = ScreenRotationViewController::kBarHeight + kHeaderHeight + kStripHeight;
    // With a screen height of 667 this gives 667 - 64 - 42 = 561; the tables below then get 561 -
    // 104 = 457, and 457 / 70 makes 6 whole rows per screen.
    const int pagingHeight = screen.height - 64 - kStripHeight;
    m_tabScrollView = new QScrollArea(this);
    m_tabScrollView->setObjectName(QStringLiteral("tabScrollView"));
    m_tabScrollView->setFrameShape(QFrame::NoFrame);
    m_tabScrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tabScrollView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tabScrollView->setGeometry(0, top, screen.width, pagingHeight);
    auto *pages = new QWidget;
    // Two screens wide inside a one-screen viewport, so the offset runs from 0 to one screen
    // width.
    pages->resize(screen.width * 2, pagingHeight);
    m_tabScrollView->setWidget(pages);
    // Must follow setWidget(), which turns auto-fill on for the widget it is given. With it off,
    // the white viewport shows through.
    pages->setAutoFillBackground(false);
    {
        QPalette palette = m_tabScrollView->palette();
        palette.setColor(QPalette::Window, QColor(QStringLiteral("#ffffff")));
        palette.setColor(QPalette::Base, QColor(QStringLiteral("#ffffff")));
        m_tabScrollView->setPalette(palette);
        m_tabScrollView->viewport()->setAutoFillBackground(true);
    }
    const int tableHeight = pagingHeight - kHeaderHeight;
    m_list1 = new PagedList(QStringLiteral("record/score/detail"), kRowHeight, pages, scoreRow, this);
    m_list2 = new PagedList(QStringLiteral("record/score/exchange"), kRowHeight, pages, scoreRow, this);
    for (int i = 0; i < 2; ++i) {
        PagedList *list = i == 0 ? m_list1 : m_list2;
        list->tableView()->setObjectName(QStringLiteral("scoreTable%1").arg(i + 1));
        list->tableView()->setGeometry(i * screen.width, 0, screen.width, tableHeight);
        QPalette palette = list->tableView()->palette();
        palette.setColor(QPalette::Window, Qt::white);
        palette.setColor(QPalette::Base, Qt::white);
        list->tableView()->setPalette(palette);
        list->setScreenRows(tableHeight / kRowHeight);
    }
    // A swipe ends when the offset stops moving: the page under the middle is then the chosen tab.
    m_settleTimer = new QTimer(this);
    m_settleTimer->setSingleShot(true);
    m_settleTimer->setInterval(150);
    connect(m_settleTimer, &QTimer::timeout, this, &MyScoreCtrl::scrollViewDidEndDecelerating);
    connect(m_tabScrollView->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int offset) {
        // One page of scrolling equals half a strip of indicator travel: on a 375 wide screen,
        // offset 375 moves it to 187, the left edge of the second button.
        m_selectScrollView->move(offset / 2, m_selectScrollView->y());
        // Each user movement restarts the single-shot timer, so it fires 150 ms after the last
        // one. Moves made by code skip it, or settling would trigger another settle and reload.
        if (!m_settleTimer->property("programmatic").toBool())
            m_settleTimer->start();
    });
}

// The disabled button is the record of the current tab; no separate index is kept. Falls back to 0
// when no button is disabled.
int MyScoreCtrl::selectedTab() const
{
    for (int i = 0; i < m_btnArr.size(); ++i) {
        if (!m_btnArr.at(i)->isEnabled())
            return i;
    }
    return 0;
}

void MyScoreCtrl::selectTab(int index)
{
    for (int i = 0; i < m_btnArr.size(); ++i)
        m_btnArr.at(i)->setEnabled(i != index);
}

void MyScoreCtrl::exchanePageAction(int index)
{
    // A disabled button sends no clicks, so the check for the current tab matters for direct
    // calls, which would otherwise reload the list needlessly.
    if (index < 0 || index > 1 || index == selectedTab())
        return;
    selectTab(index);
    // setValue() emits valueChanged before it returns, so the flag need only be up around this one
    // call. The indicator still moves with it.
    m_settleTimer->setProperty("programmatic", true);
    m_tabScrollView->horizontalScrollBar()->setValue(index * ScreenMetrics::current().width);
    m_settleTimer->setProperty("programmatic", false);
    if (index == 0)
        getScoresDetailReq(false);
    else
        getChangeRecordReq(false);
}

void MyScoreCtrl::scrollViewDidEndDecelerating()
{
    const int width = ScreenMetrics::current().width;
    const int offset = m_tabScrollView->horizontalScrollBar()->value();
    // Picks the page covering at least half the screen. At width 375, offset 187 gives 374 and
    // returns to page 0, while 188 gives 376 and goes on to page 1.
    const int index = offset * 2 >= width ? 1 : 0;
    m_settleTimer->setProperty("programmatic", true);
    m_tabScrollView->horizontalScrollBar()->setValue(index * width);
    m_settleTimer->setProperty("programmatic", false);
    // Runs even when the swipe fell back to the page it began on, so that list reloads as well.
    selectTab(index);
    if (index == 0)
        getScoresDetailReq(false);
    else
        getChangeRecordReq(false);
}

void MyScoreCtrl::getScoresDetailReq(bool showOverlay)
{
    m_list1->reload(showOverlay);
}

void MyScoreCtrl::getChangeRecordReq(bool showOverlay)
{
    m_list2->reload(showOverlay);
}

// Reloads the exchange list whichever tab is showing. The score label is not touched here; it is
// refreshed when the screen next appears.
void MyScoreCtrl::receiveChangeCoinNotifaction()
{
    getChangeRecordReq(true);
}

void MyScoreCtrl::changeCoinsAction()
{
    TalkingDataManager::shareInstance().sendBaseMessage(QStringLiteral("兑换娃娃币"));
    if (navigationController())
        navigationController()->pushViewController(new ChangeCoinsCtrl, true);
}

void MyScoreCtrl::backButtonAction()
{
    if (navigationController())
        navigationController()->popViewControllerAnimated(true);
    NotificationCenter::defaultCenter().removeObservers(this, ChangeCoinSuccessed);
}
