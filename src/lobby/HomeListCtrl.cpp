/*
 * Loads one group's machines, draws them as cards and turns taps into entering, starting, booking
 * or cancelling. Rows change in two ways: a list reply replaces them all, and socket patches alter
 * values in place; both end in reloadData(). A tap arrives as a grid position, which rowAt()
 * resolves to the current row. Rooms are entered through getenterRoomCheckReq(), which reads
 * m_isNeedPlay, so callers set that flag first. After a booking or cancellation the list is
 * fetched again. The group has to be set before the screen loads, because the header is filled
 * from it then.
 */
#include "lobby/HomeListCtrl.h"

#include "lobby/AspectImageView.h"
#include "lobby/CardGrid.h"
#include "lobby/HomeListCell.h"
#include "lobby/HomeModel.h"
#include "lobby/ParentModel.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/LocalizedStrings.h"
#include "platform/ui/NamedImage.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenMetrics.h"
#include "platform/ui/ScreenRegistry.h"
#include "platform/ui/Window.h"
#include "platform/ui/list/ListEndLabel.h"
#include "platform/ui/list/PullToRefreshControl.h"
#include "room/ChatSocketController.h"
#include "room/PlayAlerts.h"
#include "room/RoomEnterCheck.h"
#include "services/DataUtil.h"
#include "services/RavaveTools.h"
#include "services/TalkingDataManager.h"
#include "widgets/CustomAlert.h"
#include "widgets/LobbyValues.h"
#include "widgets/ScreenRotationViewController.h"
#include "widgets/Toast.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QScrollArea>

using namespace clawplay;
using namespace clawplay::lobby;

namespace {

constexpr int kBarHeight = ScreenRotationViewController::kBarHeight;
constexpr int kHeaderHeight = 55;

// The fields a live update may bring for a machine: those the card draws, plus "roomId", by which
// applyLiveUpdates() finds the row. The price is not among them, so it changes only with a list
// reply.
const QStringList &machineKeys()
{
    static const QStringList keys{QStringLiteral("myQueuingNumber"), QStringLiteral("queuingNumber"),
                                  QStringLiteral("relativeIndex"),   QStringLiteral("roomId"),
                                  QStringLiteral("snapshot"),        QStringLiteral("userRoomStatus")};
    return keys;
}

} // namespace

HomeListCtrl::HomeListCtrl(QWidget *parent) : ViewController(parent) {}

HomeListCtrl::~HomeListCtrl()
{
    // The live updates' callback captures this screen, so they are stopped before anything else is
    // taken down.
    m_liveUpdates.reset();
    if (m_alert)
        m_alert->hideCustomAlert();
}

void HomeListCtrl::setParentModel(const ParentModel *model)
{
    // One ParentModel, owned by the screen, is filled by way of JSON, so nothing here points at
    // the caller's object. A null model leaves the current contents alone.
    if (!m_parentModel)
        m_parentModel = new ParentModel(this);
    if (model)
        m_parentModel->initWithDataDic(model->toJson());
}

QString HomeListCtrl::groupRoomId() const
{
    return m_parentModel ? shownText(m_parentModel->roomId()) : QString();
}

void HomeListCtrl::viewDidLoad()
{
    setObjectName(QStringLiteral("HomeListCtrl"));
    setBackgroundColor(QColor(0xe9, 0xe9, 0xe9));
    // buildHeader() reads the group without a null check, so a screen opened without one gets an
    // empty group here.
    if (!m_parentModel)
        m_parentModel = new ParentModel(this);
    m_isNeedPlay = false;
    buildHeader();
    if (auto *navigation = qobject_cast<ScreenRotationViewController *>(navigationController())) {
        navigation->initVCNavigationBar(QStringLiteral("娃娃机列表"));
        navigation->setLeftBtnEventBlock(&ScreenRotationViewController::popTopScreen);
    }
    // The order matters: buildGrid() moves the finished header into the scrolled content, and the
    // list reply uses the refresh control and cells that buildGrid() sets up.
    buildGrid();
    getChildrenRoomListReq(true);
    m_liveUpdates = std::make_unique<LiveUpdates>(
        QStringLiteral("CHILD_LIST_UPDATE"), machineKeys(), this,
        [this](const QList<LiveUpdates::Patch> &patches) { applyLiveUpdates(patches); });
}

