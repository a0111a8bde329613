#pragma once

#include "wallet/ScoreModel.h"
#include <QPointer>
#include <QWidget>

class RoundedPictureView;
class ScoreModel;
class QLabel;

// One points record, 70 high: a picture, the name (with the doll's number when there is one) and the
// date, and at the right what happened over the points of the record.
class ScoreCell final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScoreCell)
public:
    explicit ScoreCell(QWidget *parent = nullptr);
    ~ScoreCell() override;

    void setModel(ScoreModel *model);
    ScoreModel *model() const { return m_model; }
    QLabel *nameLabel() const { return m_nameLabel; }
    QLabel *idLabel() const { return m_idLabel; }
    QLabel *desLabel() const { return m_desLabel; }
    QLabel *countLabel() const { return m_countLabel; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void layoutViews();

    QPointer<ScoreModel> m_model;
    RoundedPictureView *m_avatarImgView;
    QLabel *m_nameLabel;
    QLabel *m_idLabel;
    QLabel *m_dateLabel;
    QLabel *m_desLabel;
    QLabel *m_countLabel;
    QString m_loadedPicture;
};
