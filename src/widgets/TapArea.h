#pragma once

#include <QWidget>

#include <functional>

namespace clawplay {

// A transparent area that runs its action when a tap (press and release) ends inside it; the press is
// taken, so nothing beneath reacts.
class TapArea final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TapArea)

public:
    TapArea(QWidget *parent, std::function<void()> action);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::function<void()> m_action;
};

} // namespace clawplay
