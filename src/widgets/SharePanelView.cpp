/*
 * Decides which share targets are on offer, sends a share to one of them, and builds the panel
 * that lets the user choose. The panel shares nothing itself: a target button emits shareTapped
 * with its tag, and the owner passes that tag to shareTo. The tag is thus the link between the
 * target list, the buttons and the switch in shareTo, and has to agree in all three.
 */
#include "widgets/SharePanelView.h"

#include "platform/sdk/WeChatApi.h"
#include "platform/ui/Animations.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/NamedImage.h"
#include "services/ConfigModel.h"
#include "services/DataUtil.h"
#include "services/RavaveTools.h"
#include "services/ShareInstance.h"
#include "services/TalkingDataManager.h"
#include "widgets/LobbyValues.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

using namespace clawplay;

namespace {

bool installed(ShareSdk::Platform platform)
{
    const std::shared_ptr<ShareSdk> sdk = ShareInstance::shareInstance().sdk();
    // Without an SDK object each platform counts as not installed.
    return sdk && sdk->isInstalled(platform);
}

} // namespace

QList<SharePanelView::Target> SharePanelView::availableTargets()
{
    QList<Target> targets{
        {QStringLiteral("WeChat.png"), QStringLiteral("微信"), WeChatTag, QStringLiteral("微信分享")},
        {QStringLiteral("WeComent.png"), QStringLiteral("朋友圈"), MomentsTag, QStringLiteral("朋友圈分享")}};
    if (!RavaveTools::isBlankString(DataUtil::sinaAppId()) && installed(ShareSdk::SinaWeibo))
        targets.append(
            {QStringLiteral("SinaWeibo.png"), QStringLiteral("微博"), WeiboTag, QStringLiteral("微博分享")});
    // One application id and one installed check decide both QQ targets, so they appear or are
    // missing together.
    if (!RavaveTools::isBlankString(DataUtil::qqAppID()) && installed(ShareSdk::QQ)) {
        targets.append({QStringLiteral("QQChat.png"), QStringLiteral("QQ"), QQTag, QStringLiteral("QQ分享")});
        targets.append(
            {QStringLiteral("QQZone.png"), QStringLiteral("QQ空间"), QZoneTag, QStringLiteral("QQ空间分享")});
    }
    return targets;
}

bool SharePanelView::fullPanelAvailable()
{
    FirstModel *other = ConfigModel::shareInstance()->otherInfo();
    // Missing configuration counts as sharing switched off.
    const qint64 myShare = other ? lobby::numberOr0(other->myShare()) : 0;
    return myShare != 0 && WeChatApi::instance().isInstalled();
}

void SharePanelView::shareTo(int tag, const QString &text, const QString &picture, const QString &title,
                             const QString &link)
{
    ShareInstance &share = ShareInstance::shareInstance();
    // The event goes out only if the target is on offer right now; the switch below runs either
    // way.
    for (const Target &target : availableTargets()) {
        if (target.tag == tag)
            TalkingDataManager::shareInstance().sendBaseMessage(target.event);
    }
    const auto ignore = [](ShareInstance::State) {};
    switch (tag) {
    case WeChatTag:
        share.shareWxFriend(text, picture, title, link, ignore);
        break;
    case MomentsTag:
        // The text is passed in the title's place too; the title argument is not used for moments.
        share.shareWxMoment(text, picture, text, link, ignore);
        break;
    case WeiboTag:
        // The link follows the text directly, with no separator between them.
        share.shareSinaWeibo(text + link, picture, title, link, ignore);
        break;
    case QQTag:
        share.shareQQFirend(text, picture, title, link, ignore);
        break;
    case QZoneTag:
        share.shareQQZone(text, picture, title, link, true, ignore);
        break;
    default:
        break;
    }
}

