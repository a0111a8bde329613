#pragma once

#include "platform/ui/list/TwoColourLabel.h"

namespace clawplay {

// The label under a list that has shown all it holds: as wide as the screen and 50 high,
// "———————— 我是有底线的 ————————" in grey 12, the words bold 12 light grey, the dash runs black at 10 %.
class ListEndLabel final : public TwoColourLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ListEndLabel)

public:
    explicit ListEndLabel(int width, QWidget *parent = nullptr);

    static const QString kText;
    static const QString kWords;
    static constexpr int kHeight = 50;
};

} // namespace clawplay
