/*
 * Lays emoticons out in pages and turns a touch position into the token of the emoticon there.
 * setEntries() cuts the list into pages, sizes the widget and places the delete keys; painting and
 * touchFace() both work from the resulting m_items and m_itemWidth. A press checks the level lock,
 * presses and moves update m_selectedFaceName, and the release hands it to block. The delete keys
 * are child buttons that report through deleteBlock on their own.
 */
#include "room/QVFaceView.h"

#include "platform/ui/NamedImage.h"
#include "platform/ui/ScreenMetrics.h"
#include "room/EmoticonList.h"
#include "services/DataUtil.h"
#include "services/RavaveTools.h"

#include <QAbstractScrollArea>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace clawplay {

namespace {

// Accepts a number or its text: 12.9 and " 12 " both give 12, while "12.5", null and other kinds
// give 0.
qint64 wholeNumber(const QJsonValue &value)
{
    if (value.isDouble())
        return qint64(value.toDouble());
    bool ok = false;
    const qint64 number = value.toString().trimmed().toLongLong(&ok);
    return ok ? number : 0;
}

// The delete key: its picture inset by 22 points top and bottom and 13 left and right.
class DeleteKey final : public QPushButton
{
public:
    explicit DeleteKey(QWidget *parent) : QPushButton(parent) { setFocusPolicy(Qt::NoFocus); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRect inner = rect().marginsRemoved(QMargins(13, 22, 13, 22));
        painter.drawPixmap(
            inner, NamedImage::pixmap(QStringLiteral("DeleteBtn.png"), inner.size(), Qt::KeepAspectRatio));
    }
};

} // namespace

QVFaceView::QVFaceView(const QRect &frame, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("faceView"));
    setGeometry(frame);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    initData();
}

QVFaceView::~QVFaceView() = default;

void QVFaceView::initData()
{
    QList<Item> entries;
    for (const EmoticonList::Entry &entry : EmoticonList::entries())
        entries.append({entry.png, entry.chatEn, entry.chatZh});
    const QJsonObject config = RavaveTools::dicFromjsonStr(DataUtil::configMsg()).toObject();
    const qint64 level = wholeNumber(
        config.value(QStringLiteral("privilegeLevelConfigs")).toObject().value(QStringLiteral("emojiLevel")));
    // Clamped before the cast, so an oversized number cannot overflow int. A missing level becomes
    // 0, which locks nobody whose wealth level is zero or more.
    m_curLevel = int(std::clamp<qint64>(level, 0, qint64(1) << 20));
    setEntries(entries);
}

void QVFaceView::setEntries(const QList<Item> &entries)
{
    m_items.clear();
    // 45 entries give pages of 20, 20 and 5, and at W = 375 a widget 1125 wide.
    for (qsizetype at = 0; at < entries.size(); at += kPerPage)
        m_items.append(entries.mid(at, kPerPage));
    const int W = ScreenMetrics::current().width;
    m_itemWidth = W / 7.0;
    resize(int(m_items.size()) * W, kHeight);
    // The keys are destroyed at once, so deleteBlock, which runs inside a key's clicked signal,
    // must not replace the entries.
    qDeleteAll(m_deleteKeys);
    m_deleteKeys.clear();
    for (int page = 0; page < m_items.size(); ++page) {
        auto *key = new DeleteKey(this);
        key->setObjectName(QStringLiteral("faceDeleteKey"));
        // Row 2, column 6 is slot 6 + 7 * 2 = 20, the one that twenty entries numbered from 0
        // leave free.
        key->setGeometry(qRound(6 * m_itemWidth + page * W), 2 * kItemHeight, qRound(m_itemWidth),
                         kItemHeight);
        connect(key, &QPushButton::clicked, this, &QVFaceView::deleteAction);
        // A child added to a widget that is already visible stays hidden until it is shown.
        key->show();
        m_deleteKeys.append(key);
    }
    update();
}

QPushButton *QVFaceView::deleteKey(int page) const
{
    return m_deleteKeys.value(page);
}

