/*
 * Presents one message model as a card of fixed design height and hands taps to a callback set
 * from outside. The model is only watched, not owned.
 */
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

#include "personal/PlatformMsgModel.h"
class QLabel;

// A platform message's card: title, time, digest and the red unread dot; a tap reports itself.
class PlatformMessageTableViewCell final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlatformMessageTableViewCell)
public:
    explicit PlatformMessageTableViewCell(QWidget *parent = nullptr);
    ~PlatformMessageTableViewCell() override;

    // Nothing is connected to the model, so after changing one of its values, such as the read
    // status, call this again to refresh the card.
    void setModel(PlatformMsgModel *model);
    PlatformMsgModel *model() const { return m_model; }
    void setTapped(std::function<void()> tapped) { m_tapped = std::move(tapped); }

    QLabel *platformMsgTitleLabel() const { return m_titleLabel; }
    QLabel *platformMsgTimeLabel() const { return m_timeLabel; }
    QLabel *platformMsgDetailLabel() const { return m_detailLabel; }
    QWidget *unreadIndicatorView() const { return m_unreadIndicatorView; }

    // The label positions in resizeEvent are fixed for this height; the digest, the lowest, ends
    // at 66.
    static constexpr int kHeight = 80;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateCell();

    // Turns null by itself when the model is destroyed.
    QPointer<PlatformMsgModel> m_model;
    QLabel *m_titleLabel;
    QLabel *m_timeLabel;
    QLabel *m_detailLabel;
    QWidget *m_unreadIndicatorView;
    std::function<void()> m_tapped;
};
