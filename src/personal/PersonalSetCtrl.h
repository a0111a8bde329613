#pragma once

#include "platform/ui/ViewController.h"

class QLabel;
class QPushButton;
class StaticTableView;
namespace clawplay {
class SwitchControl;
}

// The settings table: the background-music and sound-effect switches (stored as "1"/"0" for the room to
// read), the version label, an update entry in the scene that has one, and sign-out ("退出登录").
//
// Sign-out always ends the session here: whatever the back-end answers (or when it cannot be reached) the
// session, the automatic sign-in, the player's cached figures and the customer-service identity are
// cleared, the room socket is closed and the sign-in choice screen comes up, so no half-signed-out player
// is left and the next player sees nothing of the last.
class PersonalSetCtrl final : public clawplay::ViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PersonalSetCtrl)
public:
    explicit PersonalSetCtrl(bool showsUpdateEntry = false, QWidget *parent = nullptr);
    ~PersonalSetCtrl() override;

    void bgmSwitchAction(bool on);
    void voiceChangeAction(bool on);
    void logOutBtnAction();
    void logoutReq();

    clawplay::SwitchControl *bgmSwitch() const { return m_bgmSwitch; }
    clawplay::SwitchControl *voiceSwitch() const { return m_voiceSwitch; }
    QPushButton *logoutButton() const { return m_logoutButton; }
    QLabel *versionLabel() const { return m_versionLabel; }
    QLabel *updateLabel() const { return m_updateLabel; }

    // Clears what the signed-in player left in the stores (session, automatic sign-in, figures, the
    // customer-service identity) and closes the room socket. False when a credential stayed in the store
    // (the store could not be written): the player is signed out here, but the next launch may not be.
    static bool clearSession();
    // Signs out locally; when the stored sign-in could not be cleared the player is told so.
    static void clearSessionAndReport();

protected:
    void viewDidLoad() override;

private:
    void finishSignOut();

    bool m_showsUpdateEntry;
    StaticTableView *m_tableView = nullptr;
    clawplay::SwitchControl *m_bgmSwitch = nullptr;
    clawplay::SwitchControl *m_voiceSwitch = nullptr;
    QPushButton *m_logoutButton = nullptr;
    QLabel *m_versionLabel = nullptr;
    QLabel *m_updateLabel = nullptr;
    bool m_signingOut = false;
};
