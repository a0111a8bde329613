/*
 * Builds a label owned by `parent` whose format is fixed to plain text, so markup characters in a
 * text appear as typed.
 */
#include "widgets/PlainLabel.h"

#include <QLabel>

namespace clawplay {

QLabel *PlainLabel::create(QWidget *parent, const QFont &font, const QString &colour,
                           const QString &objectName)
{
    auto *label = new QLabel(parent);
    if (!objectName.isEmpty())
        label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(colour));
    return label;
}

} // namespace clawplay
