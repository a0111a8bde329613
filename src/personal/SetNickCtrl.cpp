/*
 * Edits the nickname in a single field. The submit button runs okBtnAction(), which checks the
 * text and, if it passes, calls changeNickNameReq() to post it. DataUtil supplies the starting
 * text and takes the new name once the back-end accepts it; the page then pops itself, and the
 * page below has to read the name again.
 */
#include "personal/SetNickCtrl.h"

#include "personal/PersonalKit.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/LocalizedStrings.h"
#include "platform/ui/NavigationController.h"
#include "services/DataUtil.h"
#include "services/RavaveTools.h"
#include "widgets/LoadViewAccess.h"
#include "widgets/ScreenRotationViewController.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

using namespace clawplay;

SetNickCtrl::SetNickCtrl(QWidget *parent) : ViewController(parent) {}

SetNickCtrl::~SetNickCtrl() = default;

void SetNickCtrl::viewDidLoad()
{
    setObjectName(QStringLiteral("SetNickCtrl"));
    setBackgroundColor(PersonalKit::background());
    const int width = PersonalKit::screenWidth();
    auto *row = new QWidget(this);
    row->setObjectName(QStringLiteral("nickRow"));
    row->setStyleSheet(QStringLiteral("#nickRow { background: #ffffff; }"));
    row->setGeometry(0, ScreenRotationViewController::kBarHeight + 23, width, 48);
    m_textFiled = new QLineEdit(row);
    m_textFiled->setObjectName(QStringLiteral("textFiled"));
    // Centres the 24-high field in the 48-high row, at y = 12, with 23 free on both sides.
    m_textFiled->setGeometry(23, (48 - 24) / 2, width - 46, 24);
    m_textFiled->setFont(boldSystemFont(17));
    m_textFiled->setStyleSheet(
        QStringLiteral("QLineEdit { color: #333333; border: none; background: transparent; }"));
    m_textFiled->setClearButtonEnabled(true);
    m_textFiled->setText(DataUtil::nickName());
    auto *hint =
        PersonalKit::label(this, QRect(20, row->geometry().bottom() + 1 + 10, width, 12), boldSystemFont(12),
                           QStringLiteral("#999999"), Qt::AlignLeft | Qt::AlignVCenter,
                           localizedString(QStringLiteral("nickname_prompt")));
    m_submitButton =
        PersonalKit::roundButton(this, QRect(25, hint->geometry().bottom() + 1 + 28, width - 50, 45),
                                 localizedString(QStringLiteral("submit")));
    m_submitButton->setObjectName(QStringLiteral("submitButton"));
    connect(m_submitButton, &QPushButton::clicked, this, [this] { okBtnAction(); });
    PersonalKit::initBar(this, localizedString(QStringLiteral("modify_nickname")));
}

void SetNickCtrl::okBtnAction()
{
    const QString text = m_textFiled->text();
    // size() counts UTF-16 units: ten common ideographs pass and eleven are refused, while a
    // character outside the basic plane, such as an emoji, counts as two.
    if (text.size() > kMaxLength) {
        RavaveTools::showTipAlert(QStringLiteral("提示"), QStringLiteral("昵称字数超过限制"));
        return;
    }
    // True means the text holds a character that is not allowed. As with the length check, the
    // page stays open with the text in place to be corrected.
    if (RavaveTools::JudgeTheillegalCharacter(text)) {
        RavaveTools::showTipAlert(QStringLiteral("提示"), QStringLiteral("昵称中不能含有非法字符"));
        return;
    }
    changeNickNameReq();
}

// Sends the field as it stands, without checking it; a caller other than okBtnAction() has to
// apply the length and character checks first.
void SetNickCtrl::changeNickNameReq()
{
    // Copied once and captured by the reply handler, so the name stored on "OK" is exactly the one
    // sent, even if the field was edited or the page closed meanwhile.
    const QString nickName = m_textFiled->text();
    LoadViewAccess::shareInstance()->showLoadingUI(nullptr, localizedString(QStringLiteral("modifying")));
    QPointer<SetNickCtrl> guard(this);
    PersonalKit::post(
        QStringLiteral("user/updateNickName"),
        {{QStringLiteral("userId"), DataUtil::userID()},
         {QStringLiteral("uuid"), DataUtil::uuid()},
         {QStringLiteral("deviceId"), RavaveTools::getUdid()},
         {QStringLiteral("nickName"), nickName}},
        std::nullopt,
        [guard, nickName](const QJsonValue &value) {
            // Done first and whatever the status, since the loading view is shared and would
            // otherwise stay up after the reply.
            LoadViewAccess::shareInstance()->removeLoadingUI();
            const QJsonObject reply = value.toObject();
            const QString status = PersonalKit::status(reply);
            if (status == QLatin1String("OK")) {
                // Stored before the pop, so that a page which reads the nickname as it reappears
                // finds the new one.
                DataUtil::setNickName(nickName);
                // The page may have been destroyed or may no longer sit in a navigation
                // controller; the name is kept and the success alert shown either way.
                if (guard && guard->navigationController())
                    guard->navigationController()->popViewControllerAnimated(true);
                RavaveTools::showTipAlert(QStringLiteral("提示"), QStringLiteral("修改成功"));
            } else if (status == QLatin1String("FAIL")) {
                PersonalKit::showFailure(guard, reply);
            }
        },
        [](const HttpError &) {
            // Touches nothing of the page, so this callback needs no guard; the typed text stays
            // in the field for another try.
            LoadViewAccess::shareInstance()->removeLoadingUI();
            PersonalKit::showNetworkFail();
        });
}
