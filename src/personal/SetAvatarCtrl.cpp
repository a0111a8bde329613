/*
 * Replaces the player's avatar. A tap on either button goes through openPicker(), which asks for
 * the permission, opens the picker and passes the picture to didFinishPicking(); from there it is
 * scaled, encoded as JPEG and posted. DataUtil holds the stored avatar: an accepted reply writes
 * the new address there, and showAvatar() reads it back to redraw. Callbacks that touch the page
 * hold a QPointer to it, since the page can be closed before an answer comes.
 */
#include "personal/SetAvatarCtrl.h"

#include "personal/PersonalKit.h"
#include "platform/net/ImageLoader.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/LocalizedStrings.h"
#include "platform/ui/NamedImage.h"
#include "platform/ui/PhotoPicker.h"
#include "services/DataUtil.h"
#include "services/RavaveTools.h"
#include "widgets/LoadViewAccess.h"
#include "widgets/QVAuthTool.h"
#include "widgets/ScreenRotationViewController.h"

#include <QBuffer>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>

using namespace clawplay;

namespace {
// The values openPicker() takes and rceType() reports; the member starts at 0, which is neither
// source.
constexpr int kLibrary = 2;
constexpr int kCamera = 1;
} // namespace

SetAvatarCtrl::SetAvatarCtrl(QWidget *parent) : ViewController(parent) {}

SetAvatarCtrl::~SetAvatarCtrl() = default;

void SetAvatarCtrl::viewDidLoad()
{
    setObjectName(QStringLiteral("SetAvatarCtrl"));
    setBackgroundColor(PersonalKit::background());
    const int width = PersonalKit::screenWidth();
    m_avatarImgView = new QLabel(this);
    m_avatarImgView->setObjectName(QStringLiteral("avatarImgView"));
    m_avatarImgView->setGeometry((width - 193) / 2, 124, 193, 193);
    m_avatarImgView->setScaledContents(true);
    // QRect::bottom() is top + height - 1, so the + 1 gives the first free line: the picture
    // covers 124 to 316 and this label starts at 330, 13 below its edge. The buttons further down
    // are stacked the same way, so moving the picture moves them all.
    auto *label = PersonalKit::label(this, QRect(0, m_avatarImgView->geometry().bottom() + 1 + 13, width, 12),
                                     boldSystemFont(12), QStringLiteral("#999999"), Qt::AlignCenter,
                                     localizedString(QStringLiteral("current_head_portrait")));
    m_albumButton =
        PersonalKit::roundButton(this, QRect(25, label->geometry().bottom() + 1 + 28, width - 50, 45),
                                 localizedString(QStringLiteral("select_from_album")));
    m_albumButton->setObjectName(QStringLiteral("albumButton"));
    m_cameraButton =
        PersonalKit::roundButton(this, QRect(25, m_albumButton->geometry().bottom() + 1 + 28, width - 50, 45),
                                 localizedString(QStringLiteral("take_photograph")));
    m_cameraButton->setObjectName(QStringLiteral("cameraButton"));
    connect(m_albumButton, &QPushButton::clicked, this, [this] { selectPhotoBtnAction(); });
    connect(m_cameraButton, &QPushButton::clicked, this, [this] { takePhotoBtnAction(); });
    PersonalKit::initBar(this, localizedString(QStringLiteral("modify_head_portrait")));
    showAvatar();
}

// Draws whatever address DataUtil holds at the moment of the call, so a new avatar has to be
// stored before this runs.
void SetAvatarCtrl::showAvatar()
{
    ImageLoader::instance()->setImage(
        m_avatarImgView, QUrl(PersonalKit::avatarAddress(DataUtil::avatar())),
        NamedImage::pixmap(QStringLiteral("HomeCellDefaultImg.png"), QSize(193, 193)));
}

void SetAvatarCtrl::selectPhotoBtnAction()
{
    openPicker(kLibrary);
}

void SetAvatarCtrl::takePhotoBtnAction()
{
    openPicker(kCamera);
}