void HomeListCtrl::viewDidAppear(bool)
{
    ChatSocketController *socket = ChatSocketController::share();
    // The socket controller is shared, so the group's room is set again each time this screen
    // comes to the front, before the heartbeat is sent.
    socket->setRoomId(groupRoomId());
    socket->sendHeartBeat();
    // A successful room check leaves this flag set while the room is on top; coming back here is
    // what allows the next entry.
    m_checking = false;
    // The list has no value until the first good reply. This keeps the first appearance from
    // sending a second request beside the one from viewDidLoad(), while later appearances refresh
    // quietly.
    if (m_homeArray)
        getChildrenRoomListReq(false);
}

void HomeListCtrl::buildHeader()
{
    const int width = ScreenMetrics::current().width;
    // It has no parent yet because the grid's content widget does not exist; buildGrid() adopts
    // it.
    m_headerView = new QWidget;
    m_headerView->setObjectName(QStringLiteral("headerView"));
    m_headerView->setAutoFillBackground(true);
    QPalette palette = m_headerView->palette();
    palette.setColor(QPalette::Window, Qt::white);
    m_headerView->setPalette(palette);
    m_headerView->resize(width, kHeaderHeight);
    auto *picture = new AspectImageView(m_headerView);
    picture->setGeometry(8, (kHeaderHeight - 33) / 2, 33, 33);
    const QString pic = shownText(m_parentModel->pic());
    // Without a picture name the address stays empty, so the bare prefix is not requested as if it
    // were a picture.
    picture->setImageUrl(pic.isEmpty() ? QUrl() : QUrl(RavaveTools::getAvatarPrexifURl() + pic),
                         NamedImage::pixmap(QStringLiteral("big_head_default.png"), QSize(33, 33)));
    auto *name = new QLabel(shownText(m_parentModel->roomName()), m_headerView);
    name->setTextFormat(Qt::PlainText);
    name->setFont(boldSystemFont(13));
    name->setStyleSheet(QStringLiteral("color: #353333;"));
    // Name and price split the strip at the middle. On a screen 360 wide the name spans 48 to 180
    // and the price 180 to 351, which leaves a 9-pixel right margin.
    name->setGeometry(48, 0, width / 2 - 48, kHeaderHeight);
    m_headerPrice =
        new QLabel(QStringLiteral("%1币/次    共%2台")
                       .arg(shownText(m_parentModel->roomCost()), shownText(m_parentModel->childNum())),
                   m_headerView);
    m_headerPrice->setObjectName(QStringLiteral("headerPrice"));
    m_headerPrice->setTextFormat(Qt::PlainText);
    m_headerPrice->setFont(boldSystemFont(13));
    m_headerPrice->setStyleSheet(QStringLiteral("color: #ff7c64;"));
    m_headerPrice->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_headerPrice->setGeometry(width / 2, 0, width / 2 - 9, kHeaderHeight);
}

void HomeListCtrl::buildGrid()
{
    const ScreenMetrics &screen = ScreenMetrics::current();
    m_collectionView = CardGrid::createScrollArea(
        this, QRect(0, kBarHeight, screen.width, screen.height - kBarHeight), QColor(0xe9, 0xe9, 0xe9));
    m_content = m_collectionView->widget();
    m_headerView->setParent(m_content);
    m_headerView->move(0, 0);
    m_footerLabel = new ListEndLabel(screen.width, m_content);
    m_refresh = new PullToRefreshControl(m_collectionView, [this] { getChildrenRoomListReq(false); });
    // Draws the empty grid at once, so the footer is placed before the first reply arrives.
    reloadData();
}

QList<HomeListCell *> HomeListCtrl::visibleCells() const
{
    QList<HomeListCell *> cells;
    for (HomeListCell *cell : m_cells) {
        // isVisibleTo() asks whether the cell is hidden within the content, so the answer does not
        // depend on the screen itself being shown.
        if (cell->isVisibleTo(m_content))
            cells.append(cell);
    }
    return cells;
}

