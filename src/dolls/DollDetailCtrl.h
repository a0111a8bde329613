#pragma once

#include "dolls/MyDollModel.h"
#include "platform/ui/ViewController.h"

#include <QPointer>

class QLabel;
#include <QPushButton>
class QScrollArea;
class QTimer;

// The detail of one won doll, read from the stored selected doll: picture, name, number, when it was won,
// the points it is worth, its shipping status and, once shipped, the carrier and the tracking number (a
// long press offers "复制"); under them the shipping notes of the configuration. A stored doll can be
// exchanged for points or its shipping requested (the buttons `variant` carries). While it loads it asks
// for the postage and balances and stores them for the shipping request.
class DollDetailCtrl final : public clawplay::ViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DollDetailCtrl)
public:
    explicit DollDetailCtrl(const QString &variant = QStringLiteral("DollDetailContainerCtrl"),
                            QWidget *parent = nullptr);
    ~DollDetailCtrl() override;

    MyDollModel *dollModel() const { return m_dollModel; }

    void changeScoresAction();
    void reqSendAction();
    void getPostFeeReq();
    void exchangeDollToScore();
    void longPressCopyAction();
    void copy();
    void backButtonAction();

    QLabel *dollImgView() const { return m_dollImgView; }
    QLabel *dollNameLabel() const { return m_dollNameLabel; }
    QLabel *dateLabel() const { return m_dateLabel; }
    QLabel *statusLabel() const { return m_statusLabel; }
    QLabel *countLabel() const { return m_countLabel; }
    QLabel *idLabel() const { return m_idLabel; }
    QLabel *scoresLabel() const { return m_scoresLabel; }
    QLabel *dollStatusLabel() const { return m_dollStatusLabel; }
    QLabel *expressCompany() const { return m_expressCompany; }
    QLabel *transOrderNum() const { return m_transOrderNum; }
    QLabel *expressLabel() const { return m_expressLabel; }
    QLabel *contentLabel() const { return m_contentLabel; }
    QPushButton *exchangeButton() const { return m_exchangeButton; }
    QPushButton *sendButton() const { return m_sendButton; }
    // The "复制" menu while it is on show.
    QPushButton *copyMenuButton() const { return m_copyMenu; }

    static constexpr int kLongPressMs = 500;

signals:
    // After the reply (or failure) of the postage request and of the exchange.
    void postFeeReplied();
    void exchangeReplied();

protected:
    void viewDidLoad() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildViews();
    void fillViews();
    void hideCopyMenu();

    QString m_variant;
    MyDollModel *m_dollModel = nullptr;
    QScrollArea *m_tableView = nullptr;
    QLabel *m_dollImgView = nullptr;
    QLabel *m_dollNameLabel = nullptr;
    QLabel *m_dateLabel = nullptr;
    QLabel *m_statusLabel = nullptr;
    QLabel *m_countLabel = nullptr;
    QLabel *m_idLabel = nullptr;
    QLabel *m_scoresLabel = nullptr;
    QLabel *m_dollStatusLabel = nullptr;
    QLabel *m_expressCompany = nullptr;
    QLabel *m_transOrderNum = nullptr;
    QWidget *m_expressSection = nullptr;
    QLabel *m_expressLabel = nullptr;
    QLabel *m_contentLabel = nullptr;
    QPushButton *m_exchangeButton = nullptr;
    QPushButton *m_sendButton = nullptr;
    QTimer *m_longPress = nullptr;
    bool m_copyEnabled = false;
    QPointer<QPushButton> m_copyMenu;
};
