#pragma once

#include "platform/ui/ViewController.h"
#include "room/ChatSocketProtocol.h"

#include <QStringList>

class QLabel;

// The lobby's root screen. For now it holds what the sign-in flow and the screens that open it rely on:
// it opens the room socket with itself as delegate, fetches the launch advert for the next launch, shows
// the sign-in reward once, greets the player with the stored figures, and opens screens by name. The
// room groups, banners and share panel come with the lobby itself.
class HomeCtrl final : public clawplay::ViewController, public clawplay::ChatSocketProtocol
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HomeCtrl)
public:
    explicit HomeCtrl(QWidget *parent = nullptr);
    ~HomeCtrl() override;

    // The storyboard identifiers of the personal-centre screens that can be opened by name.
    static const QStringList &storyboardIdentifiers();
    // The class names of the application's own screens that can be opened by name.
    static const QStringList &openableClassNames();

    // Pushes the screen named by a storyboard identifier or an accepted class name on this screen's
    // navigation stack; any other name opens nothing. Returns the screen pushed, or nullptr.
    clawplay::ViewController *gotoCtrByName(const QString &name);

    QLabel *nickNameLabel() const { return m_nickNameLabel; }
    QLabel *coinsLabel() const { return m_coinsLabel; }

protected:
    void viewDidLoad() override;
    void paintEvent(QPaintEvent *event) override;

private:
    void showRewardOnce();

    QLabel *m_nickNameLabel = nullptr;
    QLabel *m_coinsLabel = nullptr;
};
