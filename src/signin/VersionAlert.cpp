/*
 * Builds the update dialog from child widgets and a hand-painted white card, and places itself in
 * the middle of the screen. The constructor creates everything, including the mask, and lays it
 * out once with no content; setContentDic() then supplies the texts and runs the same layout
 * again. Button and close taps only call the stored blocks, so the owner has to set those and call
 * hideCustomAlert() itself. The mask belongs to the window and not to the dialog, which is why the
 * destructor removes it.
 */
#include "signin/VersionAlert.h"

#include "platform/ui/Animations.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/LocalizedStrings.h"
#include "platform/ui/NamedImage.h"
#include "platform/ui/ScreenMetrics.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "widgets/MaskView.h"
#include "widgets/TapArea.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

using namespace clawplay;

namespace {

// The picture band stands this far above the card's top edge.
constexpr int kOverhang = 16;
constexpr int kButtonWidth = 182;
constexpr int kButtonHeight = 44;
constexpr int kButtonGap = 25;

} // namespace

// A frame without a positive width falls back to 260.
VersionAlert::VersionAlert(const QRect &frame, bool isForceUpdate, bool isTip)
    : QWidget(Window::keyWindow()), m_width(frame.width() > 0 ? frame.width() : 260)
{
    Q_UNUSED(isTip);
    setObjectName(QStringLiteral("versionAlert"));
    setAttribute(Qt::WA_TranslucentBackground);

    // Keeps the picture's 780 to 338 proportions. Multiplying first matters in integer arithmetic:
    // 260 * 338 / 780 gives 112, whereas 338 / 780 alone would be 0.
    const int bandHeight = m_width * 338 / 780;
    auto *band = new QLabel(this);
    band->setObjectName(QStringLiteral("logoImgView"));
    band->setPixmap(NamedImage::pixmap(QStringLiteral("VersionUpLogo.png"), QSize(m_width, bandHeight)));
    band->setScaledContents(true);
    band->setGeometry(0, 0, m_width, bandHeight);
    m_logoImgView = band;

    m_tipLabel = new QLabel(band);
    m_tipLabel->setObjectName(QStringLiteral("tipLabel"));
    m_tipLabel->setGeometry(0, (bandHeight - 17) / 2, m_width, 17);
    m_tipLabel->setFont(boldSystemFont(16));
    m_tipLabel->setStyleSheet(QStringLiteral("color: #fefefe; background: transparent;"));
    m_tipLabel->setAlignment(Qt::AlignCenter);
    m_tipLabel->setWordWrap(true);
    m_tipLabel->setTextFormat(Qt::PlainText);

    // For a forced update no close area is created, so closeArea() returns null and callers must
    // allow for that.
    if (!isForceUpdate) {
        m_closeArea = new TapArea(band, [this] { closeTapAction(); });
        m_closeArea->setObjectName(QStringLiteral("closeArea"));
        // A 30 x 30 target in the right corner, starting level with the card's top edge; the
        // visible cross inside it is only 11 x 11.
        m_closeArea->setGeometry(m_width - 30, kOverhang, 30, 30);
        auto *closeImg = new QLabel(m_closeArea);
        closeImg->setPixmap(NamedImage::pixmap(QStringLiteral("VersionCloseBtn.png"), QSize(11, 11)));
        closeImg->setGeometry(8, 8, 11, 11);
        // Lets a tap on the cross fall through to the tap area beneath it.
        closeImg->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    m_msgLabel = new QLabel(this);
    m_msgLabel->setObjectName(QStringLiteral("msgLabel"));
    m_msgLabel->setFont(boldSystemFont(14));
    m_msgLabel->setStyleSheet(QStringLiteral("color: #7d8286;"));
    m_msgLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_msgLabel->setWordWrap(true);
    m_msgLabel->setTextFormat(Qt::PlainText);

    m_okBtn = new QPushButton(localizedString(QStringLiteral("go_to_update")), this);
    m_okBtn->setObjectName(QStringLiteral("okBtn"));
    m_okBtn->setFlat(true);
    m_okBtn->setCursor(Qt::PointingHandCursor);
    m_okBtn->setStyleSheet(QStringLiteral("QPushButton { color: white; background: #ff7865; border: none;"
                                          " border-radius: 22px; font-size: 15px; }"));
    connect(m_okBtn, &QPushButton::clicked, this, [this] { versionOkBtn(); });

    // The mask first, then the dialog above it, both on the key window at once.
    if (QWidget *window = parentWidget()) {
        m_maskView = MaskView::showOn(window, 0.5);
    }
    layoutViews();
    show();
    // The dialog joined the window before the mask did, so it has to be raised to end up on top.
    raise();
}

VersionAlert::~VersionAlert()
{
    // The pointer reads null if the window has already destroyed the mask, and deleting null does
    // nothing.
    delete m_maskView.data();
}

void VersionAlert::setContentDic(const QJsonObject &contentDic)
{
    m_contentDic = contentDic;
    layoutViews();
}

void VersionAlert::layoutViews()
{
    const int bandHeight = m_logoImgView->height();
    m_tipLabel->setText(m_contentDic.value(QStringLiteral("title")).toString());

    const QString content = m_contentDic.value(QStringLiteral("content")).toString();
    // Empty notes take no height, which moves the button up to kButtonGap below the band.
    const int notesHeight =
        content.isEmpty() ? 0
                          : QFontMetrics(systemFont(14))
                                .boundingRect(QRect(0, 0, m_width - 52, 1000), Qt::TextWordWrap, content)
                                .height();
    // In this widget's coordinates the card starts kOverhang below the band's top.
    m_msgLabel->setGeometry(26, bandHeight, m_width - 50, notesHeight);
    m_msgLabel->setText(content);
    m_okBtn->setGeometry((m_width - kButtonWidth) / 2, bandHeight + notesHeight + kButtonGap, kButtonWidth,
                         kButtonHeight);

    // With a width of 260, a band of 112 and notes of 40, the button starts at 177 and the card
    // height is 112 + 40 + 25 + 44 = 221.
    const int cardHeight = bandHeight + notesHeight + kButtonGap + kButtonHeight;
    const QSize screen = ScreenMetrics::current().size();
    // The card is centred, not the whole widget: on a 375 x 667 screen a 221-high card starts at
    // 223, so the widget starts 16 higher at 207 and is 237 tall.
    setGeometry((screen.width() - m_width) / 2, (screen.height() - cardHeight) / 2 - kOverhang, m_width,
                cardHeight + kOverhang);
    update();
}

void VersionAlert::paintEvent(QPaintEvent *)
{
    // The top kOverhang pixels stay unpainted, so with the translucent background the band appears
    // to stick out above the card.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(0, kOverhang, width(), height() - kOverhang), 10, 10);
    painter.fillPath(path, Qt::white);
}

void VersionAlert::showCustomAlert()
{
    Animations::popIn(this, 300);
}

void VersionAlert::hideCustomAlert()
{
    if (m_maskView)
        m_maskView->hide();
    hide();
    // Deletion waits for the event loop because this may be called from a block that one of the
    // dialog's own buttons is still running.
    deleteLater();
}

void VersionAlert::versionOkBtn()
{
    if (m_versionOKBlock)
        m_versionOKBlock();
}

void VersionAlert::closeTapAction()
{
    if (m_versionCloseBlock)
        m_versionCloseBlock();
}
