/*
 * Draws one machine's card and reports taps on its button. A new model and a new size both run the
 * same layout pass, which places the picture and button from the card's size, then reads the
 * model, picks the look for its state and fills in picture, labels and button. The model is
 * watched through a guarded pointer and not owned, so a card whose model has been deleted still
 * lays out its picture and button but reads no data.
 */
#include "lobby/HomeListCell.h"

#include "lobby/AspectImageView.h"
#include "lobby/HomeModel.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/NamedImage.h"
#include "services/RavaveTools.h"
#include "widgets/LobbyValues.h"

#include <QLabel>
#include <QPushButton>

using namespace clawplay;
using clawplay::lobby::shownText;

namespace {

// What a state decides on the card: the coloured word in the status line, and the button's title
// and background. Colours are style sheet strings, since both uses paste them into markup or a
// style.
struct StateLook
{
    QString word;
    QString wordColour;
    QString button;
    QString buttonColour;
};

// The card's status word and button for a machine state; nothing for an unknown state.
std::optional<StateLook> lookOf(qint64 status, bool canBook)
{
    switch (status) {
    case 1:
        return StateLook{QStringLiteral("空闲中"), QStringLiteral("#71e093"), QStringLiteral("开始"),
                         QStringLiteral("#71e093")};
    case 2:
        // Only a busy machine depends on canBook. HomeListCtrl::cardButtonAction() tests the same
        // queue number to choose between booking and entering the room, so title and action must
        // change together.
        return canBook ? StateLook{QStringLiteral("游戏中"), QStringLiteral("#ff7c64"),
                                   QStringLiteral("预约"), QStringLiteral("#fbdc6f")}
                       : StateLook{QStringLiteral("游戏中"), QStringLiteral("#ff7c64"),
                                   QStringLiteral("进行中"), QStringLiteral("#71e093")};
    case 3:
        return StateLook{QStringLiteral("维护中"), QStringLiteral("#5c5c5c"), QStringLiteral("维护中"),
                         QStringLiteral("#aaaaaa")};
    case 4:
        return StateLook{QStringLiteral("游戏中"), QStringLiteral("#ff7c64"), QStringLiteral("取消预约"),
                         QStringLiteral("#e96262")};
    case 5:
        return StateLook{QStringLiteral("补货中"), QStringLiteral("#5c5c5c"), QStringLiteral("补货中"),
                         QStringLiteral("#aaaaaa")};
    default:
        // layOut() tests for this empty result before it reads a word or colour.
        return std::nullopt;
    }
}

QLabel *smallLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setFont(systemFont(9));
    label->setStyleSheet(QStringLiteral("color: #797979;"));
    // Clicks on the text pass through to the card underneath, so tapping a label counts as tapping
    // the card.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

HomeListCell::HomeListCell(QWidget *parent) : CardView(Qt::white, QColor(0xd4, 0xca, 0xca), parent)
{
    setObjectName(QStringLiteral("HomeListCell"));
    m_picture = new AspectImageView(this, AspectImageView::Mode::Fill);
    m_picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_number = smallLabel(this);
    m_number->setTextFormat(Qt::PlainText);
    m_status = smallLabel(this);
    m_status->setTextFormat(Qt::RichText); // built here from fixed words and colours only
    m_queue = smallLabel(this);
    m_queue->setTextFormat(Qt::PlainText);
    m_button = new QPushButton(this);
    m_button->setObjectName(QStringLiteral("cardButton"));
    m_button->setFont(boldSystemFont(12));
    connect(m_button, &QPushButton::clicked, this, [this] {
        // The state is read from the model at the moment of the click, not remembered from the
        // last drawing. Without a model or a callback the click does nothing.
        if (m_model && m_btnBlock)
            m_btnBlock(int(lobby::numberOr0(m_model->userRoomStatus())));
    });
}

HomeListCell::~HomeListCell() = default;

void HomeListCell::setModel(HomeModel *model)
{
    m_model = model;
    layOut();
}

void HomeListCell::resizeEvent(QResizeEvent *)
{
    layOut();
}

void HomeListCell::layOut()
{
    const int w = width();
    const int h = height();
    // Sizes derive from the width in whole numbers. A card 170 wide is 281 high by
    // heightForCellWidth(): the picture takes 170 * 230 / 171 = 228, leaving 53, so the button is
    // 43 high and 43 * 68 / 41 = 71 wide, with its left edge at 94.
    const int pictureHeight = w * 230 / 171;
    m_picture->setGeometry(0, 0, w, pictureHeight);
    // A card too short for the picture and its margins gets a button of zero height, not a
    // negative one.
    const int buttonHeight = qMax(0, h - pictureHeight - 10);
    const int buttonWidth = buttonHeight * 68 / 41;
    m_button->setGeometry(w - 5 - buttonWidth, pictureHeight + 5, buttonWidth, buttonHeight);
    if (!m_model)
        return;
    const HomeModel &machine = *m_model;
    const qint64 status = lobby::numberOr0(machine.userRoomStatus());
    const bool canBook = lobby::numberOr0(machine.myQueuingNumber()) != 0;
    const std::optional<StateLook> look = lookOf(status, canBook);

    // Picture.
    const QPixmap placeholder = NamedImage::pixmap(QStringLiteral("SecondPageDefaultImg.png"));
    const QString snapshot = shownText(machine.snapshot());
    // Maintenance and restocking replace the machine's own picture, whatever snapshot it has.
    if (status == 3) {
        m_picture->setPicture(NamedImage::pixmap(QStringLiteral("Can'tUserImg.png")));
    } else if (status == 5) {
        m_picture->setPicture(NamedImage::pixmap(QStringLiteral("NeedAddDollImg.png")));
    } else if (RavaveTools::isBlankString(snapshot)) {
        m_picture->setPicture(placeholder);
    } else {
        // A snapshot that is already a full address is used as it stands; anything else is taken
        // as a path and gets the picture prefix.
        const QString address = snapshot.startsWith(QLatin1String("http"))
                                    ? snapshot
                                    : RavaveTools::getAvatarPrexifURl() + snapshot;
        // This pass also runs on resizes and live updates, so an unchanged address must not start
        // the picture loading again.
        if (m_picture->imageUrl() != QUrl(address))
            m_picture->setImageUrl(QUrl(address), placeholder);
    }

    // Labels.
    m_number->setText(QStringLiteral("编号:%1").arg(shownText(machine.relativeIndex())));
    const bool queueShown = status == 2 || status == 4;
    if (status == 2)
        m_queue->setText(QStringLiteral("排队:%1").arg(shownText(machine.queuingNumber())));
    else if (status == 4)
        m_queue->setText(QStringLiteral("前面:%1").arg(shownText(machine.myQueuingNumber())));
    m_queue->setVisible(queueShown);
    m_status->setText(look ? QStringLiteral("<span style=\"color:#5c5c5c\">状态:</span>"
                                            "<span style=\"color:%1\">%2</span>")
                                 .arg(look->wordColour, look->word)
                           : QString());
    if (look) {
        m_button->setText(look->button);
        m_button->setStyleSheet(
            QStringLiteral("QPushButton { color: white; background: %1; border: none; border-radius: 5px; }")
                .arg(look->buttonColour));
    }

    // Vertical placement.
    const int gap = queueShown ? (h - pictureHeight - 33) / 4 : (h - pictureHeight - 22) / 3;
    // The gap spreads the free height evenly around 11-pixel lines. With 53 pixels under the
    // picture, three lines give (53 - 33) / 4 = 5 and two lines give (53 - 22) / 3 = 10.
    const int labelWidth = qMax(0, m_button->x() - 6);
    m_number->setGeometry(6, pictureHeight + gap, labelWidth, 11);
    // QRect::bottom() is the last row inside the rectangle, hence the extra 1 before the gap.
    m_status->setGeometry(6, m_number->geometry().bottom() + 1 + gap, labelWidth, 11);
    m_queue->setGeometry(6, m_status->geometry().bottom() + 1 + gap, labelWidth, 11);
}
