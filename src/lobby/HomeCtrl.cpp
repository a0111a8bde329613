#include "lobby/HomeCtrl.h"

#include "lobby/AspectImageView.h"
#include "lobby/CardGrid.h"
#include "lobby/GetAdStatus.h"
#include "lobby/HomeCell.h"
#include "lobby/HomeListCtrl.h"
#include "lobby/NewContentModel.h"
#include "lobby/ParentModel.h"
#include "lobby/WebCtrl.h"
#include "personal/MyCtrl.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/LocalizedStrings.h"
#include "platform/ui/NamedImage.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenMetrics.h"
#include "platform/ui/ScreenRegistry.h"
#include "platform/ui/Window.h"
#include "platform/ui/list/BannerCarouselView.h"
#include "platform/ui/list/ListEndLabel.h"
#include "platform/ui/list/PullToRefreshControl.h"
#include "room/ChatSocketController.h"
#include "room/RoomEnterCheck.h"
#include "services/ConfigModel.h"
#include "services/DataUtil.h"
#include "services/RavaveTools.h"
#include "services/ShareInstance.h"
#include "services/TalkingDataManager.h"
#include "widgets/LobbyValues.h"
#include "widgets/SharePanelView.h"
#include "widgets/TapArea.h"
#include "widgets/Toast.h"
#include "widgets/ZPTBadge.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

using namespace clawplay;
using namespace clawplay::lobby;

std::atomic<bool> HomeCtrl::s_customerServiceMessage{false};

namespace {

const QString kNewMessage = QStringLiteral("EASEMOBNewMessage");
const QString kRemoveBadge = QStringLiteral("EASEMOBRemoveBadge");
constexpr int kBarHeight = 64;

const QStringList &groupKeys()
{
    static const QStringList keys{QStringLiteral("childNum"),  QStringLiteral("pRoomStat"),
                                  QStringLiteral("sRoomStat"), QStringLiteral("pic"),
                                  QStringLiteral("roomCost"),  QStringLiteral("roomId"),
                                  QStringLiteral("roomName")};
    return keys;
}

int otherInfoInt(QJsonValue (FirstModel::*key)() const)
{
    FirstModel *other = ConfigModel::shareInstance()->otherInfo();
    return other ? int(numberOr0((other->*key)())) : 0;
}

} // namespace

HomeCtrl::HomeCtrl(QWidget *parent) : ViewController(parent) {}

HomeCtrl::~HomeCtrl()
{
    m_liveUpdates.reset();
    NotificationCenter::defaultCenter().removeObservers(this);
}

bool HomeCtrl::instanceCount()
{
    return s_customerServiceMessage;
}

const QStringList &HomeCtrl::storyboardIdentifiers()
{
    static const QStringList names{
        QStringLiteral("MyCtrl"),
        QStringLiteral("MyCtrl_NoInviga"),
        QStringLiteral("SaleHistoryCtrl"),
        QStringLiteral("PayRuleCtrl"),
        QStringLiteral("SetContainerCtrl"),
        QStringLiteral("PersonalContainerCtrl"),
        QStringLiteral("PersonalContainerCtrl_NoUpdate"),
        QStringLiteral("DollDetailContainerCtrl"),
        QStringLiteral("DollDetailContainerCtrl_Send"),
        QStringLiteral("DollDetailContainerCtrl_New"),
        QStringLiteral("DollDetailContainerCtrl_Sending"),
        QStringLiteral("NewAddContainerCtrl"),
    };
    return names;
}

const QStringList &HomeCtrl::openableClassNames()
{
    static const QStringList names{
        QStringLiteral("MyCoinCtrl"),   QStringLiteral("ChangeCoinsCtrl"),      QStringLiteral("MyScoreCtrl"),
        QStringLiteral("MyDollCtrl"),   QStringLiteral("GameRecordCtrl"),       QStringLiteral("MessageCtrl"),
        QStringLiteral("FeedBackCtrl"), QStringLiteral("MyInvigationCodeCtrl"),
    };
    return names;
}

