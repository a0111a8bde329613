#pragma once

#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;

namespace clawplay {

class RoomImageView;
class RoomdetailModel;

// One row of the lower page's catch lists: rank (top catchers only), avatar with the crown of the first
// three, name, and when or how often. A tap anywhere on the row opens that player's dolls.
class RoomDetailCell final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RoomDetailCell)
public:
    static constexpr int kRowHeight = 64;

    explicit RoomDetailCell(QWidget *parent = nullptr);
    ~RoomDetailCell() override;

    void setModel(RoomdetailModel *model);
    void setRank(int rank);
    void setTableViewTag(int tag) { m_tableViewTag = tag; }
    std::function<void(const QString &userId)> cellTurnCtrl;

    QLabel *rankLabel() const { return m_rankLabel; }
    QLabel *nameLabel() const { return m_nameLabel; }
    QLabel *stateLabel() const { return m_stateLabel; }
    RoomImageView *crownView() const { return m_avatarCrownView; }
    RoomImageView *avatarView() const { return m_avatarImgView; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void layoutContent();

    QPointer<RoomdetailModel> m_model;
    int m_rank = 0;
    int m_tableViewTag = 0;
    QLabel *m_rankLabel = nullptr;
    RoomImageView *m_avatarImgView = nullptr;
    RoomImageView *m_avatarCrownView = nullptr;
    QLabel *m_nameLabel = nullptr;
    QLabel *m_stateLabel = nullptr;
    QPointF m_pressAt; // global position of the press
};

} // namespace clawplay
