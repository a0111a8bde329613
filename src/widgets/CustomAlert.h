#pragma once

#include <QJsonObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;
class QTimer;

namespace clawplay {

class MaskView;

// The one modal dialog for questions and notices: a white card centred over a dimming mask on the key
// window. The alert is on screen from construction; the owner closes it with hideCustomAlert(), usually
// from one of its blocks. The window holds the card, so a caller keeps at most a QPointer to it.
//
// Types: "Normal", "AddCloseBtnType", "Appointment" (ten-second countdown), "OneBtnType",
// "OneBtnAddCloseType", "NoInviteType"; any other string gives a card without buttons.
// Content keys: "title", "content", "cancel_btn_name", "ok_btn_name".
class CustomAlert final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CustomAlert)

public:
    using Block = std::function<void()>;

    CustomAlert(const QRect &frame, const QJsonObject &contentDic, const QString &typeStr);
    ~CustomAlert() override;

    // A `width` x `height` frame in the middle of the screen.
    static QRect centredFrame(int width, int height);
    // The one-button notice ("OneBtnType") in the middle of the screen: its button closes it, then runs
    // `afterOk`.
    static CustomAlert *showNotice(const QSize &size, const QString &title, const QString &message,
                                   const QString &okTitle, Block afterOk = {});

    // Plays the pop-in on the card; the alert is already on screen.
    void showCustomAlert();
    // Takes the card and its mask off the window and stops the countdown; runs no block.
    void hideCustomAlert();

    QLabel *msgLabel() const { return m_msgLabel; }
    void setNormalOkBlock(Block block) { m_normalOkBlock = std::move(block); }
    void setNormalCancelBlock(Block block) { m_normalCancelBlock = std::move(block); }
    void setCloseBtnBlock(Block block) { m_closeBtnBlock = std::move(block); }
    // Runs once when an "Appointment" countdown reaches zero, after the alert has taken itself off screen.
    void setTimeOutBlock(Block block) { m_timeOutBlock = std::move(block); }

    // The parts, for owners that restyle them and for tests.
    QString typeStr() const { return m_typeStr; }
    QLabel *titleLabel() const { return m_titleLabel; }
    QLabel *timeLabel() const { return m_timeLabel; }
    QPushButton *okButton() const { return m_okBtn; }
    QPushButton *cancelButton() const { return m_cancelBtn; }
    QPushButton *closeButton() const { return m_closeBtn; }
    QWidget *closeArea() const { return m_closeArea; }
    MaskView *maskView() const { return m_maskView; }
    qint64 countdownIndex() const { return m_index; }
    bool isCountingDown() const;

    // The countdown's tick: one second unless changed (a shorter one lets a test run the countdown fast).
    // 0 without a countdown.
    void setTickInterval(int ms);
    int tickInterval() const;
    static constexpr int kDefaultTickMs = 1000;

signals:
    // After each countdown tick, with the value now shown.
    void countdownTicked(qint64 index);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void initViews(const QJsonObject &contentDic, const QString &typeStr);
    void creatAppointmentViews();
    void creatTwoBtnViews(const QJsonObject &contentDic, const QString &typeStr);
    void creatOneBtnTypeViews(const QJsonObject &contentDic, const QString &typeStr);
    void creatCloseViews();
    QPushButton *makeButton(const QString &title, const QString &hexColour, const QRect &frame);
    void timerAction();
    void stopTimer();
    void removeFromWindow();

    void normalOkBtn();
    void normalCancelBtn();
    void closeBtnAction();

    QString m_typeStr;
    QLabel *m_msgLabel = nullptr;
    QLabel *m_titleLabel = nullptr;
    QLabel *m_timeLabel = nullptr;
    QPushButton *m_okBtn = nullptr;
    QPushButton *m_cancelBtn = nullptr;
    QPushButton *m_closeBtn = nullptr;
    QWidget *m_closeArea = nullptr;
    QPointer<MaskView> m_maskView;
    QTimer *m_timer = nullptr;
    qint64 m_index = 10;

    Block m_normalOkBlock;
    Block m_normalCancelBlock;
    Block m_closeBtnBlock;
    Block m_timeOutBlock;
};

} // namespace clawplay
