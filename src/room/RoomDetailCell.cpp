/*
 * Shows one list row: rank, avatar with crown, name, and a time or a count at the right. The
 * list's tag has to be set before setModel(), which picks the avatar's place and then has
 * layoutContent() put the name after it and fill in the model's values; setRank() works on its
 * own. A press and release close together inside the row pass the model's user id to cellTurnCtrl.
 */
#include "room/RoomDetailCell.h"

#include "platform/ui/ScreenMetrics.h"
#include "room/RoomImageView.h"
#include "room/RoomdetailModel.h"
#include "services/RavaveTools.h"
#include "services/TextForm.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace clawplay {

namespace {

QLabel *label(QWidget *parent, const QString &hex, int size, bool bold, Qt::Alignment alignment)
{
    auto *out = new QLabel(parent);
    // Markup in a name is shown as typed, not interpreted.
    out->setTextFormat(Qt::PlainText);
    QFont font;
    font.setPixelSize(size);
    font.setBold(bold);
    out->setFont(font);
    out->setAlignment(alignment);
    QPalette palette = out->palette();
    palette.setColor(QPalette::WindowText, RavaveTools::colorForHex(hex));
    out->setPalette(palette);
    return out;
}

// Null, booleans, arrays, objects and blank text all become empty, so callers only have to test
// isEmpty().
QString shown(const QJsonValue &value)
{
    if (!value.isString() && !value.isDouble())
        return {};
    const QString text = textForm(value);
    return RavaveTools::isBlankString(text) ? QString() : text;
}

} // namespace

RoomDetailCell::RoomDetailCell(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("RoomDetailCellIdentify"));
    m_rankLabel = label(this, QStringLiteral("#494b4d"), 13, true, Qt::AlignLeft | Qt::AlignVCenter);
    m_rankLabel->setGeometry(14, 25, 14, 16);
    m_avatarImgView = new RoomImageView(this, QStringLiteral("big_head_default.png"));
    m_avatarImgView->setGeometry(38, 13, 38, 38);
    // Half of 38, which makes the square avatar a circle.
    m_avatarImgView->setCornerRadius(19);
    m_avatarImgView->setMode(RoomImageView::Mode::AspectFill);
    m_avatarCrownView = new RoomImageView(this);
    m_avatarCrownView->setGeometry(qRound(38 - 1.5), qRound(13 - 6.5), 24, 20);
    m_nameLabel = label(this, QStringLiteral("#494b4d"), 13, true, Qt::AlignLeft | Qt::AlignVCenter);
    m_stateLabel = label(this, QStringLiteral("#7d8286"), 10, false, Qt::AlignRight | Qt::AlignVCenter);
    // The children let mouse events through, so presses on them reach the cell. This runs after
    // the last child is made, since later ones would be missed.
    for (QWidget *child : findChildren<QWidget *>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

RoomDetailCell::~RoomDetailCell() = default;

void RoomDetailCell::setModel(RoomdetailModel *model)
{
    m_model = model;
    // The latest catches have no rank column on a phone: the avatar moves to the row's start.
    const int avatarX = m_tableViewTag == 100001 && !ScreenMetrics::current().isPad ? 15 : 38;
    // Has to precede layoutContent(), which derives the name's x from the avatar: 15 + 38 + 15 =
    // 68 for the latest catches on a phone, otherwise 91.
    m_avatarImgView->move(avatarX, 13);
    m_avatarCrownView->move(qRound(avatarX - 1.5), qRound(13 - 6.5));
    layoutContent();
}

void RoomDetailCell::setRank(int rank)
{
    m_rank = rank;
    m_avatarCrownView->setImageNamed(rank >= 1 && rank <= 3 ? QStringLiteral("avatarCrown%1.png").arg(rank)
                                                            : QString());
    m_rankLabel->setText(QString::number(rank));
    m_rankLabel->adjustSize();
    m_rankLabel->move(14, 25);
    const char *colour = rank == 1 ? "#FFC107" : rank == 2 ? "#B0BFC2" : rank == 3 ? "#F17D3A" : "#494b4d";
    QPalette palette = m_rankLabel->palette();
    palette.setColor(QPalette::WindowText, RavaveTools::colorForHex(QString::fromLatin1(colour)));
    m_rankLabel->setPalette(palette);
    m_rankLabel->setVisible(rank > 0);
}

void RoomDetailCell::layoutContent()
{
    const int nameX = m_avatarImgView->x() + 38 + 15;
    // The last 100 are kept clear for the state text: a row 375 wide with the name at 91 leaves
    // the name 184.
    m_nameLabel->setGeometry(nameX, 25, qMax(0, width() - nameX - 100), 14);
    m_stateLabel->setGeometry(0, 26, ScreenMetrics::current().width - 51, 11);
    if (!m_model)
        return;
    const QString avatar = shown(m_model->avatar());
    // The prefix is left off when there is no avatar, so that it is not passed on as an address by
    // itself.
    m_avatarImgView->setImageUrl(avatar.isEmpty() ? QString() : RavaveTools::getAvatarPrexifURl() + avatar,
                                 QStringLiteral("AvatarImgDefault.png"));
    m_nameLabel->setText(shown(m_model->nickName()));
    const QString when = shown(m_model->clawedTime());
    const QString times = shown(m_model->minClawedTimes());
    m_stateLabel->setText(
        !when.isEmpty() ? when : QStringLiteral("%1次").arg(times.isEmpty() ? QStringLiteral("0") : times));
}

void RoomDetailCell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Of the labels, only the name depends on the row's width; the state label is measured from
    // the screen.
    m_nameLabel->resize(qMax(0, width() - m_nameLabel->x() - 100), 14);
}

void RoomDetailCell::mousePressEvent(QMouseEvent *event)
{
    m_pressAt = event->globalPosition();
    event->accept();
}

void RoomDetailCell::mouseReleaseEvent(QMouseEvent *event)
{
    // A finger that travelled (a swipe of the tabs, a pull of the page) made no tap.
    constexpr int kTapSlop = 10;
    // The two distances are added: 5 across and 5 down make 10 and still a tap, 6 and 5 do not.
    // Global positions also count the travel of a row that moved along with the finger.
    const bool travelled = (event->globalPosition() - m_pressAt).manhattanLength() > kTapSlop;
    if (travelled || !rect().contains(event->position().toPoint()) || !cellTurnCtrl || !m_model)
        return;
    const QString userId = shown(m_model->userId());
    if (!userId.isEmpty())
        cellTurnCtrl(userId);
}

void RoomDetailCell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(QColor(0xee, 0xee, 0xee));
    // The separator takes the row's last pixel line and starts at 15, after the white fill that
    // would otherwise cover it.
    painter.drawLine(15, height() - 1, width(), height() - 1);
}

} // namespace clawplay