void HomeCtrl::viewDidLoad()
{
    setObjectName(QStringLiteral("HomeCtrl"));
    ChatSocketController *socket = ChatSocketController::share();
    socket->initSocket();
    socket->setDelegate(this);
    setBackgroundColor(QColor(0xf2, 0xf2, 0xf2));

    buildBar();
    getNewsReq(true);
    GetEaseMobAccount();
    buildGrid();
    GetAdStatus::getSplashADReq();

    m_liveUpdates = std::make_unique<LiveUpdates>(
        QStringLiteral("PARENT_LIST_UPDATE"), groupKeys(), this,
        [this](const QList<LiveUpdates::Patch> &patches) { applyLiveUpdates(patches); });
    NotificationCenter &center = NotificationCenter::defaultCenter();
    center.addObserver(kNewMessage, this, [this](const Notification &) { setCustomerServiceMessage(true); });
    center.addObserver(kRemoveBadge, this,
                       [this](const Notification &) { setCustomerServiceMessage(false); });
    m_checkingRoomDetail = false;
}

void HomeCtrl::viewWillAppear(bool)
{
    if (m_homeArray)
        getParendRoomListReq(false);
    checkUnreadMsgCount();
}

void HomeCtrl::viewDidAppear(bool)
{
    ChatSocketController *socket = ChatSocketController::share();
    socket->setRoomId(QStringLiteral("-1"));
    socket->sendHeartBeat();
    m_myBtn->setEnabled(true);
    m_didToNextVC = false;
    m_pushing = false;
}

void HomeCtrl::viewDidDisappear(bool)
{
    m_didToNextVC = true;
    m_myBtn->setEnabled(false);
}

void HomeCtrl::buildBar()
{
    const int width = ScreenMetrics::current().width;
    m_navBarView = new QWidget(this);
    m_navBarView->setObjectName(QStringLiteral("navBarView"));
    m_navBarView->setGeometry(0, 0, width, kBarHeight);
    auto *background = new QLabel(m_navBarView);
    background->setPixmap(NamedImage::pixmap(QStringLiteral("Nav_BgImg.png"), QSize(width, kBarHeight)));
    background->setGeometry(0, 0, width, kBarHeight);
    m_titleLabel = new QLabel(RavaveTools::getBundleDisplayName(), m_navBarView);
    m_titleLabel->setObjectName(QStringLiteral("homeTitle"));
    m_titleLabel->setTextFormat(Qt::PlainText);
    m_titleLabel->setFont(boldSystemFont(16));
    m_titleLabel->setStyleSheet(QStringLiteral("color: white;"));
    m_titleLabel->setAlignment(Qt::AlignCenter);
    m_titleLabel->setGeometry(80, 20, width - 160, 44);
    auto *tapArea = new TapArea(m_navBarView, [this] { myTapAction(); });
    tapArea->setGeometry(0, 0, 64, 64);
    m_myBtn = new QPushButton(m_navBarView);
    m_myBtn->setObjectName(QStringLiteral("myBtn"));
    m_myBtn->setIcon(NamedImage::icon(QStringLiteral("MyIcon.png"), QSize(25, 25)));
    m_myBtn->setIconSize(QSize(25, 25));
    m_myBtn->setFlat(true);
    m_myBtn->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
    m_myBtn->setGeometry(16, 20 + (44 - 25) / 2, 25, 25);
    connect(m_myBtn, &QPushButton::clicked, this, [this] { myBtnAction(); });

    // The mall button, when the stored configuration asks for it; it has no action.
    const QJsonObject config = RavaveTools::dicFromjsonStr(DataUtil::configMsg()).toObject();
    if (numberOr0(config.value(QStringLiteral("mallInfo")).toObject().value(QStringLiteral("mallEnable"))) ==
        1) {
        m_shopBtn = new QPushButton(m_navBarView);
        m_shopBtn->setObjectName(QStringLiteral("shopBtn"));
        m_shopBtn->setIcon(NamedImage::icon(QStringLiteral("ShopIcon.png"), QSize(25, 25)));
        m_shopBtn->setIconSize(QSize(25, 25));
        m_shopBtn->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
        m_shopBtn->setGeometry(width - 16 - 25, m_myBtn->y(), 25, 25);
    }
}

