#pragma once

#include <QRect>

class QLabel;
class QWidget;

namespace clawplay {

// A red dot, or a red pill with a number, on any view. The badge may reach outside the view's bounds, so
// it is drawn on the nearest ancestor that holds it whole (the view's parent, unless the badge would
// cross that one's edge), stacked just above the view: a panel that covers the view covers its badge.
// It follows the view's place and visibility.
// Each view carries at most one badge.
class ZPTBadge final
{
public:
    ZPTBadge() = delete;

    // The 6 x 6 dot: over the top right corner of a button at (W - 5, -3), else just right of the view,
    // vertically centred at (W, (H - 6) / 2). Nothing when the view already has a badge.
    static void showBadge(QWidget *view);
    // The pill with `count` ("99+" from 100) centred on the view's top edge; nothing for a negative count.
    static void showBadgeWithCount(QWidget *view, long long count);
    static void hidenBadge(QWidget *view);
    static bool hasBadge(const QWidget *view);
    static QLabel *badge(const QWidget *view);
    // Replaces the view's badge with `label` (nullptr removes it); the view then owns the label.
    static void setBadge(QWidget *view, QLabel *label);
    // The badge's frame in the view's own coordinates (empty without a badge).
    static QRect frameInView(const QWidget *view);
};

} // namespace clawplay
