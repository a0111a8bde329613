/*
 * Builds a scrolling table from row descriptions, placing every row by hand at a running y inside
 * one content widget. setContent() throws the old content away and fills m_rows, which the lookups
 * then index by section and row. A tap goes from the row widget through its stored callback to the
 * select handler. Scrolling uses the vertical scroll bar's value, though the bar itself stays
 * hidden.
 */
#include "personal/StaticTableView.h"

#include "platform/ui/Animations.h"
#include "platform/ui/Fonts.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVariantAnimation>

using namespace clawplay;

namespace {

// One row: white, a hairline at its bottom, a tap selects it.
class TableRow final : public QWidget
{
public:
    explicit TableRow(std::function<void()> tapped, QWidget *parent)
        : QWidget(parent), m_tapped(std::move(tapped))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), m_pressed ? QColor(0xd9, 0xd9, 0xd9) : QColor(Qt::white));
        // Painted after the background, which would cover it otherwise; it starts 15 in, in line
        // with the title.
        painter.fillRect(QRect(15, height() - 1, width() - 15, 1), QColor(0xe5, 0xe5, 0xe5));
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        m_pressed = event->button() == Qt::LeftButton;
        update();
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Qt sends the release to the widget that took the press, even when the pointer has left
        // it, so the position is tested: sliding off the row before letting go cancels the tap.
        const bool tap = m_pressed && rect().contains(event->position().toPoint());
        m_pressed = false;
        update();
        // Called last, so the pressed look is already cleared when the handler opens another page.
        if (tap && m_tapped)
            m_tapped();
    }

private:
    std::function<void()> m_tapped;
    bool m_pressed = false;
};

constexpr int kSectionGap = 10;

} // namespace

StaticTableView::StaticTableView(QWidget *parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content keeps the size setContent() gives it instead of being fitted to the viewport.
    setWidgetResizable(false);
    setStyleSheet(QStringLiteral("QScrollArea { background: #eeeeee; }"));
    viewport()->setAutoFillBackground(false);
}

StaticTableView::~StaticTableView() = default;

// Reads the table's width once, so the geometry must be set beforehand; a later resize does not
// lay the rows out again.
void StaticTableView::setContent(QWidget *header, const QList<QList<Row>> &sections, int firstHeaderHeight)
{
    // Deletes the previous rows along with their labels and the old header, so pointers got from
    // rowView(), titleLabel() or valueLabel() end here, and the old header must not be passed in
    // again. On the first call takeWidget() gives null, which delete accepts.
    delete takeWidget();
    m_rows.clear();
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("tableContent"));
    m_content->setStyleSheet(QStringLiteral("#tableContent { background: #eeeeee; }"));
    // The table never shows scroll bars: its content is as wide as the table.
    const int width = this->width();
    int y = 0;
    if (header) {
        header->setParent(m_content);
        header->move(0, 0);
        y = header->height();
    }
    for (int s = 0; s < sections.size(); ++s) {
        // With a first gap of 10 and rows of 70 and 50, the rows start at 10 and 80 and y ends at
        // 130; a second section would start at 140. A header view pushes all of this down by its
        // height.
        y += s == 0 ? firstHeaderHeight : kSectionGap;
        QList<QWidget *> rows;
        for (int r = 0; r < sections.at(s).size(); ++r) {
            const Row &spec = sections.at(s).at(r);
            // Section and row are captured by value, while m_select is looked up at the tap, so
            // the handler may be set or replaced after the content.
            auto *row = new TableRow(
                [this, s, r] {
                    if (m_select)
                        m_select(s, r);
                },
                m_content);
            row->setGeometry(0, y, width, spec.height);
            auto *title = new QLabel(spec.title, row);
            title->setObjectName(QStringLiteral("titleLabel"));
            title->setTextFormat(Qt::PlainText);
            title->setFont(systemFont(15));
            title->setStyleSheet(QStringLiteral("color: #333333;"));
            // As wide as its text, so that a badge sits right after it.
            title->setGeometry(15, 0, title->fontMetrics().horizontalAdvance(spec.title) + 2, spec.height);
            if (spec.disclosure) {
                auto *arrow = new QLabel(QStringLiteral("›"), row);
                arrow->setFont(systemFont(22));
                arrow->setStyleSheet(QStringLiteral("color: #c7c7cc;"));
                arrow->setGeometry(width - 24, 0, 14, spec.height - 3);
            }
            rows.append(row);
            y += spec.height;
        }
        m_rows.append(rows);
    }
    m_content->resize(width, y + 1);
    setWidget(m_content);
}

// An unknown section counts as 0 rows. rowView() relies on that to return null for it, and the
// label and frame lookups pass the null on or turn it into an empty rectangle.
int StaticTableView::rowCount(int section) const
{
    return section >= 0 && section < m_rows.size() ? int(m_rows.at(section).size()) : 0;
}

QWidget *StaticTableView::rowView(int section, int row) const
{
    if (row < 0 || row >= rowCount(section))
        return nullptr;
    return m_rows.at(section).at(row);
}

QLabel *StaticTableView::titleLabel(int section, int row) const
{
    QWidget *view = rowView(section, row);
    return view ? view->findChild<QLabel *>(QStringLiteral("titleLabel"), Qt::FindDirectChildrenOnly)
                : nullptr;
}

QLabel *StaticTableView::valueLabel(int section, int row)
{
    QWidget *view = rowView(section, row);
    if (!view)
        return nullptr;
    // Later calls get the same label back, with any style or text the caller has given it.
    if (auto *existing = view->findChild<QLabel *>(QStringLiteral("valueLabel"), Qt::FindDirectChildrenOnly))
        return existing;
    auto *value = new QLabel(view);
    value->setObjectName(QStringLiteral("valueLabel"));
    value->setTextFormat(Qt::PlainText);
    value->setFont(systemFont(14));
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    value->setStyleSheet(QStringLiteral("color: #ff8064;"));
    // Takes the right half of the row less 30: in a row 375 wide it runs from 187 to 344, clear of
    // the arrow that starts at 351.
    value->setGeometry(view->width() / 2, 0, view->width() / 2 - 30, view->height());
    return value;
}

QRect StaticTableView::rowRect(int section, int row) const
{
    QWidget *view = rowView(section, row);
    return view ? view->geometry() : QRect();
}

bool StaticTableView::isRowVisible(int section, int row) const
{
    const QRect frame = rowRect(section, row);
    // A missing row has an invalid frame and counts as not visible. A row from 100 to 149 is still
    // visible at offset 149 by its last line, and gone at 150.
    return frame.isValid() && frame.bottom() >= contentOffset() &&
           frame.top() < contentOffset() + viewport()->height();
}

int StaticTableView::contentOffset() const
{
    return verticalScrollBar()->value();
}

int StaticTableView::contentHeight() const
{
    return m_content ? m_content->height() : 0;
}

void StaticTableView::setContentOffset(int y, bool animated)
{
    QScrollBar *bar = verticalScrollBar();
    // Keeps the target within the scroll range: with content 800 high in a 600-high viewport, a
    // request for 500 stops at 200.
    const int target = qBound(bar->minimum(), y, bar->maximum());
    if (!animated || !clawplay::Animations::isEnabled()) {
        bar->setValue(target);
        return;
    }
    // Owned by the table, so it dies with it if still running, and otherwise deletes itself when
    // it stops.
    auto *animation = new QVariantAnimation(this);
    animation->setStartValue(bar->value());
    animation->setEndValue(target);
    animation->setDuration(250);
    connect(animation, &QVariantAnimation::valueChanged, bar,
            [bar](const QVariant &value) { bar->setValue(value.toInt()); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}