void HomeCtrl::buildGrid()
{
    const ScreenMetrics &screen = ScreenMetrics::current();
    m_collectionView = CardGrid::createScrollArea(
        this, QRect(0, kBarHeight, screen.width, screen.height - kBarHeight), QColor(0xf6, 0xf4, 0xf4));
    m_content = m_collectionView->widget();
    m_footerLabel = new ListEndLabel(screen.width, m_content);
    m_refresh = new PullToRefreshControl(m_collectionView, [this] {
        getNewsReq(false);
        checkUnreadMsgCount();
    });
    reloadData();
}

QList<HomeCell *> HomeCtrl::visibleCells() const
{
    QList<HomeCell *> cells;
    for (HomeCell *cell : m_cells) {
        if (cell->isVisibleTo(m_content))
            cells.append(cell);
    }
    return cells;
}

void HomeCtrl::reloadData()
{
    const int width = ScreenMetrics::current().width;
    int y = 0;
    if (m_headerView) {
        const int headerHeight = width * 132 / 365;
        m_headerView->setGeometry(0, 0, width, headerHeight);
        y = headerHeight;
    }
    y = CardGrid::layOut(m_cells, homeArray(), y + 10, [this](int index) {
        auto *cell = new HomeCell(m_content);
        connect(cell, &HomeCell::tapped, this, [this, index] { didSelectItem(index); });
        return cell;
    });
    CardGrid::finish(m_collectionView, m_footerLabel, y);
    ++m_reloadCount;
    emit gridReloaded();
}

void HomeCtrl::resizeEvent(QResizeEvent *event)
{
    ViewController::resizeEvent(event);
    if (m_collectionView)
        m_collectionView->setGeometry(0, kBarHeight, width(), height() - kBarHeight);
}

void HomeCtrl::getParendRoomListReq(bool showLoadingOverlay)
{
    if (showLoadingOverlay)
        showLoading(localizedString(QStringLiteral("loading")));
    const QJsonObject params{
        {QStringLiteral("userId"), DataUtil::userID()}, {QStringLiteral("uuid"), DataUtil::uuid()},
        {QStringLiteral("tags"), QJsonArray()},         {QStringLiteral("orderBy"), QString()},
        {QStringLiteral("page"), QStringLiteral("-1")}, {QStringLiteral("pageSize"), QStringLiteral("-1")}};
    postApi(
        QStringLiteral("roomList/parentRoomList"), params, this,
        [this, showLoadingOverlay](const QJsonValue &reply) {
            m_refresh->endRefreshing();
            if (showLoadingOverlay)
                removeLoading();
            // Whatever the status, the old rows go: the grid never offers groups the server did not list.
            if (m_homeArray)
                qDeleteAll(*m_homeArray);
            m_homeArray = QList<ParentModel *>();
            if (isOk(reply)) {
                for (const QJsonValue &value : reply.toObject().value(QStringLiteral("data")).toArray()) {
                    if (!value.isObject())
                        continue;
                    auto *model = new ParentModel(this);
                    model->initWithDataDic(value);
                    m_homeArray->append(model);
                }
            }
            reloadData();
            if (isFail(reply) && !goToSignInWhenExpired(reply, this))
                RavaveTools::showTipAlert(QStringLiteral("提示"), firstErrorMessage(reply));
        },
        [this] {
            m_refresh->endRefreshing();
            removeLoading();
            showNetworkFailure();
        });
}

