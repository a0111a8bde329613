#pragma once

#include "widgets/CardView.h"

#include <QPointer>
#include <QWidget>

class QLabel;
#include "dolls/MyDollModel.h"

// One doll of the won-dolls grid: picture, status badge, name, date and the points it is worth. Its own
// player's dolls show the status and points; another player's show neither. A tap emits tapped().
class MyDollCell final : public clawplay::CardView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MyDollCell)
public:
    explicit MyDollCell(QWidget *parent = nullptr);
    ~MyDollCell() override;

    MyDollModel *model() const { return m_model; }
    void setModel(MyDollModel *model);
    bool isMine() const { return m_isMine; }
    void setIsMine(bool isMine);

    QLabel *bgImgView() const { return m_bgImgView; }
    QLabel *stateLabel() const { return m_stateLabel; }
    QLabel *nameLabel() const { return m_nameLabel; }
    QLabel *dateLabel() const { return m_dateLabel; }
    QLabel *countLabel() const { return m_countLabel; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutSubviews();

    QPointer<MyDollModel> m_model;
    bool m_isMine = false;
    QString m_loadedPicture;
    QSize m_loadedSize;
    QLabel *m_bgImgView;
    QLabel *m_stateLabel;
    QLabel *m_nameLabel;
    QLabel *m_dateLabel;
    QLabel *m_countLabel;
};
