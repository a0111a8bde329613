/*
 * Runs two paged message lists side by side, with one path for all loading. A tap, a swipe, a pull
 * or an appearance sets that list's page counter to 1 and calls loadPage, which posts the request
 * and hands the answer to applyReply. applyReply clears the list on page 1, appends the new
 * models, has rebuildRows make the cells anew, then sets the footer, the empty view and the
 * load-more control. Platform notices and booking records share the first list and its counter,
 * and m_platformHoldsBookings tells which of them it holds. Replies reach the screen through a
 * QPointer, since it may be gone by then.
 */
#include "personal/MessageCtrl.h"

#include "lobby/WebCtrl.h"
#include "personal/MessageDetailCell.h"
#include "personal/MessageListView.h"
#include "personal/MessageModel.h"
#include "personal/PersonalKit.h"
#include "personal/PlatformMessageTableViewCell.h"
#include "personal/PlatformMsgModel.h"
#include "platform/ui/Animations.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/LocalizedStrings.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/list/ListPaging.h"
#include "services/DataUtil.h"
#include "services/RavaveTools.h"
#include "services/TextForm.h"
#include "widgets/LoadViewAccess.h"
#include "widgets/LobbyValues.h"
#include "widgets/ScreenRotationViewController.h"

#include <QEvent>
#include <QJsonArray>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QVariantAnimation>

using namespace clawplay;

namespace {

// Only a string or a number gives text. Null, a missing field, an object or an array gives an
// empty string and never reaches textForm.
QString shown(const QJsonValue &value)
{
    return value.isString() || value.isDouble() ? textForm(value) : QString();
}

// Follows a horizontal swipe on a list: far enough sideways turns the pager.
class SwipeFilter final : public QObject
{
public:
    // `swiped` gets 1 for a swipe to the left (next page) and -1 for one to the right. It is
    // called without a null check, so it must be callable.
    SwipeFilter(std::function<void(int direction)> swiped, QObject *parent)
        : QObject(parent), m_swiped(std::move(swiped))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The press only records where the finger went down. Nothing is decided before the
        // release, so a drag in progress does not move the pager.
        if (event->type() == QEvent::MouseButtonPress) {
            m_start = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
        } else if (event->type() == QEvent::MouseButtonRelease) {
            const QPoint delta = static_cast<QMouseEvent *>(event)->globalPosition().toPoint() - m_start;
            // The move must exceed a quarter of the screen width and be more than twice as wide as
            // it is high, so a slanted scroll does not turn the page. On a width of 376 the limit
            // is 94: a move of (-120, 30) passes both tests and gives 1, while (-120, 70) fails
            // because 120 is not above 140.
            if (qAbs(delta.x()) > PersonalKit::screenWidth() / 4 && qAbs(delta.x()) > 2 * qAbs(delta.y()))
                m_swiped(delta.x() < 0 ? 1 : -1);
        }
        // The event is passed on unconsumed, so the list still gets its presses and releases for
        // scrolling and taps.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(int)> m_swiped;
    QPoint m_start;
};

} // namespace

MessageCtrl::MessageCtrl(QWidget *parent) : ViewController(parent) {}

MessageCtrl::~MessageCtrl() = default;

