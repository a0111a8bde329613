#pragma once

#include <QWidget>

#include <functional>

namespace clawplay {

// A transparent area that runs its action on a tap (TapGesture); nothing beneath it reacts to the press.
class TapArea final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TapArea)

public:
    TapArea(QWidget *parent, std::function<void()> action);
};

} // namespace clawplay
