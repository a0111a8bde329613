/*
 * Builds a feedback form with a length-limited text and an optional picture, and posts both to the
 * server. Text changes are cut to the limit as they happen, and a picked picture is kept at full
 * size until sending, when it is compressed to fit the upload limit. The send button checks the
 * text and then starts the request; a successful reply shows a notice, and confirming it leaves
 * the screen. The picker and the request answer later, so their callbacks test a QPointer before
 * using the form.
 */
#include "personal/FeedBackCtrl.h"

#include "personal/PersonalKit.h"
#include "platform/core/AppConfig.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/LocalizedStrings.h"
#include "platform/ui/NamedImage.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PhotoPicker.h"
#include "services/DataUtil.h"
#include "services/RavaveTools.h"
#include "services/TalkingDataManager.h"
#include "widgets/CustomAlert.h"
#include "widgets/LoadViewAccess.h"
#include "widgets/MaskView.h"
#include "widgets/QVAuthTool.h"
#include "widgets/ScreenRotationViewController.h"
#include "widgets/TapArea.h"
#include "widgets/ZoomImageView.h"

#include <QBuffer>
#include <QFocusEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextBoundaryFinder>

using namespace clawplay;

namespace {

// Writes the JPEG into memory, so its size can be checked without a temporary file.
QByteArray encode(const QImage &picture, int quality)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG", quality);
    return data;
}

} // namespace

FeedBackCtrl::FeedBackCtrl(QWidget *parent) : ViewController(parent) {}

FeedBackCtrl::~FeedBackCtrl() = default;

// Gives up as little as possible: first full size at quality 100, then a limited side length with
// falling quality, and last ever smaller pictures at the lowest quality. The first result within
// kMaxPictureBytes is returned. An empty result means a null picture or one that could not be made
// to fit, and feedBackReq then sends the text without it.
QByteArray FeedBackCtrl::jpegForUpload(const QImage &picture)
{
    if (picture.isNull())
        return {};
    QByteArray data = encode(picture, 100);
    if (data.size() <= kMaxPictureBytes)
        return data;
    QImage scaled = picture;
    // The check on the longer side keeps a smaller picture from being enlarged by scaled().
    if (qMax(picture.width(), picture.height()) > kMaxPictureSide)
        scaled =
            picture.scaled(kMaxPictureSide, kMaxPictureSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Tries 85, 70, 55 and so on, as long as the value is not below kMinQuality.
    for (int quality = 85; quality >= kMinQuality; quality -= 15) {
        data = encode(scaled, quality);
        if (data.size() <= kMaxPictureBytes)
            return data;
    }
    // Still too large at the lowest quality: smaller pictures, each step three quarters of the last.
    while (qMin(scaled.width(), scaled.height()) > 16) {
        scaled = scaled.scaled(scaled.width() * 3 / 4, scaled.height() * 3 / 4, Qt::KeepAspectRatio,
                               Qt::SmoothTransformation);
        data = encode(scaled, kMinQuality);
        if (data.size() <= kMaxPictureBytes)
            return data;
    }
    return {};
}

// Stacking follows the order of creation: a widget made later lies above its earlier siblings and
// gets the clicks first.
void FeedBackCtrl::viewDidLoad()
{
    setObjectName(QStringLiteral("FeedBackCtrl"));
    setBackgroundColor(PersonalKit::background());
    const int width = PersonalKit::screenWidth();
    const int top = ScreenRotationViewController::kBarHeight;
    // Created first so that it lies below the other controls and gets only the clicks they leave
    // over; those close the keyboard.
    auto *backgroundTap = new TapArea(this, [this] { hidKeyBoard(); });
    backgroundTap->setGeometry(0, 0, width, PersonalKit::screenHeight());

    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("textPanel"));
    panel->setStyleSheet(QStringLiteral("#textPanel { background: #ffffff; }"));
    panel->setGeometry(0, top, width, 220);
    m_textView = new QPlainTextEdit(panel);
    m_textView->setObjectName(QStringLiteral("textView"));
    m_textView->setGeometry(20, 12, width - 40, 180);
    m_textView->setFont(boldSystemFont(15));
    m_textView->setFrameShape(QFrame::NoFrame);
    m_textView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_textView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_textView->setStyleSheet(QStringLiteral("QPlainTextEdit { color: #4C5265; background: #ffffff; }"));
    // The placeholder lies on the viewport, directly over the place where the text begins. It must
    // let mouse events through, or a click on it would not reach the text view.
    m_placeholderLabel = PersonalKit::label(
        m_textView->viewport(), QRect(3, 5, width - 40, 80), boldSystemFont(15), QStringLiteral("#D5DBE0"),
        Qt::AlignLeft | Qt::AlignTop, localizedString(QStringLiteral("input_your_question")));
    m_placeholderLabel->setWordWrap(true);
    m_placeholderLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_tipLabel = PersonalKit::label(panel, QRect(20, 196, width - 40, 15), boldSystemFont(15),
                                    QStringLiteral("#D5DBE0"), Qt::AlignRight | Qt::AlignVCenter,
                                    localizedString(QStringLiteral("text_count_limit")));
    // Two sources control the placeholder: text changes and, through the event filter, focus
    // changes. Both are needed, because losing focus does not change the text.
    connect(m_textView, &QPlainTextEdit::textChanged, this, [this] { textViewDidChange(); });
    m_textView->installEventFilter(this);

    auto *pictureRow = new QWidget(this);
    pictureRow->setObjectName(QStringLiteral("pictureRow"));
    pictureRow->setStyleSheet(QStringLiteral("#pictureRow { background: #ffffff; }"));
    // QRect::bottom() is the last row inside the rectangle, so 1 is added to start directly below:
    // a panel at y with height 220 ends at y + 219, and this row begins at y + 220.
    pictureRow->setGeometry(0, panel->geometry().bottom() + 1, width, 81);
    PersonalKit::label(pictureRow, QRect(0, 33, width - 13, 15), systemFont(14), QStringLiteral("#4b4949"),
                       Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("微信公众号：Zendoro"));
    auto *line = new QWidget(pictureRow);
    line->setStyleSheet(QStringLiteral("background: rgba(205, 212, 219, 128);"));
    line->setGeometry(18, 0, width, 1);
    m_addPhotoView = new QWidget(pictureRow);
    m_addPhotoView->setObjectName(QStringLiteral("addPhotoView"));
    m_addPhotoView->setStyleSheet(
        QStringLiteral("#addPhotoView { background: #EDF1F4; border-radius: 29px; }"));
    m_addPhotoView->setGeometry(18, 11, 59, 59);
    auto *camera = new QLabel(m_addPhotoView);
    camera->setPixmap(NamedImage::pixmap(QStringLiteral("icon_camera1.png"), QSize(25, 25)));
    camera->setGeometry(16, 9, 25, 25);
    PersonalKit::label(m_addPhotoView, QRect(0, 36, 59, 10), boldSystemFont(9), QStringLiteral("#ACB9C6"),
                       Qt::AlignCenter, localizedString(QStringLiteral("add_picture")));
    // Created after the icon and the caption, so it covers both and the whole round button reacts
    // to a tap.
    auto *addTap = new TapArea(m_addPhotoView, [this] { addPhotoAction(); });
    addTap->setGeometry(m_addPhotoView->rect());

    m_selectImgView = new ZoomImageView(this);
    m_selectImgView->setObjectName(QStringLiteral("selectImgView"));
    m_selectImgView->setGeometry((width - 200) / 2, pictureRow->geometry().bottom() + 1 + 5, 200, 200);
    // There is nothing to zoom yet; didFinishPicking turns interaction on together with the first
    // picture.
    m_selectImgView->setUserInteractionEnabled(false);

    PersonalKit::initBar(this, QStringLiteral("反馈"), QStringLiteral("发送"), [this] { sendBtnAction(); });
}

