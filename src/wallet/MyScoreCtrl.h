#pragma once

#include "platform/ui/ViewController.h"

#include <QList>

class PagedList;
class QPushButton;
class QScrollArea;
class QTimer;

namespace clawplay {
class TwoColourLabel;
}

// The points page: the stored points with the way to the points-for-coins exchange, and two tabs of
// points records side by side, "积分获取" (earned) and "积分支出" (spent), changed by a tap on a tab or a
// swipe. A successful exchange ("changeCoinSuccessed") reloads the spending tab.
class MyScoreCtrl final : public clawplay::ViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MyScoreCtrl)
public:
    static inline const QString ChangeCoinSuccessed = QStringLiteral("changeCoinSuccessed");

    explicit MyScoreCtrl(QWidget *parent = nullptr);
    ~MyScoreCtrl() override;

    void getScoresDetailReq(bool showOverlay);
    void getChangeRecordReq(bool showOverlay);
    void changeCoinsAction();
    void exchanePageAction(int index);
    void backButtonAction();

    PagedList *list(int index) const { return index == 0 ? m_list1 : m_list2; }
    QList<QPushButton *> tabButtons() const { return m_btnArr; }
    QPushButton *changeButton() const { return m_changeButton; }
    QScrollArea *tabScrollView() const { return m_tabScrollView; }
    QWidget *selectIndicator() const { return m_selectScrollView; }
    clawplay::TwoColourLabel *moneyLabel() const { return m_moneyLabel; }
    int selectedTab() const;

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

private:
    void creatScoreView();
    void initChangeView();
    void initTabView();
    void showScores();
    void selectTab(int index);
    void scrollViewDidEndDecelerating();
    void receiveChangeCoinNotifaction();

    clawplay::TwoColourLabel *m_moneyLabel = nullptr;
    QPushButton *m_changeButton = nullptr;
    QWidget *m_navigationBarView = nullptr;
    QList<QPushButton *> m_btnArr;
    QWidget *m_selectScrollView = nullptr;
    QScrollArea *m_tabScrollView = nullptr;
    QTimer *m_settleTimer = nullptr;
    PagedList *m_list1 = nullptr;
    PagedList *m_list2 = nullptr;
};
