/*
 * Cuts a chat line into runs of text and emoticon pictures and wraps them by hand inside the
 * widget. A single walk, layout, does both jobs: heightForWidth runs it without a painter to
 * measure, and paintEvent runs it with one to draw, so both break the line at the same places for
 * a given width. Nothing is cached; the runs are rebuilt from the stored nickname and content at
 * each call.
 */
#include "room/ChatTableViewCell.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/NamedImage.h"
#include "room/EmoticonList.h"

#include <QFontMetrics>
#include <QPainter>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

namespace clawplay {

namespace {

const QColor kGold(239, 188, 70);
const QColor kLabel(255, 255, 255);
constexpr int kPicture = 18; // an emoticon in a line, points
constexpr int kLineGap = 2;

} // namespace

ChatTableViewCell::ChatTableViewCell(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("chatLine"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
}

ChatTableViewCell::~ChatTableViewCell() = default;

QFont ChatTableViewCell::lineFont()
{
    QFont font(QStringLiteral("AmericanTypewriter"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPixelSize(kFontSize);
    // Chinese text needs a face that has it; the family list falls back to the system's.
    font.setFamilies({QStringLiteral("AmericanTypewriter"), systemFont(kFontSize).family()});
    return font;
}

// The widget does not resize itself: updateGeometry only tells a parent layout that the height may
// differ, so an owner that places lines by hand must measure and place them again.
void ChatTableViewCell::setLine(const QString &nickName, const QString &content)
{
    m_nickName = nickName;
    m_content = content;
    updateGeometry();
    update();
}

void ChatTableViewCell::setMessage(const QString &message)
{
    setLine(QString(), message);
}

QString ChatTableViewCell::getMessage() const
{
    return m_nickName.isEmpty() ? m_content : QStringLiteral("%1: %2").arg(m_nickName, m_content);
}

// With nickname "Ann" and content "hi:x:!", where ":x:" names an emoticon, the runs are gold "Ann:
// ", "hi", the picture and "!". The nickname is never searched for tokens. An empty line gives no
// runs, yet layout still returns one line's height.
QList<ChatTableViewCell::Run> ChatTableViewCell::runs() const
{
    QList<Run> out;
    if (!m_nickName.isEmpty())
        out.append({QStringLiteral("%1: ").arg(m_nickName), false, true});
    // Tokens that name an emoticon of the list become its picture; the rest stays text.
    static const QRegularExpression token(QStringLiteral(":[a-zA-Z0-9\\x{4e00}-\\x{9fa5}]+:"),
                                          QRegularExpression::CaseInsensitiveOption);
    qsizetype at = 0;
    for (auto it = token.globalMatch(m_content); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const EmoticonList::Entry *entry = EmoticonList::entryForToken(match.captured());
        // Skipping leaves `at` where it was, so the unknown token goes out later as part of the
        // next text run.
        if (!entry || entry->png.isEmpty())
            continue;
        if (match.capturedStart() > at)
            out.append({m_content.mid(at, match.capturedStart() - at), false, false});
        out.append({entry->png, true, false});
        at = match.capturedEnd();
    }
    if (at < m_content.size())
        out.append({m_content.mid(at), false, false});
    return out;
}

// The pen (x, y) is the top left corner of the next item. At width 40 two pictures fit, since the
// second ends at 19 + 18 = 37; a third would end at 38 + 18 = 56 and starts a new line.
int ChatTableViewCell::layout(int width, QPainter *painter) const
{
    const QFontMetrics metrics(lineFont());
    const int lineHeight = qMax(metrics.height(), kPicture) + kLineGap;
    int x = 0;
    int y = 0;
    auto newLine = [&] {
        x = 0;
        y += lineHeight;
    };
    for (const Run &run : runs()) {
        if (run.picture) {
            // Without the x > 0 test, an item wider than the whole line would leave an empty line
            // above itself.
            if (x + kPicture > width && x > 0)
                newLine();
            if (painter) {
                painter->drawPixmap(QRect(x, y + (lineHeight - kPicture) / 2, kPicture, kPicture),
                                    NamedImage::pixmap(run.text, QSize(kPicture, kPicture)));
            }
            x += kPicture + 1;
            continue;
        }
        // Text is broken at any character (chat lines are short and mostly Chinese), never inside one.
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, run.text);
        qsizetype from = 0;
        // The finder returns -1 past the last boundary, which ends the loop.
        for (qsizetype to = graphemes.toNextBoundary(); to > 0; to = graphemes.toNextBoundary()) {
            const QString ch = run.text.mid(from, to - from);
            from = to;
            if (ch == QLatin1String("\n")) {
                newLine();
                continue;
            }
            const int w = metrics.horizontalAdvance(ch);
            if (x + w > width && x > 0)
                newLine();
            if (painter) {
                const QRect box(x, y, w + 2, lineHeight);
                // A soft shadow keeps the line readable over a bright picture.
                painter->setPen(QColor(0, 0, 0, 150));
                painter->drawText(box.translated(1, 1), Qt::AlignVCenter | Qt::AlignLeft, ch);
                painter->setPen(run.gold ? kGold : kLabel);
                painter->drawText(box, Qt::AlignVCenter | Qt::AlignLeft, ch);
            }
            x += w;
        }
    }
    return y + lineHeight;
}

int ChatTableViewCell::heightForWidth(int width) const
{
    return layout(qMax(1, width), nullptr);
}

void ChatTableViewCell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // This must be the font layout measures with, or the glyphs would not match their boxes.
    painter.setFont(lineFont());
    layout(width(), &painter);
}

} // namespace clawplay