// Focus hides the placeholder even while the text is empty, and losing focus brings it back only
// if nothing was typed. The events are only observed and go on to the base class, so the text view
// still handles its own focus.
bool FeedBackCtrl::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_textView) {
        if (event->type() == QEvent::FocusIn)
            m_placeholderLabel->hide();
        else if (event->type() == QEvent::FocusOut)
            m_placeholderLabel->setVisible(m_textView->toPlainText().isEmpty());
    }
    return ViewController::eventFilter(watched, event);
}

void FeedBackCtrl::textViewDidChange()
{
    // The text is cut back to the limit as typed or pasted; nothing else of it is touched. While an input
    // method composes, its text is not part of the document yet, so the cap waits for the composition.
    const QString text = m_textView->toPlainText();
    if (text.size() <= kMaxLength) {
        // While the field has focus the placeholder stays hidden, even if the player deletes
        // everything; the event filter restores it later.
        if (!m_textView->hasFocus())
            m_placeholderLabel->setVisible(text.isEmpty());
        return;
    }
    // Cut on whole characters: never half of a surrogate pair or of an emoji sequence.
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    characters.setPosition(kMaxLength);
    const qsizetype cut = characters.isAtBoundary() ? kMaxLength : characters.toPreviousBoundary();
    // setPlainText emits textChanged, which would call this method again from within itself.
    const QSignalBlocker blocker(m_textView);
    m_textView->setPlainText(text.left(qMax<qsizetype>(0, cut)));
    // setPlainText leaves the cursor at the start, so it is moved to the end for typing to go on
    // there.
    m_textView->moveCursor(QTextCursor::End);
}

// Taking the focus away also sends a FocusOut through eventFilter, which decides whether the
// placeholder returns.
void FeedBackCtrl::hidKeyBoard()
{
    m_textView->clearFocus();
}

