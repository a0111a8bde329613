#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
#include "dolls/GameRecordModel.h"

// One row of the game records: the doll's picture and name, the time of the game and its result.
class GameRecordCell final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GameRecordCell)
public:
    explicit GameRecordCell(QWidget *parent = nullptr);
    ~GameRecordCell() override;

    GameRecordModel *model() const { return m_model; }
    void setModel(GameRecordModel *model);

    QLabel *avatarImgView() const { return m_avatarImgView; }
    QLabel *nameLabel() const { return m_nameLabel; }
    QLabel *dateLabel() const { return m_dateLabel; }
    QLabel *statusLabel() const { return m_statusLabel; }

    static constexpr int kHeight = 66;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutSubviews();

    QPointer<GameRecordModel> m_model;
    QLabel *m_avatarImgView;
    QLabel *m_nameLabel;
    QLabel *m_dateLabel;
    QLabel *m_statusLabel;
};