void MessageCtrl::viewDidLoad()
{
    setObjectName(QStringLiteral("MessageCtrl"));
    setBackgroundColor(QColor(0xf3, 0xf5, 0xf7));
    const int width = PersonalKit::screenWidth();
    const int top = ScreenRotationViewController::kBarHeight;

    m_navigationBarView = new QWidget(this);
    m_navigationBarView->setObjectName(QStringLiteral("switchBar"));
    // The selector names the bar itself, so the white background is not inherited by the buttons
    // and the indicator inside it.
    m_navigationBarView->setStyleSheet(QStringLiteral("#switchBar { background: #ffffff; }"));
    m_navigationBarView->setGeometry(0, top, width, kBarHeight);
    auto *hairline = new QWidget(m_navigationBarView);
    hairline->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 77);"));
    hairline->setGeometry(0, kBarHeight - 1, width, 1);
    const QStringList titles{QStringLiteral("平台消息"), QStringLiteral("客服消息")};
    for (int i = 0; i < titles.size(); ++i) {
        auto *button = new QPushButton(titles.at(i), m_navigationBarView);
        button->setObjectName(i == 0 ? QStringLiteral("platformButton") : QStringLiteral("serviceButton"));
        button->setGeometry(i * width / 2, 0, width / 2, kBarHeight);
        button->setFont(boldSystemFont(16));
        // The disabled state doubles as the selected state: the current page's button takes the
        // accent colour and cannot be tapped again.
        button->setStyleSheet(
            QStringLiteral("QPushButton { color: #4c5256; border: none; background: transparent; }"
                           "QPushButton:disabled { color: #ff846c; }"));
        connect(button, &QPushButton::clicked, this, [this, i] { exchanePageAction(i); });
        m_btnArr.append(button);
    }
    // Matches m_selected, which starts at 0. exchanePageAction keeps the two in step from here on.
    m_btnArr.first()->setEnabled(false);
    m_selectScrollView = new QWidget(m_navigationBarView);
    m_selectScrollView->setObjectName(QStringLiteral("selectIndicator"));
    m_selectScrollView->setStyleSheet(QStringLiteral("background: #ff846c;"));
    m_selectScrollView->setGeometry(0, kBarHeight - 2, width / 2, 2);

    // Both lists get this fixed height. With a screen height of 667 it is 667 - 64 - 42 = 561.
    const int pageHeight = PersonalKit::screenHeight() - 64 - kBarHeight;
    m_pager = new QWidget(this);
    m_pager->setObjectName(QStringLiteral("tabScrollView"));
    m_pager->setGeometry(0, top + kBarHeight, width, pageHeight);
    // Twice as wide as the pager, which clips it. Page 0 shows at x = 0 and page 1 when the
    // content is moved left by one width.
    m_pagerContent = new QWidget(m_pager);
    m_pagerContent->setGeometry(0, 0, 2 * width, pageHeight);
    m_tabView1 = new MessageListView(
        [this] {
            // The counter goes back to 1 before the request, because applyReply empties the list
            // only then. Without it a pull would append the rows again. The kind follows what the
            // list holds now, so refreshing bookings does not turn them into notices.
            m_currentPage1 = 1;
            loadPage(m_platformHoldsBookings ? Kind::Appointment : Kind::Platform, false);
        },
        m_pagerContent);
    m_tabView1->setObjectName(QStringLiteral("tabView1"));
    m_tabView1->setGeometry(0, 0, width, pageHeight);
    m_tabView2 = new MessageListView(
        [this] {
            m_currentPage2 = 1;
            loadPage(Kind::Service, false);
        },
        m_pagerContent);
    m_tabView2->setObjectName(QStringLiteral("tabView2"));
    m_tabView2->setGeometry(width, 0, width, pageHeight);
    for (MessageListView *table : {m_tabView1, m_tabView2}) {
        // The filter sits on the viewport, where a scroll area receives its mouse events, and is
        // owned by the table.
        table->viewport()->installEventFilter(new SwipeFilter(
            [this](int direction) {
                // Clamping makes a swipe past either end do nothing: on page 1 a further left
                // swipe gives 2, is cut to 1 and equals m_selected.
                const int target = qBound(0, m_selected + direction, 1);
                if (target != m_selected)
                    exchanePageAction(target);
            },
            table));
    }

    PersonalKit::initBar(this, QStringLiteral("消息"));
}

// Each appearance reloads the platform notices from page 1, whichever page is selected. The reply
// also ends a booking view, since a first page of notices resets m_platformHoldsBookings.
void MessageCtrl::viewWillAppear(bool animated)
{
    Q_UNUSED(animated);
    m_currentPage1 = 1;
    getPlatformMsg(true);
}

