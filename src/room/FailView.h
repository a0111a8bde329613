#pragma once

#include <QWidget>

#include <functional>

class QPushButton;

namespace clawplay {

// The dialog after a lost game of this player: "啊，啊，啊，做不到啊！", a picture, "是否再战一局？" and two
// buttons, "无力再战" (cancelBtnBlock) and "再来一局(10)" (againBtnBlock, tag 100001), which the room's
// play-again countdown retitles each second. The dialog only reports; the room closes it.
class FailView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FailView)
public:
    static constexpr int kAgainButtonTag = 100001;
    static constexpr int kWidth = 286;
    static constexpr int kHeight = 292;

    explicit FailView(const QRect &frame, QWidget *parent = nullptr);
    ~FailView() override;

    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *againButton() const { return m_again; }

    std::function<void()> cancelBtnBlock;
    std::function<void()> againBtnBlock;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void creatFailTipView();

    QPushButton *m_cancel = nullptr;
    QPushButton *m_again = nullptr;
};

} // namespace clawplay
