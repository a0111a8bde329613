#pragma once

#include "platform/ui/ViewController.h"

class QLabel;
class StaticTableView;

// The profile table: the avatar (row 0, opens the avatar form) and the nickname (row 1, opens the
// nickname form); both are read again each time the table comes on screen.
class SetCtrl final : public clawplay::ViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SetCtrl)
public:
    explicit SetCtrl(QWidget *parent = nullptr);
    ~SetCtrl() override;

    void didSelectRow(int row);
    StaticTableView *tableView() const { return m_tableView; }
    QLabel *avatarImgView() const { return m_avatarImgView; }
    QLabel *nickNameLabel() const { return m_nickNameLabel; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void showProfile();

    StaticTableView *m_tableView = nullptr;
    QLabel *m_avatarImgView = nullptr;
    QLabel *m_nickNameLabel = nullptr;
};