void HomeCtrl::didSelectItem(int index)
{
    const QList<ParentModel *> rows = homeArray();
    if (index < 0 || index >= rows.size() || m_pushing)
        return;
    ParentModel *group = rows.at(index);
    if (!group->isSingleMachine()) {
        auto *list = new HomeListCtrl;
        list->setParentModel(group);
        pushScreen(list);
        return;
    }
    const qint64 status = numberOr0(group->sRoomStat().toObject().value(QStringLiteral("status")));
    if (status == 3) {
        Toast::toastWithMessage(QStringLiteral("当前设备维护中,请耐心等待"))->showOnView(this);
        return;
    }
    if (status == 5) {
        Toast::toastWithMessage(QStringLiteral("当前设备补货中,请耐心等待"))->showOnView(this);
        return;
    }
    if (m_checkingRoomDetail)
        return;
    getenterRoomCheckReq(shownText(group->roomId()));
}

void HomeCtrl::getenterRoomCheckReq(const QString &roomId)
{
    NavigationController *navigation = navigationController();
    if (!navigation)
        return;
    m_checkingRoomDetail = true;
    QPointer<HomeCtrl> guard(this);
    RoomEnterCheck::Options options;
    options.analyticsEvent = QStringLiteral("APP首页_进入房间");
    RoomEnterCheck::getenterRoomCheckReq(roomId, navigation, options, [guard](RoomDetailCtrl *room) {
        if (!guard)
            return;
        guard->m_checkingRoomDetail = false;
        if (room)
            guard->m_pushing = true;
    });
}

void HomeCtrl::applyLiveUpdates(const QList<LiveUpdates::Patch> &patches)
{
    // Live updates change figures, never the number of groups: only the cards whose values changed are
    // laid out again (one group's update must not cost a redraw of every card).
    QList<int> changed;
    if (m_homeArray) {
        for (const LiveUpdates::Patch &patch : patches) {
            for (qsizetype i = 0; i < m_homeArray->size(); ++i) {
                ParentModel *row = m_homeArray->at(i);
                if (wholeNumber(row->roomId()) != patch.roomId)
                    continue;
                const QJsonObject before = row->toJson();
                row->setAttributes(patch.values);
                if (row->toJson() != before && !changed.contains(int(i)))
                    changed.append(int(i));
            }
        }
    }
    for (int index : std::as_const(changed)) {
        if (index < m_cells.size())
            m_cells.at(index)->setModel(m_homeArray->at(index));
    }
    // One refresh for the whole batch; an update for a group the grid does not hold still counts as one.
    ++m_reloadCount;
    emit gridReloaded();
}

void HomeCtrl::receiveSocketMessage(const QJsonObject &message)
{
    if (m_liveUpdates)
        m_liveUpdates->receive(message);
}

ViewController *HomeCtrl::gotoCtrByName(const QString &name)
{
    if (!storyboardIdentifiers().contains(name) && !openableClassNames().contains(name))
        return nullptr;
    NavigationController *navigation = navigationController();
    if (!navigation)
        return nullptr;
    ViewController *screen = ScreenRegistry::instance().create(name);
    if (!screen)
        return nullptr;
    navigation->pushViewController(screen, true);
    return screen;
}

void HomeCtrl::pushScreen(ViewController *screen)
{
    NavigationController *navigation = navigationController();
    if (!navigation) {
        delete screen;
        return;
    }
    m_pushing = true;
    navigation->pushViewController(screen, true);
}

// Notices and banner.

