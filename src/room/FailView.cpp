/*
 * Builds the dialog's fixed layout in the constructor and paints its rounded white card. The texts
 * and the picture are stacked from the top, while the two buttons and their divider hang from the
 * lower edge, so the frame must be set before creatFailTipView() reads width() and height(). A
 * click runs the matching std::function if one is set.
 */
#include "room/FailView.h"

#include "platform/ui/Fonts.h"
#include "room/RoomImageView.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace clawplay {

FailView::FailView(const QRect &frame, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("failView"));
    setGeometry(frame);
    creatFailTipView();
}

FailView::~FailView() = default;

void FailView::creatFailTipView()
{
    const int w = width();
    const int h = height();
    auto *title = new QLabel(QStringLiteral("啊，啊，啊，做不到啊！"), this);
    title->setObjectName(QStringLiteral("failTitle"));
    title->setFont(boldSystemFont(19));
    title->setStyleSheet(QStringLiteral("color: #020202;"));
    title->setAlignment(Qt::AlignCenter);
    title->setGeometry(0, 15, w, 20);
    auto *picture = new RoomImageView(this, QStringLiteral("FaiLogoImg.png"));
    // QRect::bottom() is y + height - 1, hence the extra 1: the title spans 15 to 35, and after a
    // gap of 13 the picture starts at 48.
    picture->setGeometry((w - 157) / 2, title->geometry().bottom() + 1 + 13, 157, 157);
    auto *question = new QLabel(QStringLiteral("是否再战一局？"), this);
    question->setFont(systemFont(16));
    question->setStyleSheet(QStringLiteral("color: #525253;"));
    question->setAlignment(Qt::AlignCenter);
    question->setGeometry(0, picture->geometry().bottom() + 1 + 15, w, 17);

    m_cancel = new QPushButton(QStringLiteral("无力再战"), this);
    m_cancel->setObjectName(QStringLiteral("failCancelButton"));
    m_cancel->setFont(boldSystemFont(16));
    m_cancel->setFlat(true);
    m_cancel->setStyleSheet(
        QStringLiteral("QPushButton { color: #494b4d; border: none; background: transparent; }"));
    m_cancel->setGeometry(0, h - 32, w / 2, 32);
    // The callback is read at click time, so it may be set or replaced after construction; an
    // empty one is skipped.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (cancelBtnBlock)
            cancelBtnBlock();
    });
    m_again = new QPushButton(QStringLiteral("再来一局(10)"), this);
    m_again->setObjectName(QStringLiteral("failAgainButton"));
    m_again->setProperty("tag", kAgainButtonTag);
    m_again->setFont(boldSystemFont(16));
    m_again->setFlat(true);
    m_again->setStyleSheet(
        QStringLiteral("QPushButton { color: #ffa405; border: none; background: transparent; }"
                       "QPushButton:disabled { color: gray; }"));
    m_again->setGeometry(m_cancel->geometry().right() + 1, h - 32, w / 2, 32);
    connect(m_again, &QPushButton::clicked, this, [this] {
        if (againBtnBlock)
            againBtnBlock();
    });
    auto *divider = new QWidget(this);
    divider->setStyleSheet(QStringLiteral("background: #473731;"));
    divider->setGeometry((w - 1) / 2, h - 17 - 9, 1, 17);
}

void FailView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), 10, 10);
    // Filling just the rounded path leaves the corner pixels unpainted, so what lies behind shows
    // there.
    painter.fillPath(card, Qt::white);
}

} // namespace clawplay
