/*
 * Shows the stored avatar and nickname in a two-row table and opens the form for the row that is
 * tapped. The forms hand nothing back: they write to DataUtil, and showProfile() reads it again
 * when this page reappears.
 */
#include "personal/SetCtrl.h"

#include "personal/PersonalKit.h"
#include "personal/RoundImageLabel.h"
#include "personal/SetAvatarCtrl.h"
#include "personal/SetNickCtrl.h"
#include "personal/StaticTableView.h"
#include "platform/net/ImageLoader.h"
#include "platform/ui/NamedImage.h"
#include "platform/ui/NavigationController.h"
#include "services/DataUtil.h"
#include "widgets/ScreenRotationViewController.h"

#include <QLabel>

using namespace clawplay;

SetCtrl::SetCtrl(QWidget *parent) : ViewController(parent)
{
    setHidesBottomBarWhenPushed(true);
}

SetCtrl::~SetCtrl() = default;

void SetCtrl::viewDidLoad()
{
    setObjectName(QStringLiteral("SetCtrl"));
    setBackgroundColor(PersonalKit::background());
    const int top = ScreenRotationViewController::kBarHeight;
    m_tableView = new StaticTableView(this);
    m_tableView->setGeometry(0, top, PersonalKit::screenWidth(), PersonalKit::screenHeight() - top);
    // One section of two rows under a 10-high gap: the avatar row is 70 high, the nickname row
    // takes the default 50 and starts at 80. didSelectRow() and the lookups below depend on this
    // order.
    m_tableView->setContent(nullptr, {{{QStringLiteral("头像"), true, 70}, {QStringLiteral("昵称")}}}, 10);
    m_tableView->setSelectHandler([this](int, int row) { didSelectRow(row); });
    // The picture is made a child of the row, and the nickname label belongs to its row too.
    // Another setContent() would delete both and leave the members dangling.
    QWidget *avatarRow = m_tableView->rowView(0, 0);
    auto *avatar = new RoundImageLabel(15, avatarRow);
    avatar->setBorder(QColor(0xee, 0xee, 0xee), 1);
    m_avatarImgView = avatar;
    m_avatarImgView->setObjectName(QStringLiteral("avatarImgView"));
    // Ends 31 from the row's right edge, which leaves 7 before the disclosure arrow that starts at
    // 24; in the 70-high row it sits 13 from the top.
    m_avatarImgView->setGeometry(avatarRow->width() - 75, (avatarRow->height() - 44) / 2, 44, 44);
    m_nickNameLabel = m_tableView->valueLabel(0, 1);
    m_nickNameLabel->setObjectName(QStringLiteral("nickNameLabel"));
    m_nickNameLabel->setStyleSheet(QStringLiteral("color: #999999;"));
    PersonalKit::initBar(this, QStringLiteral("编辑资料"));
    showProfile();
}

void SetCtrl::viewWillAppear(bool animated)
{
    Q_UNUSED(animated);
    showProfile();
}

// Needs the two labels that viewDidLoad() makes, so it must not run before them.
void SetCtrl::showProfile()
{
    ImageLoader::instance()->setImage(
        m_avatarImgView, QUrl(PersonalKit::avatarAddress(DataUtil::avatar())),
        NamedImage::pixmap(QStringLiteral("AvatarImgDefault.png"), QSize(44, 44)));
    m_nickNameLabel->setText(DataUtil::nickName());
}

void SetCtrl::didSelectRow(int row)
{
    // Without a navigation controller the tap does nothing, and no form is created that nobody
    // would own.
    NavigationController *navigation = navigationController();
    if (!navigation)
        return;
    if (row == 0)
        navigation->pushViewController(new SetAvatarCtrl, true);
    else if (row == 1)
        navigation->pushViewController(new SetNickCtrl, true);
}
