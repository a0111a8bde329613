/*
 * Keeps one loading overlay for all callers, made on the first show and discarded on removal.
 */
#include "widgets/LoadViewAccess.h"

#include "widgets/LoadingView.h"

namespace clawplay {

LoadViewAccess *LoadViewAccess::shareInstance()
{
    static LoadViewAccess *instance = new LoadViewAccess;
    return instance;
}

void LoadViewAccess::showLoadingUI(QWidget *view, const QString &text)
{
    if (!m_loadingView)
        m_loadingView = new LoadingView;
    m_loadingView->showInView(view, text);
}

void LoadViewAccess::removeLoadingUI()
{
    if (!m_loadingView)
        return;
    LoadingView *view = m_loadingView;
    // Forgotten before it is taken down, so a later show cannot pick up an overlay that is waiting
    // for deletion.
    m_loadingView = nullptr;
    view->removeSelfFromSuperView();
    view->deleteLater();
}

void LoadViewAccess::makeToast(const QString &, double, const QString &) {}

} // namespace clawplay
