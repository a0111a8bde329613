#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QPushButton;

namespace clawplay {

// The emoticon picker's pages side by side: 7 × 3 cells per page of the screen's width, 20 emoticons and
// a delete key per page. A finger on an emoticon selects it; lifting the finger hands the selected token
// (in the player's language) to `block`. Below the configured wealth level ("emojiLevel") every touch
// shows the unlock alert instead.
class QVFaceView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QVFaceView)
public:
    static constexpr int kPerPage = 20;
    static constexpr int kColumns = 7;
    static constexpr int kRows = 3;
    static constexpr int kItemHeight = 61;
    static constexpr int kFaceSize = 27;
    static constexpr int kHeight = 203;

    struct Item
    {
        QString png;
        QString chatEn;
        QString chatZh;
    };

    explicit QVFaceView(const QRect &frame = {}, QWidget *parent = nullptr);
    ~QVFaceView() override;

    std::function<void(const QString &)> block;
    std::function<void()> deleteBlock;

    int pageNumber() const { return int(m_items.size()); }
    QList<QList<Item>> items() const { return m_items; }
    // Replaces the entries (the emoticon list by default) and lays the pages out again.
    void setEntries(const QList<Item> &entries);
    QString selectedFaceName() const { return m_selectedFaceName; }
    int curLevel() const { return m_curLevel; }
    qreal itemWidth() const { return m_itemWidth; }
    // The delete key of page `page`.
    QPushButton *deleteKey(int page) const;

    // The token under (x, y) of this view, or the empty text.
    QString touchFace(QPointF point);
    void deleteAction();
    // The token of an entry for the player's language: the Chinese token for a Chinese system language
    // ("zh-Hans", "zh-Hant"), the English one otherwise.
    static QString tokenFor(const Item &item, const QString &language);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void initData();
    void setScrolling(bool enabled);

    QList<QList<Item>> m_items;
    QList<QPushButton *> m_deleteKeys;
    QString m_selectedFaceName;
    int m_curLevel = 0;
    bool m_locked = false; // the current touch was refused by the level lock
    qreal m_itemWidth = 0;
};

} // namespace clawplay
