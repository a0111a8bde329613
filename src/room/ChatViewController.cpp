/*
 * Runs a room's chat overlay from two widgets: a table that stacks its line cells by hand, and an
 * arrow that mirrors whether the table is shown. A message object becomes a cell in
 * addChatMessage, which drops the oldest line at the limit, lays the stack out again and slides
 * the new line in. Messages that come before createTableview are dropped, as there is no table to
 * hold them. Both widgets live in a parent the caller chooses and may be destroyed with it, so
 * they are held weakly and tested before use.
 */
#include "room/ChatViewController.h"

#include "platform/ui/Animations.h"
#include "platform/ui/NamedImage.h"
#include "platform/ui/ScreenMetrics.h"
#include "room/ChatTableViewCell.h"
#include "services/DataUtil.h"
#include "services/RavaveTools.h"

#include <QAbstractButton>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace clawplay {

constexpr int kBottomInset = 16;
// The limits count UTF-16 units, and name and content are cut separately.
constexpr qsizetype kMaxNameShown = 32;
constexpr qsizetype kMaxContentShown = 120;

// The overlay's table: its lines stacked from the bottom edge up (the newest lowest); a tap on it hides
// the lines.
class ChatTable final : public QWidget
{
public:
    explicit ChatTable(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("chatTable"));
        setAttribute(Qt::WA_TranslucentBackground);
    }

    // The cells are also children of the table, which deletes them with itself. A cell deleted
    // earlier must leave this list first, because relayout uses every entry.
    QList<ChatTableViewCell *> lines; // oldest first
    std::function<void()> tapped;

    // Must run after any change to the lines or the width. At height 300 with a newest line of 20
    // and an older one of 40, bottom starts at 284 and the lines land at 264 and 224. Lines that
    // no longer fit get a negative y and are cut off at the top edge.
    void relayout()
    {
        // The table reaches a little below the video: the newest line sits just above the video's edge.
        int bottom = height() - kBottomInset;
        for (qsizetype i = lines.size() - 1; i >= 0; --i) {
            ChatTableViewCell *cell = lines.at(i);
            const int h = cell->heightForWidth(width());
            bottom -= h;
            cell->setGeometry(0, bottom, width(), h);
            // A child added to a table already on screen stays hidden until it is shown
            // explicitly.
            cell->show();
        }
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (rect().contains(event->position().toPoint()) && tapped)
            tapped();
    }
    void resizeEvent(QResizeEvent *) override { relayout(); }
};

namespace {

// The arrow beside the lines: drawn as it is while the lines show, mirrored vertically while hidden.
class ArrowButton final : public QAbstractButton
{
public:
    explicit ArrowButton(QWidget *parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("chatHiddenButton"));
        setCursor(Qt::PointingHandCursor);
    }
    bool mirrored = false;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        if (mirrored) {
            // Moving the origin to the bottom edge first keeps the flipped picture inside the
            // widget; the flip alone would draw it above the top.
            painter.translate(0, height());
            painter.scale(1, -1);
        }
        painter.drawPixmap(rect(), NamedImage::pixmap(QStringLiteral("chatArrow.png"), size()));
    }
};

// Whole numbers below 1e16 come out as plain digits. Other kinds of value, and missing ones, give
// an empty string.
QString lineText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 16);
    return {};
}

// The side margin beside a centred column 1040/1080 of the screen wide: 20 on a screen 1080 wide.
float guideInset()
{
    const float W = float(ScreenMetrics::current().width);
    return (W - W * 1040 / 1080) / 2;
}

} // namespace

ChatViewController::ChatViewController(QObject *room) : QObject(room)
{
    setObjectName(QStringLiteral("chatOverlay"));
}

// The widgets are not children of this object, and their tap handlers call into it, so they must
// not outlive it. If their parent went first, the pointers are null and the deletes do nothing.
ChatViewController::~ChatViewController()
{
    delete m_chatTable.data();
    delete m_hiddenBtn.data();
}

