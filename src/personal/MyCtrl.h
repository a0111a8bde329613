#pragma once

#include "platform/ui/ViewController.h"

class QLabel;
class StaticTableView;

// The personal page ("我的"): a header with the avatar, nickname and id over a picture, and rows with the
// balances that open the personal screens. Each appearance shows the cached balances and asks for fresh
// ones; the messages row carries a badge for unread messages and the customer-service row a red dot for a
// waiting customer-service message. Two layouts by the configuration's "shareEnable": with sharing (1) an
// extra section holds the invitation-code row.
class MyCtrl final : public clawplay::ViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MyCtrl)
public:
    explicit MyCtrl(QWidget *parent = nullptr);
    ~MyCtrl() override;

    void setHasUnreadMsg(bool hasUnreadMsg) { m_hasUnreadMsg = hasUnreadMsg; }
    bool hasUnreadMsg() const { return m_hasUnreadMsg; }

    // The visitor record the chat screen starts with: {"name", "desc"}.
    QJsonObject visitorInfo() const;
    void getCoinsReq();
    void getScoreReq();
    void checkUnreadMsgCount();
    void addBadgeOnMsgLabel(bool show);
    void addNewMessage();
    void removeBadge();
    void setNickNameAction();
    void backButtonAction();
    // Opens the screen of a row as a tap does.
    void didSelectRow(int section, int row);

    StaticTableView *tableView() const { return m_tableView; }
    QLabel *avatarImgView() const { return m_avatarImgView; }
    QLabel *nameLabel() const { return m_nameLabel; }
    QLabel *idLabel() const { return m_idLabel; }
    QLabel *coinAmountLabel() const { return m_coinAmountLabel; }
    QLabel *scoresAmountLabel() const { return m_scoresAmountLabel; }
    QWidget *redDot() const { return m_redDot; }
    // The tagged row labels: "消息" (2001) and "客服" (1001).
    QLabel *msgLabel() const;
    QLabel *serviceLabel() const;
    // The section of the messages and customer-service rows.
    static int messageSection();
    static int shareEnable();

    StatusBarStyle preferredStatusBarStyle() const override { return StatusBarStyle::LightContent; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    QWidget *buildHeader();
    void balanceReq(const QString &path, bool coins);
    void openServiceCenter();
    void push(clawplay::ViewController *screen);

    StaticTableView *m_tableView = nullptr;
    QLabel *m_avatarImgView = nullptr;
    QLabel *m_nameLabel = nullptr;
    QLabel *m_idLabel = nullptr;
    QLabel *m_coinAmountLabel = nullptr;
    QLabel *m_scoresAmountLabel = nullptr;
    QWidget *m_redDot = nullptr;
    bool m_hasUnreadMsg = false;
    bool m_sharingLayout = false;
};
