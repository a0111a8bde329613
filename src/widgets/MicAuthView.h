#pragma once

#include <QWidget>
#include <functional>

class QPushButton;

namespace clawplay {

// The microphone prompt card (287 x 371): a picture, "为了能正常使用，我们需要：", the microphone line and a
// "下一步" button that runs micPassEventBlock.
class MicAuthView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MicAuthView)

public:
    explicit MicAuthView(const QRect &frame, QWidget *parent = nullptr);

    void setMicPassEventBlock(std::function<void()> block) { m_micPassEventBlock = std::move(block); }
    QPushButton *nextButton() const { return m_nextBtn; }

private:
    void initViews();

    std::function<void()> m_micPassEventBlock;
    QPushButton *m_nextBtn = nullptr;
};

} // namespace clawplay