void HomeListCtrl::reloadData()
{
    // The function makes a cell when the grid needs another. Its callbacks capture the position
    // and not the model, because list replies delete the models while the cells stay in use. Cards
    // start at 55 + 10 = 65, below the header.
    const int bottom = CardGrid::layOut(m_cells, homeArray(), kHeaderHeight + 10, [this](int index) {
        auto *cell = new HomeListCell(m_content);
        connect(cell, &HomeListCell::tapped, this, [this, index] { didSelectItem(index); });
        cell->setBtnBlock([this, index](int status) { cardButtonAction(index, status); });
        return cell;
    });
    CardGrid::finish(m_collectionView, m_footerLabel, bottom);
    ++m_reloadCount;
    emit gridReloaded();
}

HomeModel *HomeListCtrl::rowAt(int index) const
{
    const QList<HomeModel *> rows = homeArray();
    // A position can be out of date once a shorter list has arrived; callers treat nullptr as
    // nothing to do.
    return index >= 0 && index < rows.size() ? rows.at(index) : nullptr;
}

void HomeListCtrl::getChildrenRoomListReq(bool showLoadingOverlay)
{
    if (showLoadingOverlay)
        showLoading(localizedString(QStringLiteral("loading")));
    const QJsonObject params{
        {QStringLiteral("parentRoomId"), m_parentModel ? m_parentModel->roomId() : QJsonValue()}};
    postApi(
        QStringLiteral("roomList/childrenRoomList"), params, this,
        [this, showLoadingOverlay](const QJsonValue &reply) {
            // The pull-down indicator is ended before the reply is judged, so a refused request
            // does not leave it spinning.
            m_refresh->endRefreshing();
            if (showLoadingOverlay)
                removeLoading();
            if (isFail(reply)) {
                // An expired session leads to the sign-in screen and needs no message; other
                // failures show the first error. The old rows stay in both cases.
                if (!goToSignInWhenExpired(reply, this))
                    RavaveTools::showTipAlert(QStringLiteral("提示"), firstErrorMessage(reply));
                return;
            }
            if (!isOk(reply))
                return;
            // The models are children of the screen and would otherwise pile up until it closes.
            // Deleting them, refilling the list and redrawing happen in one go, with no return to
            // the event loop in between.
            if (m_homeArray)
                qDeleteAll(*m_homeArray);
            // From here the list has a value even if the reply holds no machines, which marks it
            // as loaded for viewDidAppear().
            m_homeArray = QList<HomeModel *>();
            const QJsonObject data = reply.toObject().value(QStringLiteral("data")).toObject();
            for (const QJsonValue &value : data.value(QStringLiteral("childInfo")).toArray()) {
                if (!value.isObject())
                    continue;
                auto *model = new HomeModel(this);
                model->initWithDataDic(value);
                m_homeArray->append(model);
            }
            reloadData();
        },
        [this] {
            m_refresh->endRefreshing();
            removeLoading();
            showNetworkFailure();
        });
}

void HomeListCtrl::applyLiveUpdates(const QList<LiveUpdates::Patch> &patches)
{
    // Patches that arrive before the first list reply have no rows to change. A patch for a room
    // outside this group matches nothing.
    if (m_homeArray) {
        for (const LiveUpdates::Patch &patch : patches) {
            for (HomeModel *row : *m_homeArray) {
                if (wholeNumber(row->roomId()) == patch.roomId)
                    row->setAttributes(patch.values);
            }
        }
    }
    // One redraw covers the whole batch of patches.
    reloadData();
}

