#pragma once

#include "dolls/MyDollModel.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

// One stored doll on the shipping request: the select button, the picture, the name, "编号:" and the
// number, and "x1". A tap on the row or the button runs selectBlock.
class ReqSendCell final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReqSendCell)
public:
    explicit ReqSendCell(QWidget *parent = nullptr);
    ~ReqSendCell() override;

    MyDollModel *model() const { return m_model; }
    void setModel(MyDollModel *model);
    void setSelectBlock(std::function<void()> block) { m_selectBlock = std::move(block); }
    void selectBtnAction();

    QPushButton *selectButton() const { return m_selectButton; }
    QLabel *picView() const { return m_picView; }
    QLabel *nameLabel() const { return m_nameLabel; }
    QLabel *numberLabel() const { return m_numberLabel; }

    static constexpr int kHeight = 69;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void layoutSubviews();

    QPointer<MyDollModel> m_model;
    std::function<void()> m_selectBlock;
    QString m_shownPicture;
    QWidget *m_card;
    QPushButton *m_selectButton;
    QLabel *m_picView;
    QLabel *m_nameLabel;
    QLabel *m_numberLabel;
    QLabel *m_countLabel;
};