SharePanelView::SharePanelView(bool full, const QList<Target> &targets, int screenWidth, QWidget *parent)
    : QWidget(parent), m_full(full)
{
    setObjectName(QStringLiteral("shareCtrlView"));
    const int height = full ? kFullHeight : kSmallHeight;
    resize(screenWidth, height);
    if (full) {
        const int n = int(targets.size());
        // Spreads n icons with n + 1 equal gaps. With five targets on a 375-point screen the gap
        // is (375 - 200) / 6, about 29.2, so icons start at 29, 98 and so on.
        const double gap = (screenWidth - 40.0 * n) / (n + 1);
        // Labels are 50 wide and spread on their own, so they are only roughly centred under the
        // icons: in the same example the first icon's centre is near 49, its label's near 46.
        const double labelGap = (screenWidth - 50.0 * n) / (n + 1);
        for (int i = 0; i < n; ++i) {
            const Target &target = targets.at(i);
            auto *button = new QPushButton(this);
            button->setObjectName(QStringLiteral("share%1").arg(target.tag));
            // Read back by buttonWithTag.
            button->setProperty("tag", target.tag);
            button->setIcon(NamedImage::icon(target.picture, QSize(40, 40)));
            button->setIconSize(QSize(40, 40));
            button->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
            button->setGeometry(int(gap + (gap + 40) * i), 30, 40, 40);
            // The tag is captured by value because target refers into the caller's list, which may
            // be gone by the time of a click.
            connect(button, &QPushButton::clicked, this, [this, tag = target.tag] { emit shareTapped(tag); });
            m_buttons.append(button);
            auto *label = new QLabel(target.label, this);
            label->setFont(systemFont(14));
            label->setStyleSheet(QStringLiteral("color: black;"));
            label->setAlignment(Qt::AlignCenter);
            label->setGeometry(int(labelGap + (labelGap + 50) * i), 75, 50, 18);
        }
    } else {
        // The small panel ignores the targets and has no share buttons, so buttonWithTag finds
        // nothing in it.
        auto *label = new QLabel(QStringLiteral("暂未开放，敬请期待"), this);
        label->setObjectName(QStringLiteral("notOpenLabel"));
        label->setFont(systemFont(14));
        label->setStyleSheet(QStringLiteral("color: #aaaaaa;"));
        label->setAlignment(Qt::AlignCenter);
        label->setGeometry(0, 0, screenWidth, 40);
    }
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_cancel->setObjectName(QStringLiteral("cancelShare"));
    m_cancel->setFont(systemFont(15));
    m_cancel->setStyleSheet(
        QStringLiteral("QPushButton { color: #2f2f2f; background: white; border: 1px solid #d3d3d3; }"));
    // One pixel too far on the left, right and bottom, so the panel clips those borders and only
    // the top line shows. In the full panel the button runs from 152 - 38 = 114 to 153.
    m_cancel->setGeometry(-1, height - 38, screenWidth + 2, 39);
    // Only passed on: the panel neither hides nor deletes itself, so closing it is the owner's
    // task.
    connect(m_cancel, &QPushButton::clicked, this, &SharePanelView::cancelTapped);
}

SharePanelView::~SharePanelView() = default;

QPushButton *SharePanelView::buttonWithTag(int tag) const
{
    for (QPushButton *button : m_buttons) {
        if (button->property("tag").toInt() == tag)
            return button;
    }
    return nullptr;
}

void SharePanelView::slideIn(int screenHeight)
{
    // Placed below the edge before it is shown, so it never flashes at its old position. On a
    // screen 667 high the full panel travels from 667 to 667 - 152 = 515.
    move(0, screenHeight);
    show();
    raise();
    Animations::slide(this, QPoint(0, screenHeight), QPoint(0, screenHeight - height()), 500);
}

void SharePanelView::paintEvent(QPaintEvent *)
{
    // A plain child widget paints no background, so without this the view behind would show
    // through.
    QPainter(this).fillRect(rect(), Qt::white);
}
