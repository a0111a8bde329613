/*
 * Shows one group or single machine as a card: picture, name, price and a row telling its state.
 * The child widgets are built once, hidden or empty, and layOut places and fills them again
 * whenever the model is set or the cell is resized. It first takes back what an earlier state
 * showed, then lets the status pick a badge and, for some states, a counter beside it. That order
 * matters because a cell can pass from one model to another.
 */
#include "lobby/HomeCell.h"

#include "lobby/AspectImageView.h"
#include "lobby/ParentModel.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/NamedImage.h"
#include "platform/ui/list/NineSliceImageView.h"
#include "services/RavaveTools.h"
#include "widgets/LobbyValues.h"

#include <QFontMetrics>
#include <QJsonObject>
#include <QLabel>

using namespace clawplay;
using clawplay::lobby::shownText;

namespace {

constexpr int kRowHeight = 16;

// A 16-point badge: its picture with a 9-point text inside.
QLabel *makeBadge(QWidget *parent, const QString &picture, const QString &text, const QString &colour,
                  int width)
{
    auto *badge = new QLabel(parent);
    badge->setFixedSize(width, kRowHeight);
    badge->setPixmap(NamedImage::pixmap(picture, QSize(width, kRowHeight)));
    auto *label = new QLabel(text, badge);
    label->setTextFormat(Qt::PlainText);
    label->setFont(systemFont(9));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(colour));
    // The text starts 8 points in and loses the same 8 in width, so it ends at the badge's right
    // edge.
    label->setGeometry(8, 0, width - 8, kRowHeight);
    label->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    // Taps on the badge or its text go through to the cell, as they do for the other parts.
    badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    badge->hide();
    return badge;
}

} // namespace

HomeCell::HomeCell(QWidget *parent) : CardView(Qt::white, QColor(0xed, 0xed, 0xec), parent)
{
    setObjectName(QStringLiteral("HomeCell"));
    m_picture = new AspectImageView(this);
    m_picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The tag's picture under its text: the picture is the label's own, the text a child drawn over it.
    m_countTagPicture = new QLabel(this);
    m_countTagPicture->setPixmap(NamedImage::pixmap(QStringLiteral("CountBgImg.png"), QSize(60, 16)));
    m_countTagPicture->setFixedSize(60, 16);
    m_countTagPicture->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_countTag = new QLabel(m_countTagPicture);
    m_countTag->setObjectName(QStringLiteral("countTag"));
    m_countTag->setTextFormat(Qt::PlainText);
    m_countTag->setFont(systemFont(9));
    m_countTag->setStyleSheet(QStringLiteral("color: white;"));
    m_countTag->setGeometry(0, 0, 60, 16);
    m_name = new QLabel(this);
    m_name->setTextFormat(Qt::PlainText);
    m_name->setFont(boldSystemFont(13));
    m_name->setStyleSheet(QStringLiteral("color: #1e1e1e;"));
    m_price = new QLabel(this);
    m_price->setTextFormat(Qt::PlainText);
    m_price->setFont(systemFont(12));
    m_price->setStyleSheet(QStringLiteral("color: #797979;"));
    m_oneFree = makeBadge(this, QStringLiteral("OneDollMachineFreeImg.png"), QStringLiteral(" 空闲中"),
                          QStringLiteral("#6fbc6f"), 47);
    m_freeMachine = makeBadge(this, QStringLiteral("NoUserImg.png"), QStringLiteral(" 有空闲机器"),
                              QStringLiteral("#6fbc6f"), 55);
    m_gaming = makeBadge(this, QStringLiteral("InGamingImg.png"), QStringLiteral(" 游戏中"),
                         QStringLiteral("#ff7c64"), 47);
    m_safeguard = makeBadge(this, QStringLiteral("SafeguardIcon.png"), QStringLiteral(" 维护中"),
                            QStringLiteral("#797979"), 47);
    m_restock = makeBadge(this, QStringLiteral("SafeguardIcon.png"), QStringLiteral(" 补货中"),
                          QStringLiteral("#797979"), 47);
    const QPixmap counterPicture = NamedImage::pixmap(QStringLiteral("UserStateImg.png"));
    // The left and right margins leave a single column between them when the picture's width is
    // even (20 wide: 10 and 9), so widening the counter stretches that column and keeps the ends
    // as drawn.
    m_counter = new NineSliceImageView(counterPicture,
                                       QMargins(counterPicture.width() / 2, counterPicture.height() * 9 / 10,
                                                counterPicture.width() / 2 - 1, counterPicture.height() / 10),
                                       this);
    m_counter->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_counterLabel = new QLabel(m_counter);
    m_counterLabel->setObjectName(QStringLiteral("counterLabel"));
    m_counterLabel->setTextFormat(Qt::PlainText);
    m_counterLabel->setFont(systemFont(9));
    m_counterLabel->setStyleSheet(QStringLiteral("color: #797979;"));
    m_counter->hide();
    for (QWidget *part : {static_cast<QWidget *>(m_countTagPicture), static_cast<QWidget *>(m_name),
                          static_cast<QWidget *>(m_price)})
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
}

HomeCell::~HomeCell() = default;

QWidget *HomeCell::counterView() const
{
    return m_counter;
}

// Setting the same model again redraws its current figures. A null model clears the texts and
// hides the tag, badges and counter, but the picture view keeps its address and picture, so a
// later model with the same address needs no new load.
void HomeCell::setModel(ParentModel *model)
{
    m_model = model;
    layOut();
}

void HomeCell::resizeEvent(QResizeEvent *)
{
    layOut();
}

