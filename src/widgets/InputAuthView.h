#pragma once

#include <QWidget>
#include <functional>

class QPushButton;

namespace clawplay {

class SwitchControl;

// The input-device prompt card (287 x 371): a picture, the guide line, a switch showing the stored
// "hasInputDevice" choice and a button that runs closePassEventBlock.
class InputAuthView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InputAuthView)

public:
    explicit InputAuthView(const QRect &frame, QWidget *parent = nullptr);

    QPushButton *btn() const { return m_btn; }
    SwitchControl *switchUi() const { return m_switch; }
    // No control of the card runs this one; it is kept for owners that want it.
    void setInputPassEventBlock(std::function<void()> block) { m_inputPassEventBlock = std::move(block); }
    std::function<void()> inputPassEventBlock() const { return m_inputPassEventBlock; }
    void setClosePassEventBlock(std::function<void()> block) { m_closePassEventBlock = std::move(block); }

private:
    void initViews();

    QPushButton *m_btn = nullptr;
    SwitchControl *m_switch = nullptr;
    std::function<void()> m_inputPassEventBlock;
    std::function<void()> m_closePassEventBlock;
};

} // namespace clawplay
