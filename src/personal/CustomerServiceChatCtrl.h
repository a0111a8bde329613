#pragma once

#include "platform/sdk/CustomerServiceClient.h"
#include "platform/ui/ViewController.h"

#include <QJsonObject>
#include <QList>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// The customer-service chat ("客服中心"): the visitor's conversation with the service account, a list of
// time rows and message bubbles (the agent's avatar from the message, the visitor's own avatar), an input
// bar, and "清空", which deletes the whole conversation. Each opening shows the service's welcome text as a
// message of the robot agent, added to the list here only. It posts "EASEMOBRemoveBadge" once loaded and
// "EASEMOBNewMessage" for each message of its conversation that arrives while it lives.
class CustomerServiceChatCtrl final : public clawplay::ViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CustomerServiceChatCtrl)
public:
    // One row of the list: a time row or a message.
    struct RowInfo
    {
        bool isTime = false;
        QString text;
        QString from;
        bool sent = false;
        QString avatarUrl; // empty for a time row
    };

    explicit CustomerServiceChatCtrl(const QString &conversationChatter, QWidget *parent = nullptr);
    ~CustomerServiceChatCtrl() override;

    void setVisitorInfo(const QJsonObject &visitor) { m_visitorInfo = visitor; }
    QJsonObject visitorInfo() const { return m_visitorInfo; }
    QString conversationChatter() const { return m_chatter; }

    // Sends the input's text (the "发送" button and the return key).
    void sendText();
    // Deletes every message of the conversation, here and at the service.
    void removeAllMessages();

    QList<RowInfo> rows() const { return m_rowInfos; }
    QList<QWidget *> rowViews() const { return m_rowViews; }
    QScrollArea *listView() const { return m_listView; }
    QLineEdit *inputField() const { return m_input; }
    QPushButton *sendButton() const { return m_sendButton; }

    // Common emoji for the emoticon codes "[name]" (one to three characters in square brackets) of the
    // kit's dictionary; other bracketed texts stay as they are.
    static QString convertEmoticons(const QString &text);
    // An agent's avatar from a message's extension ("weichat" -> "agent" -> "avatar"): as it is when it
    // begins "http", else "https:" followed by it, percent-escaped. Empty when there is none.
    static QString agentAvatarAddress(const QJsonObject &ext);

    static const QString kRobotName;
    static constexpr qint64 kTimeRowGapMs = 60 * 1000;

protected:
    void viewDidLoad() override;

private:
    void addMessage(const clawplay::CustomerServiceMessage &message);
    void addRow(const RowInfo &info, QWidget *view);
    void clearRows();
    void scrollToEnd();
    QString avatarFor(const clawplay::CustomerServiceMessage &message) const;

    QString m_chatter;
    QJsonObject m_visitorInfo;
    QScrollArea *m_listView = nullptr;
    QWidget *m_listContent = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
    QLineEdit *m_input = nullptr;
    QPushButton *m_sendButton = nullptr;
    QList<RowInfo> m_rowInfos;
    QList<QWidget *> m_rowViews;
    qint64 m_lastTimeRow = -1;
    bool m_hasTimeRow = false;
    bool m_followEnd = false; // the list keeps its end in view as it grows
};
