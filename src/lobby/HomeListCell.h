#pragma once

#include "widgets/CardView.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class AspectImageView;
#include "lobby/HomeModel.h"
class QLabel;
class QPushButton;

// One machine's card in a group's machine list: its picture, number, state and queue, and one button
// whose title and colour follow the machine's state. The button hands the row's state to the screen.
class HomeListCell final : public clawplay::CardView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HomeListCell)
public:
    explicit HomeListCell(QWidget *parent = nullptr);
    ~HomeListCell() override;

    void setModel(HomeModel *model);
    HomeModel *model() const { return m_model; }
    // Called with the row's "userRoomStatus" when the button is tapped.
    void setBtnBlock(std::function<void(int status)> block) { m_btnBlock = std::move(block); }

    AspectImageView *pictureView() const { return m_picture; }
    QLabel *numberLabel() const { return m_number; }
    QLabel *statusLabel() const { return m_status; }
    QLabel *queueLabel() const { return m_queue; }
    QPushButton *actionButton() const { return m_button; }

    static int heightForCellWidth(int width) { return width * 281 / 170; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layOut();

    QPointer<HomeModel> m_model;
    AspectImageView *m_picture = nullptr;
    QLabel *m_number = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_queue = nullptr;
    QPushButton *m_button = nullptr;
    std::function<void(int)> m_btnBlock;
};