void HomeListCtrl::didSelectItem(int index)
{
    HomeModel *machine = rowAt(index);
    if (!machine)
        return;
    // Tapping the card, unlike its start button, enters the room without asking for a game to
    // start.
    m_isNeedPlay = false;
    const qint64 status = numberOr0(machine->userRoomStatus());
    if (status == 3) {
        Toast::toastWithMessage(QStringLiteral("当前设备维护中,请耐心等待"))->showOnView(this);
    } else if (status == 5) {
        // Only maintenance and restocking keep the user out. Every other state, a busy machine
        // included, goes on to the room check.
        Toast::toastWithMessage(QStringLiteral("当前设备补货中,请耐心等待"))->showOnView(this);
    } else {
        TalkingDataManager::shareInstance().sendBaseMessage(QStringLiteral("APP首页_选择房间"));
        getenterRoomCheckReq(machine->roomId());
    }
}

void HomeListCtrl::cardButtonAction(int index, int status)
{
    HomeModel *machine = rowAt(index);
    if (!machine)
        return;
    switch (status) {
    case 1:
        // The balance is checked before the flag is set; when it is too low, enoughGold() has
        // already shown its alert and no room check starts.
        if (!enoughGold(machine))
            return;
        m_isNeedPlay = true;
        getenterRoomCheckReq(machine->roomId());
        break;
    case 2:
        // A zero queue number is the case where the card shows play in progress, so the tap enters
        // the room without starting a game. Any other number means the button offered a booking.
        if (numberOr0(machine->myQueuingNumber()) == 0 && numberOr0(machine->userRoomStatus()) == 2) {
            m_isNeedPlay = false;
            getenterRoomCheckReq(machine->roomId());
        } else {
            book(machine->roomId());
        }
        break;
    case 3:
        Toast::toastWithMessage(QStringLiteral("当前设备维护中,请耐心等待"))->showOnView(this);
        break;
    case 4:
        cancelAppointmentReq(machine->roomId());
        break;
    case 5:
        Toast::toastWithMessage(QStringLiteral("当前设备补货中,请耐心等待"))->showOnView(this);
        break;
    default:
        break;
    }
}

bool HomeListCtrl::enoughGold(const HomeModel *machine)
{
    // The machine's own price decides; a machine without one takes the group's.
    const QJsonValue price = machine && wholeNumber(machine->roomCost()) ? machine->roomCost()
                             : m_parentModel                             ? m_parentModel->roomCost()
                                                                         : QJsonValue();
    // With a machine price of 30 and a group price of 20, 30 is tested; if the machine has no
    // price, 20 is.
    if (PlayAlerts::coinsPay(price))
        return true;
    // Takes down the alert still held here, since m_alert can follow only one.
    if (m_alert)
        m_alert->hideCustomAlert();
    // The alert can call back after the screen is gone, so it holds a guarded pointer instead of
    // this.
    QPointer<HomeListCtrl> guard(this);
    m_alert =
        PlayAlerts::showNotEnoughCoins(PlayAlerts::notEnoughCoinsContent(),
                                       QStringLiteral("notEnoughCoinsAlert"), [guard](const QString &name) {
                                           if (!guard || name.isEmpty())
                                               return;
                                           NavigationController *navigation = guard->navigationController();
                                           ViewController *screen = ScreenRegistry::instance().create(name);
                                           if (navigation && screen)
                                               navigation->pushViewController(screen, true);
                                           else
                                               delete screen;
                                       });
    return false;
}

void HomeListCtrl::getenterRoomCheckReq(const QJsonValue &roomId)
{
    NavigationController *navigation = navigationController();
    // One check at a time: a second tap during a check is dropped, not queued.
    if (!navigation || m_checking)
        return;
    m_checking = true;
    RoomEnterCheck::Options options;
    // The flag is copied into the options now, so changing m_isNeedPlay later does not affect this
    // check.
    options.startGame = m_isNeedPlay;
    options.analyticsEvent = QStringLiteral("APP首页_进入房间");
    QPointer<HomeListCtrl> guard(this);
    RoomEnterCheck::getenterRoomCheckReq(roomId, navigation, options, [guard](RoomDetailCtrl *room) {
        // No room means the entry failed or was refused, so taps are accepted again. When a room
        // did open, viewDidAppear() clears the flag on return.
        if (guard && !room)
            guard->m_checking = false;
    });
}

