/*
 * Builds the common pieces of a card: its white rounded background, the top picture, a text line
 * and the button. Positions are worked out from the card's width at the time of the call, so size
 * the card first; addTopPicture() returns the y from which the next piece can be placed.
 */
#include "widgets/AuthCardParts.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/NamedImage.h"

#include <QLabel>
#include <QPushButton>

namespace clawplay {

void AuthCardParts::styleCard(QWidget *card)
{
    // Lets a plain QWidget subclass paint its style sheet background.
    card->setAttribute(Qt::WA_StyledBackground);
    // The selector uses the object name, so that must be set before this call; it also keeps the
    // style off the card's children.
    card->setStyleSheet(
        QStringLiteral("#%1 { background-color: #FFFFFF; border-radius: 10px; }").arg(card->objectName()));
}

int AuthCardParts::addTopPicture(QWidget *card)
{
    auto *picture = new QLabel(card);
    picture->setObjectName(QStringLiteral("smallImage"));
    picture->setGeometry((card->width() - 163) / 2, 34, 163, 103);
    picture->setPixmap(NamedImage::pixmap(QStringLiteral("small_image.png"), QSize(163, 103)));
    // bottom() is the last row inside, so this returns 34 + 103 = 137.
    return picture->geometry().bottom() + 1;
}

QLabel *AuthCardParts::addLine(QWidget *card, int y, const QString &text)
{
    auto *line = new QLabel(text, card);
    line->setGeometry(0, y, card->width(), 17);
    line->setFont(boldSystemFont(16));
    line->setAlignment(Qt::AlignCenter);
    line->setStyleSheet(QStringLiteral("color: #4C5256;"));
    return line;
}

QPushButton *AuthCardParts::addNextButton(QWidget *card, int y, const QString &title)
{
    auto *button = new QPushButton(title, card);
    button->setGeometry((card->width() - 182) / 2, y, 182, 45);
    button->setFont(systemFont(17));
    button->setFocusPolicy(Qt::NoFocus);
    button->setFlat(true);
    button->setIcon(QIcon());
    button->setStyleSheet(
        QStringLiteral("QPushButton { color: white; border: none; background: transparent; }"));
    // The picture is a separate sibling placed once, so moving the button later does not move it.
    // Being created last it would cover the button, hence the restacking.
    auto *background = new QLabel(card);
    background->setGeometry(button->geometry());
    background->setPixmap(NamedImage::pixmap(QStringLiteral("btn_nextStep.png"), QSize(182, 45)));
    background->stackUnder(button);
    return button;
}

} // namespace clawplay
