/*
 * Sets up a fixed caption as a styled label: the text goes in first, then three ranges found by
 * searching it colour the leading dashes, the words and the trailing dashes.
 */
#include "platform/ui/list/ListEndLabel.h"

namespace clawplay {

const QString ListEndLabel::kText = QStringLiteral("———————— 我是有底线的 ————————");
const QString ListEndLabel::kWords = QStringLiteral("我是有底线的");

ListEndLabel::ListEndLabel(int width, QWidget *parent) : TwoColourLabel(parent)
{
    setObjectName(QStringLiteral("listEndLabel"));
    resize(width, kHeight);
    setMinimumHeight(kHeight);
    QFont base = font();
    base.setPixelSize(12);
    QFont bold = base;
    bold.setBold(true);
    setBaseFont(base);
    setBaseColour(QColor(128, 128, 128));
    setAlignment(Qt::AlignCenter);
    setText(kText);

    // The ranges must follow setText(), which drops earlier ones. The offsets come from the text
    // itself, so the dash runs can change length freely.
    const int words = int(kText.indexOf(kWords));
    const QColor dashes(0, 0, 0, qRound(0.1 * 255));
    addStyledRange(0, words - 1, dashes, base);
    addStyledRange(words, int(kWords.size()), QColor(170, 170, 170), bold);
    // The extra 1 steps over the space after the words.
    const int tail = words + int(kWords.size()) + 1;
    addStyledRange(tail, int(kText.size()) - tail, dashes, base);
}

} // namespace clawplay
