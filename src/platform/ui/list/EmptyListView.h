#pragma once

#include <QWidget>

class QLabel;

namespace clawplay {

// What a list with no rows shows: the picture "NoDataImage.png" (155 x 155, centred, 130 points from the
// list's top) and "暂无数据哦!" 18 points under it. Lays itself out on every resize.
class EmptyListView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EmptyListView)

public:
    explicit EmptyListView(QWidget *parent = nullptr);

    QLabel *imageView() const { return m_imageView; }
    QLabel *textLabel() const { return m_textLabel; }

    static const QString kText;
    static constexpr int kImageSide = 155;
    static constexpr int kImageTop = 130;
    static constexpr int kTextGap = 18;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QLabel *m_imageView;
    QLabel *m_textLabel;
};

} // namespace clawplay
