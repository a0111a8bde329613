#pragma once

#include "dolls/DollsReply.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/list/LoadMoreControl.h"

#include <QJsonObject>
#include <QList>
#include <QPointer>

class DollListArea;
class GameRecordCell;
class GameRecordModel;

namespace clawplay {
class ListEndLabel;
class PullToRefreshControl;
} // namespace clawplay

// The signed-in player's past games ("游戏记录"), in pages of 20 from "record/game/list" in the server's
// order: the doll's picture and name, the time and "抓取成功" or "抓取失败". Filled once when loaded;
// pulling down starts again from page 1. Rows cannot be selected.
class GameRecordCtrl final : public clawplay::ViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GameRecordCtrl)
public:
    explicit GameRecordCtrl(QWidget *parent = nullptr);
    ~GameRecordCtrl() override;

    void getGameRecordReq(bool showLoading);
    void backButtonAction();

    DollListArea *tabView() const { return m_tabView; }
    const QList<GameRecordModel *> &dataArray() const { return m_dataArray; }
    // The cells of the records within a screen of the visible part, in list order (no other record has one).
    QList<GameRecordCell *> cells() const;
    qint64 currentPage() const { return m_currentPage; }
    qint64 totalPage() const { return m_totalPage; }
    clawplay::ListEndLabel *footerLabel() const { return m_footerLabel; }
    bool isFooterShown() const { return m_footerShown; }
    clawplay::LoadMoreControl *loadMoreControl() const { return m_loadMore; }
    clawplay::PullToRefreshControl *refreshControl() const { return m_refresh; }

signals:
    void listReplied();

protected:
    void viewDidLoad() override;

private:
    void handleReply(const QJsonObject &reply, bool showLoading);
    void endRefreshing();
    void creatFooterView();
    void creatEGOFooterView();
    void reloadData();

    QList<GameRecordModel *> m_dataArray;
    qint64 m_currentPage = 1;
    qint64 m_totalPage = 1;
    bool m_footerShown = false;
    DollsReply::RequestTag m_tag;

    DollListArea *m_tabView = nullptr;
    clawplay::ListEndLabel *m_footerLabel = nullptr;
    QPointer<clawplay::LoadMoreControl> m_loadMore;
    clawplay::PullToRefreshControl *m_refresh = nullptr;
};
