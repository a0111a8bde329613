#pragma once

#include <QString>

class QFont;
class QLabel;
class QWidget;

namespace clawplay {

// The label the screens lay their texts in: plain text (server text is never read as rich text), one
// font and one colour ("#rrggbb"), and an object name where tests or styles look it up.
class PlainLabel final
{
public:
    PlainLabel() = delete;

    static QLabel *create(QWidget *parent, const QFont &font, const QString &colour,
                          const QString &objectName = {});
};

} // namespace clawplay
