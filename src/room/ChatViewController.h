#pragma once

#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QStringList>

class QAbstractButton;
class QWidget;

namespace clawplay {

class ChatTable;

// The chat lines running over the lower left corner of a room's video: at most five, the newest at the
// bottom, each the sender's nickname in gold, a colon and the text; an arrow button beside them hides and
// shows them. Each room screen owns one (its child), so the lines of one room never reach another; the
// room asks it for the table and the button, adds both to its video container and feeds it the room's
// "CHAT" messages. The chat bar lifts the lines above the keyboard while the player types.
//
// Threads: main thread only.
class ChatViewController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChatViewController)
public:
    static constexpr int kMaxLines = 5;
    static constexpr int kTableWidth = 200;
    static constexpr int kTableHeight = 300;
    static constexpr int kMoveMs = 250;

    explicit ChatViewController(QObject *room);
    ~ChatViewController() override;

    // The overlay of a room screen (its child), or nullptr.
    static ChatViewController *of(const QObject *room);

    // The video's height on this screen: on a phone H / 1920 × 1386, on a tablet H × 4 / 5.
    static float videoHeight();

    // A new, empty table in `parent`, replacing the previous one (which is deleted) and forgetting the
    // lines; `guideLayout` places it for the chat guide.
    QWidget *createTableview(bool guideLayout, QWidget *parent);
    // A new arrow button in `parent` (replacing the previous one), hidden until the first line.
    QAbstractButton *createHiddenBtn(bool guideLayout, QWidget *parent);

    // Adds one line from a "CHAT" message's data ({"fromNickName", "content"}); anything else adds nothing.
    void addChatMessage(const QJsonValue &message);
    // The arrow's and the table's tap: hides or shows the lines once the chat guide has been dismissed.
    void setViewHidden();
    // The keyboard's height `k`: the lines move above it (and show); back down when it hides.
    void animationUp(float k);
    void animationDown();

    QWidget *chatTable() const;
    QAbstractButton *hiddenBtn() const;
    // The lines shown, oldest first, as the player reads them ("name: content").
    QStringList messageArr() const;
    QString lastName() const { return m_name; }
    QString lastMessage() const { return m_message; }

private:
    QPoint restingPosition() const;
    void moveTable(QPoint to);

    QPointer<ChatTable> m_chatTable;
    QPointer<QAbstractButton> m_hiddenBtn;
    bool m_guideLayout = false;
    QString m_name;
    QString m_message;
};

} // namespace clawplay
