/*
 * Works out card positions from the current screen width and builds the scroll area that holds
 * them. The gap between columns is derived from the card width, so both must come from the same
 * metrics. The rows are laid out before finish, which needs the bottom they end at.
 */
#include "lobby/CardGrid.h"

#include "platform/ui/ScreenMetrics.h"
#include "platform/ui/list/ListEndLabel.h"

#include <QColor>
#include <QScrollArea>

namespace clawplay::lobby {

namespace {

constexpr int kMargin = 8;
constexpr int kRowSpacing = 9;

} // namespace

QScrollArea *CardGrid::createScrollArea(QWidget *screen, const QRect &frame, const QColor &background)
{
    auto *area = new QScrollArea(screen);
    area->setObjectName(QStringLiteral("collectionView"));
    area->setGeometry(frame);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content keeps the size that finish gives it instead of being stretched to the viewport.
    area->setWidgetResizable(false);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("gridContent"));
    content->setAutoFillBackground(true);
    QPalette palette = content->palette();
    palette.setColor(QPalette::Window, background);
    content->setPalette(palette);
    area->setWidget(content);
    return area;
}

void CardGrid::finish(QScrollArea *area, ListEndLabel *footer, int bottom)
{
    const int width = ScreenMetrics::current().width;
    footer->setGeometry(0, bottom, width, ListEndLabel::kHeight);
    area->widget()->resize(width, qMax(bottom + ListEndLabel::kHeight, area->height() + 1));
}

int CardGrid::columns()
{
    return ScreenMetrics::current().isPad ? 3 : 2;
}

int CardGrid::cellWidth()
{
    const ScreenMetrics &screen = ScreenMetrics::current();
    return screen.isPad ? (screen.width - 2 * kMargin - 10 - 10) / 3
                        : (screen.width - 2 * kMargin - kRowSpacing) / 2;
}

QRect CardGrid::cellFrame(int index, int top, int width, int height)
{
    const int count = columns();
    // The gap absorbs what cellWidth rounds off: at width 320 two cards of 147 leave 10 between
    // them, and the right margin stays 8.
    const int spacing = (ScreenMetrics::current().width - 2 * kMargin - count * width) / (count - 1);
    return QRect(kMargin + (index % count) * (width + spacing),
                 top + (index / count) * (height + kRowSpacing), width, height);
}

int CardGrid::rowsHeight(int count, int height)
{
    // Rounds up: five cards in two columns take three lines. Without cards the height is 0, not a
    // negative gap.
    const int lines = (count + columns() - 1) / columns();
    return lines > 0 ? lines * height + (lines - 1) * kRowSpacing : 0;
}

} // namespace clawplay::lobby
