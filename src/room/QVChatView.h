#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class QAbstractButton;
class QLabel;
class QPushButton;

namespace clawplay {

class ChatViewController;
class QVFaceSrollView;
class QVTextView;
class SwitchControl;
class ViewController;

// The room's chat bar: a field and a send button at the bottom of the screen, lifted with the keyboard.
// On its left either the "弹幕" label (the room's variant) or a switch. A line must not be blank, may have
// at most 25 characters and at most 10 emoticon tokens; it then goes out as a "CHAT" message over the
// room socket and the field is emptied. Closed by a tap on the room, it keeps its text ("unSendMsg") for
// the next bar. The emoticon picker's toggle is created hidden.
//
// A bar lives for one keyboard cycle: built with the keyboard opening (its field takes the focus), gone
// when the keyboard hides (the room drops it) or when the room is tapped (dissMissUI).
//
// Threads: main thread only.
class QVChatView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QVChatView)
public:
    static constexpr int kMaxLength = 25;
    static constexpr int kMaxFaces = 10;
    static constexpr int kHeight = 44;
    static constexpr int kMoveMs = 250;
    static inline const QString kTooLong = QStringLiteral("发送文字不能超过25个！");
    static inline const QString kTooManyFaces = QStringLiteral("发送文字中含有的表情不能超过10个！");
    // Said when a line cannot go out because the room socket is not open (the text stays).
    static inline const QString kNotConnected = QStringLiteral("聊天连接中，请稍后再发送");

    QVChatView(const QRect &frame, ViewController *rootVC, bool isDanmu);
    ~QVChatView() override;

    QVTextView *textView() const { return m_textView; }
    QPushButton *sendBtn() const { return m_sendBtn; }
    QAbstractButton *changeBtn() const { return m_changeBtn; }
    SwitchControl *switchControl() const { return m_switch; }
    QLabel *danMuLabel() const { return m_danMuLabel; }
    QLabel *placeholderLabel() const { return m_placeholderLabel; }
    QWidget *fieldBackground() const { return m_fieldBackground; }
    QVFaceSrollView *faceViewPanel() const;
    QString msgStr() const { return m_msgStr; }
    void setMsgStr(const QString &text);

    // Closes the bar keeping its text as "unSendMsg".
    void dissMissUI();
    void sendBtnAction();
    // The token matches in `text`.
    static QStringList getTextStrFaces(const QString &text);

    void changeAction();
    void showFaceView();
    void hideFaceView();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void creatViews();
    void showKeyboard(const QRect &frame);
    void hideKeyboard();
    void textViewDidChangeSelection();
    void moveBar(int lift);
    ChatViewController *overlay() const;

    bool m_isDanMu = true;
    QPointer<ViewController> m_rootVC;
    QVTextView *m_textView = nullptr;
    QPushButton *m_sendBtn = nullptr;
    QAbstractButton *m_changeBtn = nullptr;
    SwitchControl *m_switch = nullptr;
    QLabel *m_danMuLabel = nullptr;
    QLabel *m_placeholderLabel = nullptr;
    QWidget *m_fieldBackground = nullptr;
    QPointer<QVFaceSrollView> m_faceViewPanel;
    QString m_msgStr;
    QRect m_restingFrame;
};

} // namespace clawplay