void QVFaceView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const int W = ScreenMetrics::current().width;
    const qreal inset = (m_itemWidth - kFaceSize) / 2;
    const qreal top = (kItemHeight - kFaceSize) / 2.0;
    for (int page = 0; page < m_items.size(); ++page) {
        const QList<Item> &entries = m_items.at(page);
        for (int i = 0; i < entries.size(); ++i) {
            const int col = i % kColumns;
            const int row = i / kColumns;
            const QRectF cell(col * m_itemWidth + inset + page * W, row * kItemHeight + top, kFaceSize,
                              kFaceSize);
            painter.drawPixmap(cell.toRect(),
                               NamedImage::pixmap(entries.at(i).png, QSize(kFaceSize, kFaceSize)));
        }
    }
}

QString QVFaceView::tokenFor(const Item &item, const QString &language)
{
    const bool chinese =
        language.contains(QLatin1String("zh-Hans")) || language.contains(QLatin1String("zh-Hant"));
    return chinese ? item.chatZh : item.chatEn;
}

QString QVFaceView::touchFace(QPointF point)
{
    const int W = ScreenMetrics::current().width;
    const qreal inset = (m_itemWidth - kFaceSize) / 2;
    // floor() puts x = -1 on page -1, which is rejected below; plain truncation would make it page
    // 0.
    const int page = int(std::floor(point.x() / W));
    if (page < 0 || page >= m_items.size() || m_itemWidth <= 0) {
        m_selectedFaceName.clear();
        return m_selectedFaceName;
    }
    // Hit areas start at the pictures' left and top edges, not at the cells': with W = 375, x = 60
    // is still column 0 and x = 67 is column 1. The row may come out as 3, below the grid; its
    // index of 21 or more lies past a page's entries and gives the empty text.
    const int col = qBound(0, int((point.x() - (inset + page * W)) / m_itemWidth), kColumns - 1);
    const int row = qBound(0, int((point.y() - (kItemHeight - kFaceSize) / 2.0) / kItemHeight), kRows);
    const int i = col + kColumns * row;
    const QList<Item> &entries = m_items.at(page);
    m_selectedFaceName =
        i < entries.size() ? tokenFor(entries.at(i), RavaveTools::getOSLanguage()) : QString();
    return m_selectedFaceName;
}

void QVFaceView::deleteAction()
{
    if (deleteBlock)
        deleteBlock();
}

// Leaves a mark only, as a property on the nearest enclosing scroll area. The climb is needed
// because a QScrollArea puts its viewport between itself and its content.
void QVFaceView::setScrolling(bool enabled)
{
    // The pager around the pages holds still while a finger rests on an emoticon.
    for (QWidget *up = parentWidget(); up; up = up->parentWidget()) {
        if (auto *area = qobject_cast<QAbstractScrollArea *>(up)) {
            area->setProperty("scrollEnabled", enabled);
            return;
        }
    }
}

void QVFaceView::mousePressEvent(QMouseEvent *event)
{
    // The wealth level is read on every press, the required level only when the view is built.
    // With 5 required, 4 is refused and 5 passes.
    m_locked = wholeNumber(QJsonValue(DataUtil::wealthLevel())) < m_curLevel;
    if (m_locked) {
        RavaveTools::showTipAlert(QStringLiteral("提示"),
                                  QStringLiteral("%1 级解锁表情，抓紧时间升级吧！").arg(m_curLevel));
        m_selectedFaceName.clear();
        return;
    }
    setScrolling(false);
    touchFace(event->position());
}

void QVFaceView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_locked)
        touchFace(event->position());
}

void QVFaceView::mouseReleaseEvent(QMouseEvent *)
{
    if (m_locked) {
        m_locked = false;
        return;
    }
    setScrolling(true);
    // The text is empty when the finger is lifted where no emoticon is, so the receiver must
    // handle that.
    if (block)
        block(m_selectedFaceName);
}

} // namespace clawplay
