/*
 * Puts the microphone and input-device cards on the key window and turns their button presses into
 * stored answers and a success callback. Showing a prompt first takes away an earlier one of its
 * kind, then adds the mask before the card, so that the card lies on top. A microphone press goes
 * to getMicAuth(), which finishes at once or waits for the answer to a request. Both prompts end
 * by hiding themselves and storing the asked marker, and they share one success block.
 */
#include "widgets/GetAuthManager.h"

#include "platform/ui/ScreenMetrics.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/list/SwitchControl.h"
#include "services/DataUtil.h"
#include "services/RavaveTools.h"
#include "widgets/InputAuthView.h"
#include "widgets/MaskView.h"
#include "widgets/MediaAccess.h"
#include "widgets/MicAuthView.h"

#include <QPushButton>

namespace clawplay {

const QString GetAuthManager::kFirstGetAuthKey = QStringLiteral("FirstGetAuth");

namespace {
const QString kMicRefusedTitle = QStringLiteral("提示");
const QString kMicRefusedText = QStringLiteral("为了您的用户体验，请前往设置，选择Zendoro，打开麦克风功能！");
constexpr int kCardWidth = 287;
constexpr int kCardHeight = 371;

QRect centredCard()
{
    const QSize screen = ScreenMetrics::current().size();
    return QRect((screen.width() - kCardWidth) / 2, (screen.height() - kCardHeight) / 2, kCardWidth,
                 kCardHeight);
}
} // namespace

namespace {
// The prompts close from their own buttons: hide now, delete once the click has finished.
template <typename T> void takeAway(QPointer<T> &view)
{
    if (!view)
        return;
    view->hide();
    view->deleteLater();
    // Cleared now rather than at the deletion, so the accessors and the next show see no prompt
    // straight away.
    view = nullptr;
}
} // namespace

GetAuthManager *GetAuthManager::shareInstance()
{
    // Created on the first call and not deleted, so it lives until the process ends.
    static GetAuthManager *instance = new GetAuthManager;
    return instance;
}

void GetAuthManager::showMask(QPointer<MaskView> &mask, qreal alpha)
{
    // Taking the old mask away first keeps two masks from adding up to a darker one. Without a
    // window the pointer stays null.
    takeAway(mask);
    QWidget *window = Window::keyWindow();
    if (!window)
        return;
    mask = MaskView::showOn(window, alpha);
}

void GetAuthManager::markAsked()
{
    DataUtil::storeObjectWithKey(kFirstGetAuthKey, QStringLiteral("xxxxx"));
}

void GetAuthManager::showMicrAuthView()
{
    hideMicrAuthView();
    QWidget *window = Window::keyWindow();
    if (!window)
        return;
    showMask(m_micMaskView, 0.3);
    m_micAuthView = new MicAuthView(centredCard(), window);
    QPointer<GetAuthManager> self(this);
    m_micAuthView->setMicPassEventBlock([self] {
        if (self)
            self->getMicAuth();
    });
    m_micAuthView->show();
    m_micAuthView->raise();
}

void GetAuthManager::hideMicrAuthView()
{
    takeAway(m_micMaskView);
    takeAway(m_micAuthView);
}

void GetAuthManager::finishMicPrompt()
{
    hideMicrAuthView();
    markAsked();
}

void GetAuthManager::getMicAuth()
{
    switch (MediaAccess::state(MediaAccess::Source::Microphone)) {
    case MediaAccess::State::Denied:
        RavaveTools::showTipAlert(kMicRefusedTitle, kMicRefusedText);
        finishMicPrompt();
        return;
    // Access given earlier closes the prompt without the success block, which on the microphone
    // path runs only after a fresh grant.
    case MediaAccess::State::Granted:
        finishMicPrompt();
        return;
    case MediaAccess::State::NotDetermined: {
        if (m_askingMic)
            return; // a second tap while the question is out asks nothing more
        // Raised before the request, so even an answer delivered within the call leaves it
        // cleared.
        m_askingMic = true;
        QPointer<GetAuthManager> self(this);
        MediaAccess::request(MediaAccess::Source::Microphone, this, [self](MediaAccess::State answer) {
            if (!self)
                return;
            self->m_askingMic = false;
            self->finishMicPrompt();
            // Only a grant is a success: a refusal must not look like one to the owner.
            if (answer == MediaAccess::State::Granted) {
                // Runs a copy, so the block may set a new success block while it is running. The
                // prompt is already hidden by then.
                if (auto block = self->m_getAuthSuccessBlock)
                    block();
            }
        });
        return;
    }
    case MediaAccess::State::Restricted:
    case MediaAccess::State::Unknown:
        // Nothing here can change the answer; a prompt left up would have no way off the screen.
        finishMicPrompt();
        return;
    }
}

void GetAuthManager::showInputAuthView()
{
    hideInputAuthView();
    QWidget *window = Window::keyWindow();
    if (!window)
        return;
    showMask(m_inputMaskView, 0.5);
    m_inputAuthView = new InputAuthView(centredCard(), window);
    QPointer<InputAuthView> view(m_inputAuthView);
    m_inputAuthView->setInputPassEventBlock([view] {
        if (view)
            view->btn()->setProperty("selected", !view->btn()->property("selected").toBool());
    });
    QPointer<GetAuthManager> self(this);
    m_inputAuthView->setClosePassEventBlock([self, view] {
        if (!self || !view)
            return;
        // The choice is stored only on this press; a card hidden in another way leaves the old
        // value. InputAuthView reads "1" back as on.
        DataUtil::setHasInputDevice(view->switchUi()->isOn() ? QStringLiteral("1") : QStringLiteral("0"));
        self->hideInputAuthView();
        self->markAsked();
        // The block depends on this flag alone, not on the switch: with the flag set it runs for
        // "0" as well as for "1".
        if (self->m_isSendNotification) {
            if (auto block = self->m_getAuthSuccessBlock)
                block();
        }
    });
    m_inputAuthView->show();
    m_inputAuthView->raise();
}

void GetAuthManager::hideInputAuthView()
{
    takeAway(m_inputMaskView);
    takeAway(m_inputAuthView);
}

} // namespace clawplay
