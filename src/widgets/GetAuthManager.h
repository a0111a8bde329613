#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

namespace clawplay {

class InputAuthView;
class MaskView;
class MicAuthView;

// Shows the microphone and input-device prompts on the key window and records their answers.
class GetAuthManager final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GetAuthManager)

public:
    static GetAuthManager *shareInstance();

    bool isSendNotification() const { return m_isSendNotification; }
    void setIsSendNotification(bool send) { m_isSendNotification = send; }
    void setGetAuthSuccessBlock(std::function<void()> block) { m_getAuthSuccessBlock = std::move(block); }

    void showMicrAuthView();
    void hideMicrAuthView();
    // Acts on the microphone access: a refusal points the player to the settings, a grant closes the
    // prompt, an open question is asked (the success block runs only when access is given), and any other
    // state closes the prompt too, so that it never stays on screen for ever.
    void getMicAuth();

    void showInputAuthView();
    void hideInputAuthView();

    MicAuthView *micAuthView() const { return m_micAuthView; }
    InputAuthView *inputAuthView() const { return m_inputAuthView; }
    // Each prompt has its own mask, so one prompt going never takes the other's.
    MaskView *micMaskView() const { return m_micMaskView; }
    MaskView *inputMaskView() const { return m_inputMaskView; }

    static const QString kFirstGetAuthKey;

private:
    GetAuthManager() = default;
    static void showMask(QPointer<MaskView> &mask, qreal alpha);
    void markAsked();
    void finishMicPrompt();

    bool m_isSendNotification = false;
    std::function<void()> m_getAuthSuccessBlock;
    QPointer<MaskView> m_micMaskView;
    QPointer<MaskView> m_inputMaskView;
    // A microphone question is out: further taps on "下一步" wait for its answer.
    bool m_askingMic = false;
    QPointer<MicAuthView> m_micAuthView;
    QPointer<InputAuthView> m_inputAuthView;
};

} // namespace clawplay
