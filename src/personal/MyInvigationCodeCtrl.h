#pragma once

#include "platform/ui/ViewController.h"

#include <QImage>
#include <QList>

class QLabel;
class QPushButton;
class QScrollArea;

// The page of the player's own invitation code: a full-screen poster (the code, the QR picture, the
// rewards the configuration promises) and a share panel that slides up when the page comes on screen.
// Every share sends a snapshot of the page taken as it appears; the panel's "取消" leaves the page.
class MyInvigationCodeCtrl final : public clawplay::ViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MyInvigationCodeCtrl)
public:
    explicit MyInvigationCodeCtrl(QWidget *parent = nullptr);
    ~MyInvigationCodeCtrl() override;

    void shareBtnAction(int tag);
    void cancelShareAction();
    void snapshotScreenInView(QWidget *view);
    void showShareCtrlView();
    void hideShareCtrlView();

    QLabel *codeLabel() const { return m_codeLabel; }
    QWidget *contentView() const { return m_contentView; }
    QWidget *shareCtrlView() const { return m_shareCtrlView; }
    QScrollArea *scrollView() const { return m_scrollView; }
    QImage snapImg() const { return m_snapImg; }
    // The share buttons, in panel order (their tags as the "tag" property).
    QList<QPushButton *> shareButtons() const { return m_shareButtons; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    // The texts of the reward rows, in order.
    QStringList rewardTexts() const;

    StatusBarStyle preferredStatusBarStyle() const override { return StatusBarStyle::LightContent; }

signals:
    void snapshotTaken();

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

private:
    void initNavigationBar();
    void initScrollview();
    void creatContentView();
    void initViews();
    void initShareCtrlView();

    QScrollArea *m_scrollView = nullptr;
    QLabel *m_bgImgView = nullptr;
    QWidget *m_navigationBarView = nullptr;
    QWidget *m_contentView = nullptr;
    QWidget *m_shareCtrlView = nullptr;
    QLabel *m_codeLabel = nullptr;
    QList<QLabel *> m_rewardLabels;
    QList<QPushButton *> m_shareButtons;
    QPushButton *m_cancelButton = nullptr;
    QImage m_snapImg;
    bool m_panelShown = false;
};
