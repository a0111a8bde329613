#include "lobby/VertifyPwdView.h"

#include "lobby/AspectImageView.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/LocalizedStrings.h"
#include "platform/ui/NamedImage.h"
#include "platform/ui/ScreenMetrics.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

using namespace clawplay;

namespace {

// The room the title leaves at the panel's right edge, as the input and the button do.
constexpr int kRightMargin = 32;

} // namespace

VertifyPwdView::VertifyPwdView(const QRect &frame, const QString &imgUrl, const QString &anchorName,
                               QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("VertifyPwdView"));
    setGeometry(frame);
    initViews(imgUrl, anchorName);
}

VertifyPwdView::~VertifyPwdView() = default;

void VertifyPwdView::initViews(const QString &imgUrl, const QString &anchorName)
{
    m_avatar = new AspectImageView(this, AspectImageView::Mode::Fill);
    m_avatar->setGeometry(32, 23, 34, 34);
    m_avatar->setImageUrl(QUrl(imgUrl),
                          NamedImage::pixmap(QStringLiteral("defaul_avatar_icon.png"), QSize(34, 34)));

    // The owner's name in bold 16 and the words in bold 12; the name is escaped, never read as markup. The
    // title keeps to the panel (a long name is cut short) and is as tall as its larger font's lines, so
    // that no stroke of either part is clipped (the mixed sizes make the line taller than either font's);
    // it stays centred where the 17-point line is.
    const QString words = QStringLiteral("的私密房间");
    const QFont nameFont = boldSystemFont(16);
    const QFont wordsFont = boldSystemFont(12);
    const int x = m_avatar->geometry().right() + 1 + 5;
    const int titleWidth = qMax(0, qMin(ScreenMetrics::current().width - 103, width() - x - kRightMargin));
    const int nameWidth = titleWidth - QFontMetrics(wordsFont).horizontalAdvance(words) - 2;
    const QString name = QFontMetrics(nameFont).elidedText(anchorName, Qt::ElideRight, qMax(0, nameWidth));
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("titleLabel"));
    m_title->setTextFormat(Qt::RichText);
    m_title->setFont(nameFont);
    m_title->setText(
        QStringLiteral("<span style=\"font-size:16px; font-weight:bold; color:#4c5256\">%1</span>"
                       "<span style=\"font-size:12px; font-weight:bold; color:#4c5256\">%2</span>")
            .arg(name.toHtmlEscaped(), words));
    const int titleHeight = qMax(17, m_title->sizeHint().height());
    m_title->setGeometry(x, 33 - (titleHeight - 17) / 2, titleWidth, titleHeight);

    auto *input = new QLabel(this);
    input->setPixmap(NamedImage::pixmap(QStringLiteral("input_text_bg.png"), QSize(215, 44)));
    input->setGeometry(32, m_avatar->geometry().bottom() + 1 + 20, 215, 44);
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("passwordField"));
    m_field->setFont(boldSystemFont(12));
    m_field->setStyleSheet(QStringLiteral("color: #bac4ce; background: transparent; border: none;"));
    m_field->setPlaceholderText(QStringLiteral("请输入房间密码"));
    m_field->setEchoMode(QLineEdit::Password);
    m_field->setGeometry(input->x() + 12, input->y() + 15, 191, 13);

    m_enter = new QPushButton(localizedString(QStringLiteral("进入房间")), this);
    m_enter->setObjectName(QStringLiteral("enterRoomButton"));
    m_enter->setFont(boldSystemFont(16));
    m_enter->setGeometry(32, input->geometry().bottom() + 1 + 20, 215, 44);
    m_enter->setStyleSheet(
        QStringLiteral("QPushButton { color: #ffffff; border: none; border-radius: 22px;"
                       " background: #ff7c64; } QPushButton:pressed { background: #e8644d; }"));
    m_enter->setIcon(QIcon());
    connect(m_enter, &QPushButton::clicked, this, &VertifyPwdView::gotoRoomAction);
}

void VertifyPwdView::gotoRoomAction()
{
    if (m_vertifyPassEventBlock)
        m_vertifyPassEventBlock(m_field->text());
}

void VertifyPwdView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 10, 10);
    painter.fillPath(path, Qt::white);
}
