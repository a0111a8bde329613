#pragma once

#include "platform/ui/ViewController.h"

#include <QJsonObject>

class QLineEdit;
class QPushButton;
class QWidget;

// The invitation-code gate: a newly signed-in player who was not invited enters a friend's code, or skips
// where the configuration allows it (three skips per player on this device). Done (a code accepted or a
// skip), it says so (gatePassed); whoever showed it takes the player on to the lobby.
class InvigationCodeCtrl final : public clawplay::ViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InvigationCodeCtrl)
public:
    explicit InvigationCodeCtrl(QWidget *parent = nullptr);
    ~InvigationCodeCtrl() override;

    StatusBarStyle preferredStatusBarStyle() const override { return StatusBarStyle::LightContent; }

    void okBtnAction();
    void skipBtnAction();
    void skipViewTap();
    void invitationCodeReq();
    void setCurUserInviteState();

    // The skip counts after one more skip of `userId`, from the stored JSON text (blank or not JSON: none).
    static QJsonObject nextSkipCounts(const QString &stored, const QString &userId);
    // Whether the "user/invite" reply's "data" accepts the code: a number other than 0, of any JSON type.
    static bool acceptedCode(const QJsonValue &data);

    // Views, for tests.
    QLineEdit *textField() const { return m_textField; }
    QPushButton *skipButton() const { return m_skipButton; }
    QWidget *skipArea() const { return m_skipArea; }
    QPushButton *okButton() const { return m_okButton; }

signals:
    void gatePassed();

protected:
    void viewDidLoad() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void initViews();
    void presentLobby();

    QLineEdit *m_textField = nullptr;
    QPushButton *m_skipButton = nullptr;
    QWidget *m_skipArea = nullptr;
    QPushButton *m_okButton = nullptr;
    QJsonObject m_userSkipMsgDic;
};
