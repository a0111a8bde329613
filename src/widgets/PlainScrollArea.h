#pragma once

#include <QColor>
#include <QScrollArea>

namespace clawplay {

// A plain scroll view: no frame, no scroll bars, a transparent content widget sized by its owner (not
// resized with the area), and the viewport filled with `background`.
class PlainScrollArea : public QScrollArea
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlainScrollArea)
public:
    explicit PlainScrollArea(const QColor &background, QWidget *parent = nullptr);
    ~PlainScrollArea() override;
};

} // namespace clawplay