void HomeCtrl::getNewsReq(bool showLoadingOverlay)
{
    if (showLoadingOverlay)
        showLoading(localizedString(QStringLiteral("loading")));
    const QJsonObject params{{QStringLiteral("userId"), DataUtil::userID()},
                             {QStringLiteral("uuid"), DataUtil::uuid()}};
    postApi(
        QStringLiteral("notice/sys/normal"), params, this,
        [this, showLoadingOverlay](const QJsonValue &reply) {
            if (showLoadingOverlay)
                removeLoading();
            showRewardOnce();
            if (isFail(reply)) {
                if (!goToSignInWhenExpired(reply, this))
                    getParendRoomListReq(true);
                return;
            }
            qDeleteAll(m_newsDataArray);
            m_newsDataArray.clear();
            dropHeaderView();
            for (const QJsonValue &value : reply.toObject().value(QStringLiteral("data")).toArray()) {
                if (!value.isObject())
                    continue;
                auto *notice = new NewContentModel(this);
                notice->initWithDataDic(value);
                m_newsDataArray.append(notice);
            }
            if (!m_newsDataArray.isEmpty())
                creatHeaderView(m_newsDataArray);
            reloadData();
            getParendRoomListReq(showLoadingOverlay);
        },
        [this] {
            removeLoading();
            showNetworkFailure();
            m_refresh->endRefreshing();
        });
}

void HomeCtrl::showRewardOnce()
{
    const QString reward = DataUtil::userRewardInfo();
    if (RavaveTools::isBlankString(reward) || reward == QLatin1String("0"))
        return;
    Toast::toastWithMessage(QStringLiteral("登录+%1娃娃币").arg(reward))->showOnView(this);
    DataUtil::setUserRewardInfo(QStringLiteral("0"));
}

void HomeCtrl::dropHeaderView()
{
    if (m_headerView)
        m_headerView->deleteLater();
    m_headerView = nullptr;
    m_carousel = nullptr;
    m_headerImgView = nullptr;
    m_firstNewContentModel = nullptr;
}

void HomeCtrl::creatHeaderView(const QList<NewContentModel *> &notices)
{
    const int width = ScreenMetrics::current().width;
    const int height = width * 132 / 360;
    auto *header = new QWidget(m_content);
    header->setObjectName(QStringLiteral("headerView"));
    header->setAutoFillBackground(true);
    QPalette palette = header->palette();
    palette.setColor(QPalette::Window, QColor(0xe9, 0xe9, 0xe9));
    header->setPalette(palette);
    header->setGeometry(0, 0, width, height);
    const QRect inner(6, 6, width - 12, height - 12);
    const QPixmap placeholder = NamedImage::pixmap(QStringLiteral("banner_holder.png"), inner.size());
    auto pictureUrl = [](NewContentModel *notice) {
        return RavaveTools::getAvatarPrexifURl() + shownText(notice->picPath());
    };
    if (notices.size() > 1) {
        auto *carousel = new BannerCarouselView(inner, placeholder, header);
        QStringList urls;
        for (NewContentModel *notice : notices)
            urls.append(pictureUrl(notice));
        carousel->setImageURLStringsGroup(urls);
        carousel->setAutoScrollTimeInterval(2.0);
        carousel->setClickItemOperationBlock([this](int index) {
            if (index >= 0 && index < m_newsDataArray.size())
                bannerTapAction(m_newsDataArray.at(index));
        });
        m_carousel = carousel;
    } else {
        auto *picture = new AspectImageView(header, AspectImageView::Mode::Fill);
        picture->setObjectName(QStringLiteral("headerImgView"));
        picture->setGeometry(inner);
        picture->setImageUrl(QUrl(pictureUrl(notices.first())), placeholder);
        m_firstNewContentModel = notices.first();
        connect(picture, &AspectImageView::tapped, this, [this] {
            if (m_firstNewContentModel)
                bannerTapAction(m_firstNewContentModel);
        });
        m_headerImgView = picture;
    }
    header->show();
    m_headerView = header;
}

void HomeCtrl::bannerTapAction(NewContentModel *notice)
{
    if (!notice)
        return;
    const QString type = shownText(notice->type());
    if (type == QLatin1String("1")) {
        goWebPage(notice);
    } else if (type == QLatin1String("2")) {
        const QString name = shownText(notice->iosDetails());
        if (openableClassNames().contains(name)) {
            if (ViewController *screen = ScreenRegistry::instance().create(name))
                pushScreen(screen);
        }
    } else if (type == QLatin1String("4")) {
        m_shareContentModel = notice;
        initShareCtrlView();
        goWebPageWithShare(notice);
    }
}