void SetAvatarCtrl::openPicker(int type)
{
    // Recorded before the permission is known, so rceType() reports the source last asked for even
    // when access is refused.
    m_rceType = type;
    // The guard turns null when the page is destroyed; a captured `this` would dangle if the
    // permission answer or the picture came later.
    QPointer<SetAvatarCtrl> guard(this);
    auto open = [guard, type](unsigned status) {
        if (!guard)
            return;
        // Any status but Granted ends here with an alert that fits the source, and the picker is
        // not opened.
        if (status != QVAuthTool::Granted) {
            RavaveTools::showTipAlert(QStringLiteral("提示"), type == kCamera
                                                                  ? QStringLiteral("没有可用的相机")
                                                                  : QStringLiteral("无法访问相册"));
            return;
        }
        PhotoPicker::present(type == kCamera ? PhotoPicker::SourceType::Camera
                                             : PhotoPicker::SourceType::PhotoLibrary,
                             true, [guard](const QImage &picture) {
                                 if (guard)
                                     guard->didFinishPicking(picture);
                             });
    };
    if (type == kCamera)
        QVAuthTool::requestCameraAuthorization(open);
    else
        QVAuthTool::requestImagePickerAuthorization(open);
}

QImage SetAvatarCtrl::imgWithImg(const QImage &picture)
{
    QImage result(kSide, kSide, QImage::Format_RGB32);
    // A new QImage has uninitialised pixels and RGB32 carries no transparency, so the white shows
    // through wherever the picture is transparent.
    result.fill(Qt::white);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(result.rect(), picture);
    return result;
}

// A null picture ends the flow without a request and leaves the avatar on screen as it was.
void SetAvatarCtrl::didFinishPicking(const QImage &picture)
{
    if (!picture.isNull())
        updateAvatarReq(imgWithImg(picture));
}

void SetAvatarCtrl::updateAvatarReq(const QImage &picture)
{
    // The JPEG is written to memory because the request takes the image as bytes; quality 100
    // compresses least.
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG", 100);
    LoadViewAccess::shareInstance()->showLoadingUI(nullptr, localizedString(QStringLiteral("modifying")));
    QPointer<SetAvatarCtrl> guard(this);
    PersonalKit::post(
        QStringLiteral("user/updateAvatar"),
        {{QStringLiteral("userId"), DataUtil::userID()},
         {QStringLiteral("uuid"), DataUtil::uuid()},
         {QStringLiteral("deviceId"), RavaveTools::getUdid()}},
        MyDataService::ImageData{{QStringLiteral("pic"), jpeg}},
        [guard](const QJsonValue &value) {
            // Comes before the guard is tested: the loading view is shared rather than the page's,
            // so it has to go even when the page is closed. The error callback removes it too.
            LoadViewAccess::shareInstance()->removeLoadingUI();
            // A reply that is not an object becomes an empty one, so the lookups below find
            // nothing instead of failing.
            const QJsonObject reply = value.toObject();
            const QString status = PersonalKit::status(reply);
            if (status == QLatin1String("OK")) {
                RavaveTools::showTipAlert(QStringLiteral("提示"), QStringLiteral("修改成功"));
                const QJsonValue pic =
                    reply.value(QStringLiteral("data")).toObject().value(QStringLiteral("pic"));
                // Only an address is kept; a reply without one leaves the stored avatar.
                if (pic.isString() && !pic.toString().isEmpty())
                    DataUtil::setAvatar(pic.toString());
                // Storing the address does not need the page, redrawing does; this follows
                // setAvatar() because showAvatar() reads the stored address.
                if (guard)
                    guard->showAvatar();
            } else if (status == QLatin1String("FAIL")) {
                PersonalKit::showFailure(guard, reply);
            }
        },
        [](const HttpError &) {
            LoadViewAccess::shareInstance()->removeLoadingUI();
            PersonalKit::showNetworkFail();
        });
}