void HomeListCtrl::book(const QJsonValue &roomId)
{
    // While the tip is still wanted, the request waits for the tip's callback; otherwise it goes
    // out directly.
    if (PlayAlerts::bookingTipWanted()) {
        QPointer<HomeListCtrl> guard(this);
        m_alert = PlayAlerts::showBookingTip(QStringLiteral("appointmentTipAlert"), [guard, roomId] {
            if (guard)
                guard->startReq(roomId);
        });
        return;
    }
    startReq(roomId);
    TalkingDataManager::shareInstance().sendOPMessage(
        QStringLiteral("appointment"), DataUtil::userID(),
        QJsonObject{{QStringLiteral("videoState"), QStringLiteral("notOpen")}});
}

void HomeListCtrl::startReq(const QJsonValue &roomId)
{
    showLoading(localizedString(QStringLiteral("acquiring")));
    const QJsonObject params{{QStringLiteral("roomId"), shownText(roomId)}};
    postApi(
        QStringLiteral("room/intend/play"), params, this,
        [this, roomId](const QJsonValue &reply) {
            removeLoading();
            const QJsonObject data = reply.toObject().value(QStringLiteral("data")).toObject();
            if (isOk(reply)) {
                // The machine was free after all, so there is nothing to wait for and the user is
                // taken to the room.
                if (data.value(QStringLiteral("playing")).toBool()) {
                    m_isNeedPlay = false;
                    getenterRoomCheckReq(roomId);
                } else {
                    // The price the booking notice checks the balance against later.
                    HomeModel *machine = nullptr;
                    // The row is looked up again by room number because the list may have been
                    // replaced, and its models deleted, while the request was under way.
                    for (HomeModel *row : homeArray()) {
                        if (wholeNumber(row->roomId()) == wholeNumber(roomId))
                            machine = row;
                    }
                    const QJsonValue cost = machine && wholeNumber(machine->roomCost())
                                                ? machine->roomCost()
                                                : m_parentModel->roomCost();
                    DataUtil::setCurAppointmentCost(shownText(cost));
                    // The new state and queue figures come from the server, not from a guess made
                    // here.
                    getChildrenRoomListReq(false);
                }
                return;
            }
            // The order counts: the expiry check runs only for a failed reply, and when it has led
            // to sign-in no alert follows.
            if (!isFail(reply) || goToSignInWhenExpired(reply, this))
                return;
            if (firstErrorCode(reply).contains(QLatin1String("161"))) {
                // The alert gets the room named in the reply, which need not be the one that was
                // tapped.
                showGameRunningAlert(data.value(QStringLiteral("roomId")));
                return;
            }
            RavaveTools::showTipAlert(localizedString(QStringLiteral("tip")), firstErrorMessage(reply));
        },
        [] {
            removeLoading();
            showNetworkFailure();
        });
}

void HomeListCtrl::showGameRunningAlert(const QJsonValue &roomId)
{
    QPointer<HomeListCtrl> guard(this);
    m_alert = PlayAlerts::showGameRunning(QStringLiteral("gameRunningAlert"), [guard, roomId] {
        if (!guard)
            return;
        // The user is going back to a game already running, so the entry must not ask for a new
        // one.
        guard->m_isNeedPlay = false;
        guard->getenterRoomCheckReq(roomId);
    });
}

void HomeListCtrl::cancelAppointmentReq(const QJsonValue &roomId)
{
    showLoading(localizedString(QStringLiteral("acquiring")));
    const QJsonObject params{{QStringLiteral("roomId"), shownText(roomId)}};
    postApi(
        QStringLiteral("appointment/cancel"), params, this,
        [this](const QJsonValue &reply) {
            removeLoading();
            if (isOk(reply)) {
                // Fetching the list again updates the button, the state and the queue figures
                // together.
                getChildrenRoomListReq(false);
            } else if (isFail(reply) && !goToSignInWhenExpired(reply, this)) {
                RavaveTools::showTipAlert(localizedString(QStringLiteral("tip")), firstErrorMessage(reply));
            }
        },
        [] {
            // Nothing is captured here: the overlay and the message do not need the screen's own
            // state.
            removeLoading();
            showNetworkFailure();
        });
}