void HomeCtrl::goWebPage(NewContentModel *notice)
{
    const QString details = shownText(notice->details());
    const QUrl address(details);
    if (details.isEmpty() || !address.isValid())
        return;
    QList<QPair<QString, QString>> params{{QStringLiteral("deviceId"), RavaveTools::getUdid()},
                                          {QStringLiteral("versionCode"), RavaveTools::getBundleVersion()},
                                          {QStringLiteral("userId"), DataUtil::userID()},
                                          {QStringLiteral("channel"), QStringLiteral("applestore")},
                                          {QStringLiteral("version"), RavaveTools::getAppVersion()}};
    // The session token goes only to the operator's own pages.
    if (isOperatorOrigin(address))
        params.append({QStringLiteral("uuid"), DataUtil::uuid()});
    auto *web = new WebCtrl;
    web->setHidesBottomBarWhenPushed(true);
    web->setIsVrJump(false);
    web->setUrl(withQuery(details, params));
    web->setTitleStr(shownText(notice->title()));
    pushScreen(web);
}

// Share page and panel.

void HomeCtrl::initShareCtrlView()
{
    if (m_shareCtrlView)
        m_shareCtrlView->deleteLater();
    const bool full = SharePanelView::fullPanelAvailable();
    auto *panel =
        new SharePanelView(full, full ? SharePanelView::availableTargets() : QList<SharePanelView::Target>(),
                           ScreenMetrics::current().width);
    connect(panel, &SharePanelView::shareTapped, this, [this](int tag) { shareBtnAction(tag); });
    connect(panel, &SharePanelView::cancelTapped, this, [this] { cancelShareAction(); });
    m_shareCtrlView = panel;
}

void HomeCtrl::goWebPageWithShare(NewContentModel *notice)
{
    if (m_webShareCtrl)
        m_webShareCtrl->deleteLater();
    const ScreenMetrics &screen = ScreenMetrics::current();
    auto *web = new WebCtrl(this);
    web->setHidesBottomBarWhenPushed(true);
    web->setIsVrJump(false);
    web->setUrl(shownText(notice->iosDetails()));
    web->setTitleStr(shownText(notice->title()));
    // Laid over the lobby without a navigation stack: no bar, the page from the top of the screen.
    web->setGeometry(0, 0, screen.width, screen.height);
    web->loadViewIfNeeded();
    web->show();
    web->raise();
    m_webShareCtrl = web;
    if (m_shareCtrlView) {
        m_shareCtrlView->setParent(web);
        m_shareCtrlView->slideIn(screen.height);
    }
}

void HomeCtrl::cancelShareAction()
{
    if (m_shareCtrlView)
        m_shareCtrlView->deleteLater();
    if (m_webShareCtrl)
        m_webShareCtrl->deleteLater();
    m_shareCtrlView = nullptr;
    m_webShareCtrl = nullptr;
}

void HomeCtrl::shareBtnAction(int tag)
{
    if (!m_shareContentModel)
        return;
    const NewContentModel &notice = *m_shareContentModel;
    FirstModel *other = ConfigModel::shareInstance()->otherInfo();
    const QString code = DataUtil::invitationCode();
    QString text = shownText(notice.title());
    if (otherInfoInt(&FirstModel::invitationReward) != 0)
        text += QStringLiteral(",输入我的邀请码%1，登录就送娃娃币!").arg(code);
    const QString picture =
        other ? shownText(other->urlSharing().toObject().value(QStringLiteral("imgUrl"))) : QString();
    const QString link = withQuery(shownText(notice.iosDetails()), {{QStringLiteral("code"), code}});
    SharePanelView::shareTo(tag, text, picture, RavaveTools::getBundleDisplayName(), link);
}