ChatViewController *ChatViewController::of(const QObject *room)
{
    return room ? room->findChild<ChatViewController *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

float ChatViewController::videoHeight()
{
    const ScreenMetrics &metrics = ScreenMetrics::current();
    if (metrics.isPad)
        return float(metrics.height) * 4 / 5;
    return float(metrics.height) / 1920.0f * 1386;
}

// For a phone 1920 high the video is 1386, so the table's top is at 1096, or 1161 in the guide
// layout. The choice reads m_guideLayout, which createTableview therefore sets before calling
// this.
QPoint ChatViewController::restingPosition() const
{
    const float video = videoHeight();
    if (m_guideLayout)
        return QPoint(qRound(guideInset() + 3), qRound(video - kTableHeight + 75));
    return QPoint(3, qRound(video - kTableHeight + 10));
}

QWidget *ChatViewController::createTableview(bool guideLayout, QWidget *parent)
{
    delete m_chatTable.data();
    m_guideLayout = guideLayout;
    auto *table = new ChatTable(parent);
    table->tapped = [this] { setViewHidden(); };
    table->setGeometry(QRect(restingPosition(), QSize(kTableWidth, kTableHeight)));
    table->show();
    m_chatTable = table;
    return table;
}

QAbstractButton *ChatViewController::createHiddenBtn(bool guideLayout, QWidget *parent)
{
    delete m_hiddenBtn.data();
    const float video = videoHeight();
    auto *button = new ArrowButton(parent);
    if (guideLayout)
        button->setGeometry(qRound(guideInset() - 20), qRound(video + 35), 101, 37);
    else
        button->setGeometry(-20, qRound(video - 32), 101, 37);
    connect(button, &QAbstractButton::clicked, this, &ChatViewController::setViewHidden);
    button->hide();
    m_hiddenBtn = button;
    return button;
}

void ChatViewController::addChatMessage(const QJsonValue &message)
{
    if (!message.isObject() || !m_chatTable)
        return;
    const QJsonObject data = message.toObject();
    // A line is a few words; whatever the server sends, a line never holds more than fits the table.
    const QString name = lineText(data.value(QStringLiteral("fromNickName"))).left(kMaxNameShown);
    const QString content = lineText(data.value(QStringLiteral("content"))).left(kMaxContentShown);
    if (name.isEmpty() && content.isEmpty())
        return;
    m_name = name;
    m_message = content;
    QList<ChatTableViewCell *> &lines = m_chatTable->lines;
    // Making room before the append keeps the count at kMaxLines or below.
    if (lines.size() >= kMaxLines)
        delete lines.takeFirst();
    auto *cell = new ChatTableViewCell(m_chatTable);
    cell->setLine(name, content);
    lines.append(cell);
    m_chatTable->relayout();
    if (Animations::isEnabled()) {
        // The position is valid only after relayout. The slide starts one table width to the left,
        // just outside the table, which clips it.
        const QPoint at = cell->pos();
        Animations::slide(cell, at - QPoint(kTableWidth, 0), at, kMoveMs);
    }
    if (m_hiddenBtn)
        m_hiddenBtn->show();
}

void ChatViewController::setViewHidden()
{
    // Until the chat guide has been dismissed the lines stay as they are.
    if (RavaveTools::isBlankString(DataUtil::isNeedShowChatGuidePage()) || !m_chatTable)
        return;
    // The unchecked cast holds because createHiddenBtn, the one place that fills m_hiddenBtn,
    // makes an ArrowButton.
    auto *arrow = static_cast<ArrowButton *>(m_hiddenBtn.data());
    // isHidden reads the table's own state; isVisible would also be false while a parent is
    // hidden, and the tap would then show instead of hide.
    const bool show = m_chatTable->isHidden();
    m_chatTable->setVisible(show);
    if (arrow) {
        arrow->mirrored = !show;
        arrow->update();
    }
}

void ChatViewController::moveTable(QPoint to)
{
    if (!m_chatTable)
        return;
    if (Animations::isEnabled())
        Animations::slide(m_chatTable, m_chatTable->pos(), to, kMoveMs);
    else
        m_chatTable->move(to);
}

void ChatViewController::animationUp(float k)
{
    if (!m_chatTable)
        return;
    m_chatTable->show();
    if (auto *arrow = static_cast<ArrowButton *>(m_hiddenBtn.data())) {
        arrow->mirrored = false;
        arrow->update();
    }
    // The place is computed afresh from the video height, so repeated calls do not add up. With a
    // video of 1386 and k = 300 the top goes to 1386 - 300 - 200 = 886.
    moveTable(QPoint(3, qRound(videoHeight() - kTableHeight - k * 2 / 3)));
}

// Undoes only the move: lines that animationUp made visible stay visible.
void ChatViewController::animationDown()
{
    moveTable(QPoint(3, qRound(videoHeight() - kTableHeight + 10)));
}

QWidget *ChatViewController::chatTable() const
{
    return m_chatTable;
}

QAbstractButton *ChatViewController::hiddenBtn() const
{
    return m_hiddenBtn;
}

QStringList ChatViewController::messageArr() const
{
    QStringList out;
    if (m_chatTable) {
        for (const ChatTableViewCell *cell : m_chatTable->lines)
            out << cell->getMessage();
    }
    return out;
}

} // namespace clawplay