void HomeCell::showCounter(const QString &text)
{
    m_counterLabel->setText(QStringLiteral("  ") + text);
    const int width = QFontMetrics(boldSystemFont(9)).horizontalAdvance(m_counterLabel->text()) + 10;
    // The badge must be shown before this call, since its visibility picks the anchor. isVisibleTo
    // also answers true while the cell itself is still hidden, as when CardGrid sets the model
    // before showing the cell; isVisible would be false then. The counter starts at x 55 after the
    // 47-wide gaming badge and at 63 after the 55-wide one.
    const QLabel *anchor = m_gaming->isVisibleTo(this) ? m_gaming : m_freeMachine;
    m_counter->setGeometry(anchor->geometry().right() + 1, anchor->y(), width, kRowHeight);
    m_counterLabel->setGeometry(0, 0, width, kRowHeight);
    m_counter->setVisible(true);
}

// Safe to repeat: each pass starts from hidden badges, no counter and full opacity, so nothing of
// the previous status survives.
void HomeCell::layOut()
{
    const int w = width();
    // For a cell 175 wide the picture is 131 high, the name starts at 145, the price at 163 and
    // the badge row at 181. QRect::bottom() is the last row inside the rectangle, hence the extra
    // 1 in the offsets below.
    const int pictureHeight = w * 3 / 4;
    m_picture->setGeometry(0, 10, w, pictureHeight);
    m_countTagPicture->move(0, 10);
    m_name->setGeometry(8, 10 + pictureHeight + 4, w - 16, 18);
    m_price->setGeometry(8, m_name->geometry().bottom() + 1, w - 16, 16);
    const int rowY = m_price->geometry().bottom() + 3;
    for (QLabel *badge : {m_oneFree, m_freeMachine, m_gaming, m_safeguard, m_restock}) {
        badge->move(8, rowY);
        badge->hide();
    }
    m_freeMachine->move(8, rowY);
    m_gaming->move(8, rowY);
    m_counter->hide();
    m_counterLabel->clear();
    m_picture->setOpacity(1.0);
    if (!m_model) {
        m_countTagPicture->hide();
        m_name->clear();
        m_price->clear();
        return;
    }
    const ParentModel &group = *m_model;
    const bool single = group.isSingleMachine();
    m_countTag->setText(QStringLiteral(" %1台娃娃机").arg(shownText(group.childNum())));
    m_countTagPicture->setVisible(!single);
    m_name->setText(shownText(group.roomName()));
    m_price->setText(QStringLiteral("%1币/次").arg(shownText(group.roomCost())));
    const QString pic = shownText(group.pic());
    // An empty name gives an empty address, which leaves the default picture instead of requesting
    // the bare prefix.
    const QUrl pictureUrl = pic.isEmpty() ? QUrl() : QUrl(RavaveTools::getAvatarPrexifURl() + pic);
    // A picture already shown is kept as it is (a live update of the figures does not load it again).
    if (pictureUrl != m_picture->imageUrl() || !m_picture->hasLoadedPicture())
        m_picture->setImageUrl(pictureUrl, NamedImage::pixmap(QStringLiteral("HomeCellDefaultImg.png")));

    const QJsonObject stat = group.shownRoomStat();
    const qint64 status = lobby::numberOr0(stat.value(QStringLiteral("status")));
    const QString myNumber = shownText(stat.value(QStringLiteral("myQueuingNumber")));
    // Both a missing number and "0" count as not queued.
    const bool queued = !myNumber.isEmpty() && myNumber != QLatin1String("0");
    // The two-argument arg fills both places in one pass, so a percent sign in the first value
    // can't be taken for a place marker. With 3 and 2 it reads "3空闲/2占用".
    const QString freeBusy = QStringLiteral("%1空闲/%2占用")
                                 .arg(shownText(stat.value(QStringLiteral("freeRoomNumber"))),
                                      shownText(stat.value(QStringLiteral("inUsingRoomNumber"))));
    const QString bookedOne = QStringLiteral("已预约 前面%1人").arg(myNumber);
    const QString bookedMany =
        QStringLiteral("已预约%1号 前面%2人")
            .arg(shownText(stat.value(QStringLiteral("myQueuingRoomIndex"))), myNumber);
    switch (status) {
    // Only a single machine without a booking goes without a counter here. A group without one
    // shows its free and busy figures, and a booking replaces them with the player's place in the
    // queue.
    case 1:
        if (!queued && single) {
            m_oneFree->show();
        } else {
            m_freeMachine->show();
            showCounter(!queued ? freeBusy : single ? bookedOne : bookedMany);
        }
        break;
    case 2:
        m_gaming->show();
        // A single machine shows its queue length whether or not the player is in it; a group
        // switches to the booking text once the player has a number.
        showCounter(
            single ? QStringLiteral("排队:%1").arg(shownText(stat.value(QStringLiteral("queuingNumber"))))
            : !queued ? freeBusy
                      : bookedMany);
        break;
    case 3:
        m_safeguard->show();
        // Fades the picture to 30%; the reset at the start of the next pass restores it.
        m_picture->setOpacity(0.3);
        break;
    case 4:
        m_gaming->show();
        // The booking text is used without looking at queued, so a number of 0 reads "前面0人".
        showCounter(single ? bookedOne : bookedMany);
        break;
    case 5:
        m_safeguard->show();
        m_restock->show();
        // Both badges sit at the same place with the same size, so the restock one has to be on
        // top for its text to be seen.
        m_restock->raise();
        m_picture->setOpacity(0.3);
        break;
    default:
        // An unknown state shows no badge and no counter rather than what the cell showed before.
        break;
    }
}