// "My" page, unread messages, customer service.

void HomeCtrl::myBtnAction()
{
    openMyPage(true);
}

void HomeCtrl::myTapAction()
{
    openMyPage(false);
}

void HomeCtrl::openMyPage(bool fromButton)
{
    if (m_didToNextVC)
        return;
    TalkingDataManager::shareInstance().sendBaseMessage(QStringLiteral("APP首页_我的"));
    const int shareEnable = otherInfoInt(&FirstModel::shareEnable);
    if (shareEnable != 0 && shareEnable != 1)
        return;
    ViewController *page = ScreenRegistry::instance().create(
        shareEnable == 1 ? QStringLiteral("MyCtrl") : QStringLiteral("MyCtrl_NoInviga"));
    if (!page)
        return;
    if (fromButton) {
        if (auto *myPage = qobject_cast<MyCtrl *>(page))
            myPage->setHasUnreadMsg(m_hasUnreadMsg);
        m_hasUnreadMsg = false;
    }
    m_didToNextVC = true;
    pushScreen(page);
}

void HomeCtrl::checkUnreadMsgCount()
{
    postApi(QStringLiteral("userMessage/getUnReadCount"), QJsonObject(), this,
            [this](const QJsonValue &reply) {
                if (!isOk(reply))
                    return;
                const QJsonValue count = reply.toObject()
                                             .value(QStringLiteral("data"))
                                             .toObject()
                                             .value(QStringLiteral("unReadCount"));
                if (numberOr0(count) > 0) {
                    ZPTBadge::showBadge(m_myBtn);
                    m_hasUnreadMsg = true;
                } else if (!s_customerServiceMessage) {
                    m_hasUnreadMsg = false;
                    ZPTBadge::hidenBadge(m_myBtn);
                }
            },
            {});
}

void HomeCtrl::setCustomerServiceMessage(bool waiting)
{
    s_customerServiceMessage = waiting;
    if (waiting)
        ZPTBadge::showBadge(m_myBtn);
    else
        ZPTBadge::hidenBadge(m_myBtn);
}

void HomeCtrl::GetEaseMobAccount()
{
    if (!DataUtil::easemobUserName().isEmpty())
        return;
    // A reply that arrives after the player signed out (or another one signed in) is not theirs to keep.
    const QString session = DataUtil::uuid();
    postApi(QStringLiteral("user/easemob/account"), QJsonObject(), this,
            [this, session](const QJsonValue &reply) {
                if (DataUtil::uuid() != session)
                    return;
                if (isFail(reply)) {
                    if (!goToSignInWhenExpired(reply, this))
                        RavaveTools::showTipAlert(QStringLiteral("提示"), firstErrorMessage(reply));
                    return;
                }
                const QJsonObject data = reply.toObject().value(QStringLiteral("data")).toObject();
                const QString name = shownText(data.value(QStringLiteral("userName")));
                if (!isOk(reply) || name.isEmpty())
                    return;
                DataUtil::setEasemobUserName(name);
                DataUtil::setEasemobPassword(shownText(data.value(QStringLiteral("password"))));
            },
            {});
}

void HomeCtrl::acceptAppointmentClawReq(bool respond, const QJsonValue &roomId,
                                        std::function<void()> callback)
{
    showLoading(localizedString(QStringLiteral("acquiring")));
    const QJsonObject params{{QStringLiteral("roomId"), roomId}, {QStringLiteral("respond"), respond}};
    postApi(
        QStringLiteral("room/appointment/accept"), params, this,
        [this, callback = std::move(callback)](const QJsonValue &reply) {
            removeLoading();
            if (isOk(reply)) {
                if (callback)
                    callback();
            } else if (isFail(reply) && !goToSignInWhenExpired(reply, this)) {
                RavaveTools::showTipAlert(localizedString(QStringLiteral("tip")), firstErrorMessage(reply));
            }
        },
        [] { removeLoading(); });
}
