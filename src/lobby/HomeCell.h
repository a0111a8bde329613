#pragma once

#include "widgets/CardView.h"

#include <QPointer>
#include <QWidget>

class AspectImageView;
#include "lobby/ParentModel.h"
class QLabel;

namespace clawplay {
class NineSliceImageView;
}

// One room group in the lobby's grid: the group's picture with the machine-count tag, its name and
// price, and a row with the state badges and the counter (free and busy machines, the queue, or the
// player's booking). Cells are reused for other groups: every new model sets every part again, so a
// reused cell never keeps another group's badges or transparency.
class HomeCell final : public clawplay::CardView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HomeCell)
public:
    explicit HomeCell(QWidget *parent = nullptr);
    ~HomeCell() override;

    // Lays the cell out again for `model` (the grid keeps the model alive while the cell shows it).
    void setModel(ParentModel *model);
    ParentModel *model() const { return m_model; }

    // The parts, for tests.
    AspectImageView *pictureView() const { return m_picture; }
    QLabel *countTag() const { return m_countTag; }
    QLabel *nameLabel() const { return m_name; }
    QLabel *priceLabel() const { return m_price; }
    // " 空闲中", " 有空闲机器", " 游戏中", " 维护中", " 补货中".
    QLabel *oneFreeBadge() const { return m_oneFree; }
    QLabel *freeMachineBadge() const { return m_freeMachine; }
    QLabel *gamingBadge() const { return m_gaming; }
    QLabel *safeguardBadge() const { return m_safeguard; }
    QLabel *restockBadge() const { return m_restock; }
    QWidget *counterView() const;
    QLabel *counterLabel() const { return m_counterLabel; }

    // The cell's height for its width.
    static int heightForCellWidth(int width) { return width * 197 / 170; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layOut();
    void showCounter(const QString &text);

    QPointer<ParentModel> m_model;
    AspectImageView *m_picture = nullptr;
    QLabel *m_countTagPicture = nullptr;
    QLabel *m_countTag = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_price = nullptr;
    QLabel *m_oneFree = nullptr;
    QLabel *m_freeMachine = nullptr;
    QLabel *m_gaming = nullptr;
    QLabel *m_safeguard = nullptr;
    QLabel *m_restock = nullptr;
    clawplay::NineSliceImageView *m_counter = nullptr;
    QLabel *m_counterLabel = nullptr;
};
