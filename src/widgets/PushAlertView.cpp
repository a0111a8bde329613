/*
 * Draws a rounded alert card in one of two forms, chosen once by m_isPushAlert: a push message
 * with two text lines, or a row of gift pictures with a single line below. The constructor sets
 * the frame and then builds the child widgets, whose positions are computed from that frame. Later
 * text changes go through the setters, which store the text and let layoutTexts copy all stored
 * texts into the labels. A button click runs the stored callback; the card does not close itself
 * here.
 */
#include "widgets/PushAlertView.h"

#include "platform/net/ImageLoader.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/NamedImage.h"
#include "services/RavaveTools.h"
#include "services/TextForm.h"

#include <QGraphicsOpacityEffect>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QUrl>

namespace clawplay {

namespace {

const QColor kBandColour(0x63, 0xc6, 0xd3);
constexpr int kGiftSide = 53;

// A round picture with a thin border; the image loader sets its pixmap.
class RoundPicture final : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath circle;
        // The 1-pixel pen is centred on the path, so the half-pixel inset keeps the whole ring
        // inside the widget: on a 53-pixel side it runs from 0 to 53.
        circle.addEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        painter.save();
        painter.setClipPath(circle);
        // Stretches the pixmap over the whole widget, whatever its own size.
        painter.drawPixmap(rect(), pixmap());
        // The clip has to go before the ring is drawn, or it would cut off the ring's outer half.
        painter.restore();
        painter.setPen(QPen(kBandColour, 1));
        painter.drawPath(circle);
    }
};

} // namespace

PushAlertView::PushAlertView(const QRect &frame, bool isPushAlert, const QJsonArray &giftArrInfo,
                             QWidget *parent)
    : QWidget(parent), m_isPushAlert(isPushAlert), m_giftInfoArr(giftArrInfo)
{
    setObjectName(QStringLiteral("pushAlertView"));
    setGeometry(frame);
    // Must follow setGeometry: the children are placed from width() and height() once and do not
    // move on a later resize.
    initViews();
}

void PushAlertView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), 10, 10);
    // The clip rounds the band's top corners along with the white card, and the band is painted
    // second to lie over the white.
    painter.setClipPath(card);
    painter.fillRect(rect(), QColor(0xff, 0xff, 0xff));
    painter.fillRect(QRect(0, 0, width(), height() / 3), kBandColour);
}

void PushAlertView::initViews()
{
    const int w = width();
    auto *logo = new QLabel(this);
    logo->setGeometry((w - 172) / 2, 0, 172, 88);
    logo->setPixmap(NamedImage::pixmap(m_isPushAlert ? QStringLiteral("PushAlervBgLogo.png")
                                                     : QStringLiteral("icon_christmas_day.png"),
                                       QSize(172, 88)));

    auto *ribbon = new QLabel(this);
    ribbon->setGeometry((w - 197) / 2, 88, 197, 27);
    ribbon->setPixmap(NamedImage::pixmap(m_isPushAlert ? QStringLiteral("PushAlervBgImg.png")
                                                       : QStringLiteral("Gift_AlertBg.png"),
                                         QSize(197, 27)));
    const int ribbonBottom = 88 + 27;

    m_tipLabel = new QLabel(this);
    m_tipLabel->setObjectName(QStringLiteral("tipLabel"));
    // qRound(91.5) gives 92, so the 17-pixel text sits within the ribbon's rows 88 to 115. It is
    // created after the ribbon and therefore stacks above it.
    m_tipLabel->setGeometry(0, qRound(88 + 3.5), w, 17);
    m_tipLabel->setFont(boldSystemFont(16));
    m_tipLabel->setAlignment(Qt::AlignCenter);
    m_tipLabel->setTextFormat(Qt::PlainText);
    m_tipLabel->setStyleSheet(QStringLiteral("color: #cd332f;"));

    m_label1 = new QLabel(this);
    m_label1->setObjectName(QStringLiteral("label1"));
    m_label1->setTextFormat(Qt::PlainText);
    m_label1->setAlignment(Qt::AlignCenter);
    // Only the push form creates m_label2. There the first line starts at 138 and the second at
    // 185; in the gift form the row starts at 130 and the text at 188.
    if (m_isPushAlert) {
        m_label1->setGeometry(0, ribbonBottom + 23, w, 24);
        m_label1->setFont(boldSystemFont(23));
        m_label1->setStyleSheet(QStringLiteral("color: #000000;"));

        m_label2 = new QLabel(this);
        m_label2->setObjectName(QStringLiteral("label2"));
        m_label2->setGeometry(0, m_label1->geometry().bottom() + 1 + 23, w, 13);
        m_label2->setFont(systemFont(12));
        m_label2->setAlignment(Qt::AlignCenter);
        m_label2->setTextFormat(Qt::PlainText);
        m_label2->setStyleSheet(QStringLiteral("color: black;"));
    } else {
        addGiftRow(ribbonBottom + 15);
        m_label1->setGeometry(0, ribbonBottom + 15 + kGiftSide + 5, w, 30);
        m_label1->setFont(boldSystemFont(11));
        m_label1->setWordWrap(true);
        m_label1->setStyleSheet(QStringLiteral("color: #9C9B98;"));
    }

    m_button = new QPushButton(m_isPushAlert ? QStringLiteral("去送礼物吧") : QStringLiteral("知道了"), this);
    m_button->setObjectName(QStringLiteral("pushButton"));
    // Measured from the bottom edge, leaving 18 pixels beneath the button whatever the card's
    // height.
    m_button->setGeometry((w - 175) / 2, height() - 18 - 42, 175, 42);
    m_button->setFont(boldSystemFont(16));
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->setStyleSheet(QStringLiteral(
        "QPushButton { color: white; background-color: #63c6d3; border: none; border-radius: 21px; }"));
    connect(m_button, &QPushButton::clicked, this, [this] {
        // The local copy keeps the callable alive while it runs, even if it sets a new
        // m_pushEventBlock.
        if (auto block = m_pushEventBlock)
            block();
    });
    // Comes last because layoutTexts writes to labels created above.
    layoutTexts();
}

