#pragma once

#include <QString>

class QLabel;
class QPushButton;
class QWidget;

namespace clawplay {

// Widgets the two permission cards share.
class AuthCardParts final
{
public:
    AuthCardParts() = delete;

    // White card with rounded corners.
    static void styleCard(QWidget *card);
    // "small_image.png", 163 x 103, centred at y 34; returns its bottom edge.
    static int addTopPicture(QWidget *card);
    static QLabel *addLine(QWidget *card, int y, const QString &text);
    // A 182 x 45 button on "btn_nextStep.png" with a white title, centred at `y`.
    static QPushButton *addNextButton(QWidget *card, int y, const QString &title);
};

} // namespace clawplay