// Two steps answer one after the other, the permission and then the picker, and the form may be
// closed during either, so the guard is tested in both. Anything but Granted ends with a tip and
// the picker is not opened.
void FeedBackCtrl::addPhotoAction()
{
    QPointer<FeedBackCtrl> guard(this);
    QVAuthTool::requestImagePickerAuthorization([guard](unsigned status) {
        if (!guard)
            return;
        if (status != QVAuthTool::Granted) {
            RavaveTools::showTipAlert(QStringLiteral("提示"), QStringLiteral("无法访问相册"));
            return;
        }
        PhotoPicker::present(PhotoPicker::SourceType::PhotoLibrary, false, [guard](const QImage &picture) {
            if (guard)
                guard->didFinishPicking(picture);
        });
    });
}

// A null picture leaves an earlier choice in place; a new one replaces it both in the preview and
// in what will be sent.
void FeedBackCtrl::didFinishPicking(const QImage &picture)
{
    if (picture.isNull())
        return;
    m_selectedImage = picture;
    m_selectImgView->setImage(QPixmap::fromImage(picture));
    m_selectImgView->setUserInteractionEnabled(true);
}

void FeedBackCtrl::sendBtnAction()
{
    // Recorded before the checks, so attempts with an empty text are counted as well.
    TalkingDataManager::shareInstance().sendBaseMessage(QStringLiteral("反馈发送"));
    hidKeyBoard();
    const qsizetype length = m_textView->toPlainText().size();
    if (length == 0) {
        RavaveTools::showTipAlert(localizedString(QStringLiteral("tip")),
                                  localizedString(QStringLiteral("input_not_be_empty")));
        return;
    }
    // Typing and pasting are already capped by textViewDidChange; this check holds the same limit
    // at the point of sending.
    if (length > kMaxLength) {
        RavaveTools::showTipAlert(localizedString(QStringLiteral("tip")),
                                  localizedString(QStringLiteral("input_limit_tip")));
        return;
    }
    feedBackReq();
}

// Text and picture stay in the form whatever the reply, so the player can send again after a
// failure.
void FeedBackCtrl::feedBackReq()
{
    MyDataService::ImageData pictures;
    if (!m_selectedImage.isNull()) {
        const QByteArray jpeg = jpegForUpload(m_selectedImage);
        // The entry is left out, not sent empty, when no JPEG could be made.
        if (!jpeg.isEmpty())
            pictures.insert(QStringLiteral("screenShot"), jpeg);
    }
    // The loading view is shared and not owned by this form. Both callbacks therefore remove it
    // before anything else and without testing the guard; otherwise it would stay on screen if the
    // form closed first.
    LoadViewAccess::shareInstance()->showLoadingUI(nullptr, localizedString(QStringLiteral("loading")));
    QPointer<FeedBackCtrl> guard(this);
    PersonalKit::post(
        QStringLiteral("user/advice"),
        {{QStringLiteral("userId"), DataUtil::userID()},
         {QStringLiteral("uuid"), DataUtil::uuid()},
         {QStringLiteral("content"), m_textView->toPlainText()}},
        pictures,
        [guard](const QJsonValue &value) {
            LoadViewAccess::shareInstance()->removeLoadingUI();
            const QJsonObject reply = value.toObject();
            const QString status = PersonalKit::status(reply);
            if (status == QLatin1String("OK")) {
                // The form is left only when the notice is confirmed. By then it may be gone or no
                // longer in a navigation controller, so both are tested before the pop.
                CustomAlert::showNotice(QSize(280, 160), localizedString(QStringLiteral("tip")),
                                        localizedString(QStringLiteral("feedback_success")),
                                        localizedString(QStringLiteral("ok")), [guard] {
                                            if (guard && guard->navigationController())
                                                guard->navigationController()->popViewControllerAnimated(
                                                    true);
                                        });
            } else if (status == QLatin1String("FAIL")) {
                PersonalKit::showFailure(guard, reply);
            }
        },
        [](const HttpError &) {
            LoadViewAccess::shareInstance()->removeLoadingUI();
            PersonalKit::showNetworkFail();
        });
}

// Both QQ entries end here, so they give the same answer.
void FeedBackCtrl::showQQLink(const QString &url)
{
    Q_UNUSED(url);
    // No QQ client answers on this desktop: the link cannot be opened.
    RavaveTools::showTipAlert(localizedString(QStringLiteral("tip")),
                              localizedString(QStringLiteral("install_qq_tip")));
}

// The account number comes from the configuration, so it can change without touching this code.
void FeedBackCtrl::chatQQ()
{
    showQQLink(QStringLiteral("mqq://im/chat?chat_type=wpa&uin=%1&version=1&src_type=web")
                   .arg(AppConfig::instance().value(QStringLiteral("feedback/qqNumber"))));
}

// Both values go into one arg() call, which replaces the two markers in a single pass. With
// chained calls, a "%2" inside the first value would be taken for a marker.
void FeedBackCtrl::addQQGroup()
{
    showQQLink(QStringLiteral("mqqapi://card/show_pslcard?src_type=internal&version=1&uin=%1&key=%2"
                              "&card_type=group&source=external")
                   .arg(AppConfig::instance().value(QStringLiteral("feedback/qqGroup")),
                        AppConfig::instance().value(QStringLiteral("feedback/qqGroupKey"))));
}
