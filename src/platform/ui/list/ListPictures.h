#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>

namespace clawplay {

// Pictures of the list components by the names screens use ("NoDataImage.png" -> ":/images/NoDataImage.svg").
class ListPictures final
{
public:
    ListPictures() = delete;
    static QPixmap named(const QString &name, QSize size = {});
};

} // namespace clawplay
