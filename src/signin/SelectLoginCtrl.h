#pragma once

#include "platform/ui/ViewController.h"

class QLabel;
class QPushButton;

// The sign-in choice screen: the picture, the WeChat button (or, without WeChat, the way to the phone
// form) and the user-agreement line.
class SelectLoginCtrl final : public clawplay::ViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SelectLoginCtrl)
public:
    explicit SelectLoginCtrl(QWidget *parent = nullptr);
    ~SelectLoginCtrl() override;

    StatusBarStyle preferredStatusBarStyle() const override { return StatusBarStyle::LightContent; }

    bool isShowTip() const { return m_isShowTip; }
    void setIsShowTip(bool isShowTip) { m_isShowTip = isShowTip; }

    void wxbtnAction();
    void norbtnAction();
    void gotoRuleTap();

    // Views, for tests.
    QPushButton *wxButton() const { return m_wxButton; }
    QPushButton *normalButton() const { return m_normalButton; }
    QLabel *ruleLabel() const { return m_ruleLabel; }

protected:
    void viewDidLoad() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void initViews();
    void autoLogin() {}

    QLabel *m_bgImgView = nullptr;
    QLabel *m_ruleLabel = nullptr;
    QPushButton *m_wxButton = nullptr;
    QPushButton *m_normalButton = nullptr;
    bool m_isShowTip = false;
};
