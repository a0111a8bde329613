#pragma once

#include "lobby/LiveUpdates.h"
#include "platform/ui/ViewController.h"
#include "widgets/CustomAlert.h"
#include "widgets/MaskView.h"

#include <QJsonValue>
#include <QList>
#include <QPointer>

#include <memory>
#include <optional>

class HomeListCell;
class HomeModel;
#include "lobby/ParentModel.h"
class QLabel;
class QScrollArea;

namespace clawplay {
class ListEndLabel;
class PullToRefreshControl;
} // namespace clawplay

// The machines of one room group: a header strip with the group, one card per machine with its state
// and an action button (start a free machine, book a busy one, cancel a booking, or the maintenance and
// restocking notices), kept current by the room socket's "CHILD_LIST_UPDATE" while the screen is on top.
// A machine's room opens only through the room-entry check.
class HomeListCtrl final : public clawplay::ViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HomeListCtrl)
public:
    explicit HomeListCtrl(QWidget *parent = nullptr);
    ~HomeListCtrl() override;

    // The group (copied: the lobby may drop its own rows meanwhile).
    void setParentModel(const ParentModel *model);
    ParentModel *parentModel() const { return m_parentModel; }

    void getChildrenRoomListReq(bool showLoading);
    void getenterRoomCheckReq(const QJsonValue &roomId);
    // The booking request ("room/intend/play") for a machine.
    void startReq(const QJsonValue &roomId);
    void cancelAppointmentReq(const QJsonValue &roomId);
    // True when the stored balance covers the machine's price; otherwise the not-enough-coins alert.
    bool enoughGold(const HomeModel *machine);

    void didSelectItem(int index);
    void cardButtonAction(int index, int status);

    bool hasHomeArray() const { return m_homeArray.has_value(); }
    QList<HomeModel *> homeArray() const { return m_homeArray.value_or(QList<HomeModel *>()); }
    QList<HomeListCell *> visibleCells() const;
    QWidget *headerView() const { return m_headerView; }
    QLabel *headerPriceLabel() const { return m_headerPrice; }
    bool isNeedPlay() const { return m_isNeedPlay; }
    clawplay::CustomAlert *alertView() const { return m_alert; }
    int reloadCount() const { return m_reloadCount; }

signals:
    void gridReloaded();

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

private:
    void buildHeader();
    void buildGrid();
    void reloadData();
    void applyLiveUpdates(const QList<LiveUpdates::Patch> &patches);
    void book(const QJsonValue &roomId);
    void showGameRunningAlert(const QJsonValue &roomId);
    QString groupRoomId() const;
    HomeModel *rowAt(int index) const;

    QPointer<ParentModel> m_parentModel;
    std::optional<QList<HomeModel *>> m_homeArray;
    bool m_isNeedPlay = false;
    bool m_checking = false; // a room-entry check is under way: further taps wait
    QWidget *m_headerView = nullptr;
    QLabel *m_headerPrice = nullptr;
    QScrollArea *m_collectionView = nullptr;
    QWidget *m_content = nullptr;
    clawplay::ListEndLabel *m_footerLabel = nullptr;
    clawplay::PullToRefreshControl *m_refresh = nullptr;
    QList<HomeListCell *> m_cells;
    QPointer<clawplay::CustomAlert> m_alert;
    int m_reloadCount = 0;
    std::unique_ptr<LiveUpdates> m_liveUpdates;
};
