#pragma once

#include <QObject>
#include <QPointer>

#include "widgets/LoadingView.h"

class QWidget;

namespace clawplay {

class LoadingView;

// The one owner of the loading overlay. Screens show it before a request and remove it in every
// completion and failure block.
class LoadViewAccess final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoadViewAccess)

public:
    static LoadViewAccess *shareInstance();

    // Shows the overlay over `view` with `text`; a second show while one is up only changes its caption.
    void showLoadingUI(QWidget *view, const QString &text);
    // Removes the overlay and forgets it, so the next show builds a fresh one; nothing when none is up.
    void removeLoadingUI();
    // Kept for callers of the old interface; does nothing.
    void makeToast(const QString &text, double duration, const QString &position);

    // The overlay on show, if any.
    LoadingView *loadingView() const { return m_loadingView; }

private:
    LoadViewAccess() = default;

    QPointer<LoadingView> m_loadingView;
};

} // namespace clawplay
