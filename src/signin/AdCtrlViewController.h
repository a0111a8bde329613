#pragma once

#include "platform/ui/ViewController.h"

#include <QJsonObject>
#include <QPointer>
#include <QPushButton>

class QLabel;
class QPushButton;
class QTimer;

// Launch page (a splash picture while the launch chain signs the player in) or launch advert (the cached
// advert picture with a skip button and a countdown; a tap opens the advert's target). The advert only
// says where the player goes next (its signals); whoever shows it takes the player there.
class AdCtrlViewController final : public clawplay::ViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AdCtrlViewController)
public:
    explicit AdCtrlViewController(QWidget *parent = nullptr);
    ~AdCtrlViewController() override;

    void showLaunchPage();
    void showADPage();

    void btnTimerAction();
    void turnDownBtnAction();
    void adAction();

    // State and views, for tests.
    QJsonObject adDic() const { return m_adDic; }
    qint64 index() const { return m_index; }
    QString urlStr() const { return m_urlStr; }
    QPushButton *turnDownBtn() const { return m_turnDownBtn; }
    bool isCounting() const;
    QLabel *adImageView() const { return m_adImgView; }

signals:
    // The countdown ran out, the player skipped, or came back from the advert's web page.
    void advertEnded();
    // The advert's target is a screen of the program: the lobby, then the screen of that name.
    void screenTargetChosen(const QString &name);

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void stopTimer();

    QJsonObject m_adDic;
    qint64 m_index = 0;
    QString m_urlStr;
    QPushButton *m_turnDownBtn = nullptr;
    QTimer *m_timer = nullptr;
    QLabel *m_adImgView = nullptr;
};