// Shows the content from offset `x`: 0 for the first page, one screen width for the second. The
// start is read from the content's present position, so a switch made during a slide goes on from
// where it stands.
void MessageCtrl::setPagerOffset(int x, bool animated)
{
    const int from = -m_pagerContent->x();
    auto apply = [this](int offset) {
        m_pagerContent->move(-offset, 0);
        // The indicator follows the pager at half its offset.
        m_selectScrollView->move(offset / 2, m_selectScrollView->y());
    };
    // Without an animation to run, the end position is set at once.
    if (!animated || !Animations::isEnabled() || from == x) {
        apply(x);
        return;
    }
    auto *animation = new QVariantAnimation(this);
    animation->setStartValue(from);
    animation->setEndValue(x);
    animation->setDuration(250);
    connect(animation, &QVariantAnimation::valueChanged, this,
            [apply](const QVariant &v) { apply(v.toInt()); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Serves both button taps and swipes. Before viewDidLoad the button list is empty, so the range
// check turns down every index.
void MessageCtrl::exchanePageAction(int index)
{
    if (index < 0 || index >= m_btnArr.size())
        return;
    // Enabling the old button comes before disabling the new one, so that choosing the current
    // page again still leaves its button disabled.
    m_btnArr.at(m_selected)->setEnabled(true);
    m_btnArr.at(index)->setEnabled(false);
    m_selected = index;
    setPagerOffset(index * PersonalKit::screenWidth(), true);
    if (index == 0) {
        // Switching always reloads the page from its start. The counter must be reset first,
        // because loadPage reads it when it builds the request.
        m_currentPage1 = 1;
        getPlatformMsg(false);
    } else {
        m_currentPage2 = 1;
        getNormalMsg(false);
    }
}

void MessageCtrl::getPlatformMsg(bool showLoading)
{
    loadPage(Kind::Platform, showLoading);
}

void MessageCtrl::getNormalMsg(bool showLoading)
{
    loadPage(Kind::Service, showLoading);
}

void MessageCtrl::getAppointmentMsg(bool showLoading)
{
    loadPage(Kind::Appointment, showLoading);
}

// Sends one page request for `kind`, using the counter as it stands, so callers set or raise the
// counter before calling.
void MessageCtrl::loadPage(Kind kind, bool showLoading)
{
    if (showLoading)
        LoadViewAccess::shareInstance()->showLoadingUI(nullptr, localizedString(QStringLiteral("loading")));
    const int page = kind == Kind::Service ? m_currentPage2 : m_currentPage1;
    QJsonObject params{{QStringLiteral("userId"), DataUtil::userID()},
                       {QStringLiteral("uuid"), DataUtil::uuid()},
                       {QStringLiteral("page"), QString::number(page)},
                       {QStringLiteral("pageSize"), QString::number(kPageSize)}};
    // Notices and service messages come from the same path, and this field is the only thing in
    // the request that tells them apart.
    if (kind == Kind::Platform)
        params.insert(QStringLiteral("isSysMessage"), QStringLiteral("1"));
    const QString path = kind == Kind::Appointment ? QStringLiteral("appointment/list")
                                                   : QStringLiteral("userMessage/getUserMessagePage");
    QPointer<MessageCtrl> guard(this);
    PersonalKit::post(
        path, params, std::nullopt,
        [guard, kind, showLoading](const QJsonValue &value) {
            // The loading view is shared and not part of this screen, so it is removed before the
            // guard is tested. Otherwise it would stay up after the screen had gone.
            if (showLoading)
                LoadViewAccess::shareInstance()->removeLoadingUI();
            if (guard)
                guard->applyReply(kind, value.toObject());
        },
        [guard, kind](const HttpError &) {
            LoadViewAccess::shareInstance()->removeLoadingUI();
            if (guard)
                guard->tabView(kind == Kind::Service ? 1 : 0)->endRefreshing();
            PersonalKit::showNetworkFail();
        });
}

// Takes in one page. The counter and page total are references to the fields of the list
// concerned, so the steps below serve all three kinds.
void MessageCtrl::applyReply(Kind kind, const QJsonObject &reply)
{
    const bool service = kind == Kind::Service;
    MessageListView *table = service ? m_tabView2 : m_tabView1;
    int &counter = service ? m_currentPage2 : m_currentPage1;
    int &totalPages = service ? m_totalPage2 : m_totalPage1;
    table->endRefreshing();
    if (counter == 1) {
        // A reply to page 1 empties the list whatever it says.
        if (service) {
            qDeleteAll(m_dataArray2);
            m_dataArray2.clear();
        } else {
            qDeleteAll(m_dataArray1);
            m_dataArray1.clear();
            qDeleteAll(m_bookings);
            m_bookings.clear();
            // Only a first page can change what the shared list holds. Both arrays were just
            // emptied, so notices and bookings never mix.
            m_platformHoldsBookings = kind == Kind::Appointment;
        }
    }
    const QString status = PersonalKit::status(reply);
    if (status == QLatin1String("OK")) {
        // The total is read through its text. Text that is no whole number parses to 0, and a
        // negative total is raised to 0.
        const qint64 total =
            qMax<qint64>(0, textForm(reply.value(QStringLiteral("iTotalDisplayRecords"))).toLongLong());
        totalPages = int(ListPaging::pageCount(total));
        int replyHeight = 0;
        const QJsonArray items = reply.value(QStringLiteral("data")).toArray();
        for (qsizetype i = 0; i < ListPaging::rowsToTake(items.size()); ++i) {
            const QJsonValue item = items.at(i);
            // Entries that are not objects are skipped, so the list can end up shorter than the
            // reported total.
            if (!item.isObject())
                continue;
            if (kind == Kind::Platform) {
                m_dataArray1.append(PlatformMsgModel::create<PlatformMsgModel>(item, this));
            } else {
                auto *model = MessageModel::create<MessageModel>(item, this);
                replyHeight += MessageDetailCell::heightFor(MessageDetailCell::contentOf(model));
                (service ? m_dataArray2 : m_bookings).append(model);
            }
        }
        // Looks at everything gathered so far and not just this reply, so an empty later page does
        // not bring up the empty view.
        const bool empty = service
                               ? m_dataArray2.isEmpty()
                               : (kind == Kind::Appointment ? m_bookings.isEmpty() : m_dataArray1.isEmpty());
        rebuildRows(service ? 1 : 0);
        if (!empty) {
            // Service rows vary in height, so their real heights are summed. The other list
            // compares counts: with a table 560 high, 560 / 80 is 7, so a total of 8 overflows and
            // 7 does not. The end label then appears only for an overflowing list with no pages
            // left.
            const bool overflows = service ? replyHeight > table->height() : total > table->height() / 80;
            const bool allShown = ListPaging::reachedEnd(counter, totalPages, total);
            table->setFooterShown(overflows && allShown);
            if (overflows && allShown)
                table->removeLoadMore();
            table->setEmptyViewShown(false);
        } else {
            table->setFooterShown(false);
            table->setEmptyViewShown(true);
        }
    } else if (counter == 1) {
        // The models of a refused first page are already deleted, so the rows must be rebuilt too,
        // or the old cells would stay above an empty list.
        rebuildRows(service ? 1 : 0);
    }
    if (ListPaging::hasNextPage(counter, totalPages)) {
        table->setFooterShown(false);
        QPointer<MessageCtrl> guard(this);
        table->attachLoadMore([guard, kind] {
            if (!guard)
                return;
            int &page = kind == Kind::Service ? guard->m_currentPage2 : guard->m_currentPage1;
            // Raised before loadPage, which sends this number. From 2 upwards applyReply appends
            // instead of clearing.
            ++page;
            guard->loadPage(kind, false);
        });
    } else if (status == QLatin1String("OK")) {
        table->removeLoadMore();
    }
    if (status == QLatin1String("FAIL")) {
        if (kind == Kind::Appointment)
            RavaveTools::goToSelectLoginCtrl(this, MyDataService::firstErrorMessage(reply), false);
        else
            RavaveTools::showTipAlert(QStringLiteral("提示"), QStringLiteral("获取数据失败"));
    }
}

// Makes all cells of one list anew from its whole array, earlier pages included. The cells start
// without a parent, and setRows takes them over and deletes the former ones.
void MessageCtrl::rebuildRows(int page)
{
    QList<QWidget *> rows;
    if (page == 1) {
        for (MessageModel *model : std::as_const(m_dataArray2)) {
            auto *cell = new MessageDetailCell;
            cell->setMsgModel(model);
            rows.append(cell);
        }
        m_tabView2->setRows(rows, 0);
        return;
    }
    if (m_platformHoldsBookings) {
        // A booking record shows its room and its state text.
        for (MessageModel *model : std::as_const(m_bookings)) {
            auto *cell = new PlatformMessageTableViewCell;
            // The display model is a child of its cell and goes with it, while the booking record
            // stays in m_bookings. These cells get no tap handler, so tapping a booking opens
            // nothing.
            auto *shownModel = new PlatformMsgModel(cell);
            shownModel->setTitle(model->message());
            shownModel->setDigest(model->content());
            shownModel->setCreateTime(model->createTime());
            shownModel->setReadStatus(1);
            cell->setModel(shownModel);
            rows.append(cell);
        }
        m_tabView1->setRows(rows, 5);
        return;
    }
    for (int i = 0; i < m_dataArray1.size(); ++i) {
        auto *cell = new PlatformMessageTableViewCell;
        cell->setModel(m_dataArray1.at(i));
        // The handler keeps the position and not the model. The position stays right because the
        // rows are rebuilt whenever the array changes.
        cell->setTapped([this, i] { didSelectPlatformMsg(i); });
        rows.append(cell);
    }
    m_tabView1->setRows(rows, 5);
}

// `complection` runs for every answer the server gives, even a refusal, so the caller must check
// the status. An answer that is no object arrives as an empty one. `failure` runs on a transport
// error, and either callback may be empty.
void MessageCtrl::markMsgAsRead(const QJsonValue &msgId, std::function<void(const QJsonObject &)> complection,
                                std::function<void()> failure)
{
    LoadViewAccess::shareInstance()->showLoadingUI(nullptr, localizedString(QStringLiteral("loading")));
    PersonalKit::post(
        QStringLiteral("userMessage/getUserMessageInfo"), {{QStringLiteral("id"), textForm(msgId)}},
        std::nullopt,
        [complection](const QJsonValue &value) {
            LoadViewAccess::shareInstance()->removeLoadingUI();
            if (complection)
                complection(value.toObject());
        },
        [failure](const HttpError &) {
            LoadViewAccess::shareInstance()->removeLoadingUI();
            if (failure)
                failure();
        });
}

void MessageCtrl::didSelectPlatformMsg(int index)
{
    if (index < 0 || index >= m_dataArray1.size())
        return;
    PlatformMsgModel *model = m_dataArray1.at(index);
    // Copied before the request, since a reload may delete the model while the answer is under
    // way.
    const QString content = shown(model->content());
    const QString digest = shown(model->digest());
    QPointer<MessageCtrl> guard(this);
    markMsgAsRead(model->msgId(),
                  [guard, index, content, digest](const QJsonObject &reply) {
                      if (!guard)
                          return;
                      QList<QWidget *> rows = guard->m_tabView1->rows();
                      // The rows may have been replaced by fewer ones meanwhile, so the index is
                      // tested again. Without a cell the page still opens, with an empty title.
                      auto *cell = index < rows.size()
                                       ? qobject_cast<PlatformMessageTableViewCell *>(rows.at(index))
                                       : nullptr;
                      // The dot goes only when the back-end has taken the read mark.
                      if (cell && PersonalKit::status(reply) == QLatin1String("OK"))
                          cell->unreadIndicatorView()->hide();
                      NavigationController *navigation = guard->navigationController();
                      if (!navigation)
                          return;
                      auto *web = new WebCtrl;
                      web->setTitleStr(cell ? cell->platformMsgTitleLabel()->text() : QString());
                      QUrl address;
                      // The test is case-sensitive. Text that starts with neither prefix leaves
                      // `address` empty.
                      if (content.startsWith(QLatin1String("http")))
                          address = QUrl(content);
                      else if (content.startsWith(QLatin1String("www")))
                          address = QUrl(QStringLiteral("http://") + content);
                      // Only the operator's own pages open as pages; any other address shows the digest.
                      if (lobby::isOperatorOrigin(address))
                          web->setUrl(content);
                      else
                          web->setTextContent(digest);
                      navigation->pushViewController(web, true);
                  },
                  {});
}

// After an accepted cancellation the shared list is emptied and switched to bookings, then loaded
// afresh.
void MessageCtrl::cancelAppointment(const QJsonValue &roomId)
{
    LoadViewAccess::shareInstance()->showLoadingUI(nullptr, localizedString(QStringLiteral("acquiring")));
    QPointer<MessageCtrl> guard(this);
    PersonalKit::post(
        QStringLiteral("appointment/cancel"), {{QStringLiteral("roomId"), roomId}}, std::nullopt,
        [guard](const QJsonValue &value) {
            LoadViewAccess::shareInstance()->removeLoadingUI();
            const QJsonObject reply = value.toObject();
            const QString status = PersonalKit::status(reply);
            // An acceptance needs the screen and is dropped once it has gone. A refusal only shows
            // an alert, so it is reported either way.
            if (status == QLatin1String("OK") && guard) {
                qDeleteAll(guard->m_bookings);
                guard->m_bookings.clear();
                qDeleteAll(guard->m_dataArray1);
                guard->m_dataArray1.clear();
                // Set before rebuildRows, which picks its branch by this flag. Both arrays are
                // empty, so the list stays blank until the bookings arrive.
                guard->m_platformHoldsBookings = true;
                guard->rebuildRows(0);
                guard->getAppointmentMsg(false);
            } else if (status == QLatin1String("FAIL")) {
                RavaveTools::showTipAlert(localizedString(QStringLiteral("tip")),
                                          MyDataService::firstErrorMessage(reply));
            }
        },
        [](const HttpError &) { LoadViewAccess::shareInstance()->removeLoadingUI(); });
}
