#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

class QAbstractScrollArea;
class QLabel;

namespace clawplay {

// Load-more for a list or grid view: reaching the end of the content (scrolling to the bottom, or the wheel
// turned down there) asks for the next page once; a strip over the bottom of the list shows it is loading
// until the owner calls endRefreshing(). The owner removes the control by deleting it.
class LoadMoreControl final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoadMoreControl)

public:
    explicit LoadMoreControl(QAbstractScrollArea *area, std::function<void()> refreshingBlock = {});

    void setRefreshingBlock(std::function<void()> block) { m_refreshingBlock = std::move(block); }
    void beginRefreshing();
    void endRefreshing();
    bool isRefreshing() const { return m_refreshing; }

    static const QString kLoadingText;
    static constexpr int kHeight = 44;

signals:
    void loadMoreRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool atBottom() const;
    void place();

    QPointer<QAbstractScrollArea> m_area;
    std::function<void()> m_refreshingBlock;
    bool m_refreshing = false;
    QLabel *m_label;
};

} // namespace clawplay
