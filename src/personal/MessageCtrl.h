#pragma once

#include "platform/ui/ViewController.h"
#include "platform/ui/list/ListPaging.h"

#include <QJsonObject>
#include <QList>
#include <QPointer>

#include <functional>

class MessageListView;
class MessageModel;
class PlatformMsgModel;
class QPushButton;
class QWidget;

// The messages screen ("消息"): two pages side by side, "平台消息" (the operator's notices, cards with an
// unread dot; a tap marks the message read and opens it) and "客服消息" (customer-service messages as
// bubbles), each a paged list of "userMessage/getUserMessagePage" with pull-to-refresh and load-more.
class MessageCtrl final : public clawplay::ViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MessageCtrl)
public:
    explicit MessageCtrl(QWidget *parent = nullptr);
    ~MessageCtrl() override;

    void getPlatformMsg(bool showLoading);
    void getNormalMsg(bool showLoading);
    void markMsgAsRead(const QJsonValue &msgId, std::function<void(const QJsonObject &)> complection,
                       std::function<void()> failure);
    void getAppointmentMsg(bool showLoading);
    void cancelAppointment(const QJsonValue &roomId);
    // Switches to page 0 or 1 as a tap on its button does.
    void exchanePageAction(int index);
    // A tap on the platform card of `index`.
    void didSelectPlatformMsg(int index);

    int currentPage(int page) const { return page == 0 ? m_currentPage1 : m_currentPage2; }
    int totalPage(int page) const { return page == 0 ? m_totalPage1 : m_totalPage2; }
    int selectedPage() const { return m_selected; }
    MessageListView *tabView(int page) const { return page == 0 ? m_tabView1 : m_tabView2; }
    QWidget *pager() const { return m_pager; }
    QList<QPushButton *> btnArr() const { return m_btnArr; }
    QWidget *selectScrollView() const { return m_selectScrollView; }
    int platformCount() const { return int(m_dataArray1.size()); }
    int serviceCount() const { return int(m_dataArray2.size()); }

    static constexpr int kPageSize = clawplay::ListPaging::kPageSize;
    static constexpr int kBarHeight = 42;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    enum class Kind { Platform, Service, Appointment };
    void loadPage(Kind kind, bool showLoading);
    void applyReply(Kind kind, const QJsonObject &reply);
    void rebuildRows(int page);
    void setPagerOffset(int x, bool animated);

    MessageListView *m_tabView1 = nullptr;
    MessageListView *m_tabView2 = nullptr;
    QWidget *m_pager = nullptr;
    QWidget *m_pagerContent = nullptr;
    QWidget *m_navigationBarView = nullptr;
    QWidget *m_selectScrollView = nullptr;
    QList<QPushButton *> m_btnArr;
    QList<PlatformMsgModel *> m_dataArray1;
    QList<MessageModel *> m_dataArray2;
    int m_currentPage1 = 1;
    int m_currentPage2 = 1;
    int m_totalPage1 = 0;
    int m_totalPage2 = 0;
    int m_selected = 0;
    // The platform list shows booking records once the booking list has loaded into it.
    bool m_platformHoldsBookings = false;
    QList<MessageModel *> m_bookings;
};