// Spreads the gifts with equal gaps between them and at both ends. With no gifts nothing is added,
// but the text below keeps its place, since its position does not depend on the row.
void PushAlertView::addGiftRow(int top)
{
    const int n = int(m_giftInfoArr.size());
    if (n == 0)
        return;
    // On a card 287 wide, three gifts give (287 - 159) / 4 = 32, so the pictures start at 32, 117
    // and 202, and the last ends 32 before the edge.
    const int gap = (width() - kGiftSide * n) / (n + 1);
    const QPixmap placeholder =
        NamedImage::pixmap(QStringLiteral("defaul_avatar_icon.png"), QSize(kGiftSide, kGiftSide));
    for (int i = 0; i < n; ++i) {
        // An entry that is not an object reads as an empty one and still takes its slot in the
        // row.
        const QJsonObject gift = m_giftInfoArr.at(i).toObject();
        auto *picture = new RoundPicture(this);
        picture->setGeometry(gap + (gap + kGiftSide) * i, top, kGiftSide, kGiftSide);
        picture->setScaledContents(true);
        const QString path = textForm(gift.value(QStringLiteral("giftImg")));
        ImageLoader::instance()->setImage(picture, QUrl(RavaveTools::getAvatarPrexifURl() + path),
                                          placeholder);
        m_giftViews.append(picture);

        auto *mask = new QLabel(picture);
        // Coordinates are relative to the picture: the strip starts at 1, 33 and ends one pixel
        // above the picture's bottom.
        mask->setGeometry((kGiftSide - 51) / 2, kGiftSide - 20, 51, 19);
        mask->setPixmap(NamedImage::pixmap(QStringLiteral("Sign_Mask.png"), QSize(51, 19)));
        auto *opacity = new QGraphicsOpacityEffect(mask);
        opacity->setOpacity(0.8);
        mask->setGraphicsEffect(opacity);

        // A child of the picture, not of the mask, because the mask's opacity effect would fade
        // its children too. Being created later, the number lies on top of the strip.
        auto *count =
            new QLabel(QStringLiteral("x%1").arg(textForm(gift.value(QStringLiteral("giftNum")))), picture);
        count->setGeometry(mask->geometry());
        count->setFont(systemFont(16));
        count->setAlignment(Qt::AlignCenter);
        count->setTextFormat(Qt::PlainText);
        count->setStyleSheet(QStringLiteral("color: #FFEA05;"));
    }
}

void PushAlertView::layoutTexts()
{
    m_tipLabel->setText(m_title);
    m_label1->setText(m_s1);
    // In the gift form there is no second label, so a text given to setS2 is stored but not shown.
    if (m_label2)
        m_label2->setText(m_s2);
}

void PushAlertView::setTitle(const QString &title)
{
    m_title = title;
    layoutTexts();
}

void PushAlertView::setS1(const QString &text)
{
    m_s1 = text;
    layoutTexts();
}

void PushAlertView::setS2(const QString &text)
{
    m_s2 = text;
    layoutTexts();
}

} // namespace clawplay
