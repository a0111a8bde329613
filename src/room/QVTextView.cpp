/*
 * Edits one line of chat text and removes a whole emoticon token with one backspace.
 * keyPressEvent() sends a plain backspace to deleteBackward(), which asks trailingTokenLength()
 * how much of the text before the cursor is a known token and otherwise deletes one character or
 * the selection. Return is swallowed, and the remaining keys go on to the base class.
 */
#include "room/QVTextView.h"

#include "platform/ui/Fonts.h"
#include "room/EmoticonList.h"

#include <QKeyEvent>
#include <QRegularExpression>
#include <QTextCursor>

namespace clawplay {

QVTextView::QVTextView(QWidget *parent) : QPlainTextEdit(parent), m_arr(EmoticonList::names())
{
    setObjectName(QStringLiteral("chatTextView"));
    setFont(systemFont(17));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setTabChangesFocus(true);
    document()->setDocumentMargin(1);
    setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; color: #333333; }"));
}

QVTextView::~QVTextView() = default;

void QVTextView::setText(const QString &text)
{
    setPlainText(text);
    // setPlainText() leaves the cursor at the start, where the next typing or backspace would then
    // act.
    moveCursor(QTextCursor::End);
}

const QRegularExpression &QVTextView::tokenPattern()
{
    static const QRegularExpression pattern(QStringLiteral(":[a-zA-Z0-9\\x{4e00}-\\x{9fa5}]+:"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

qsizetype QVTextView::trailingTokenLength(const QString &text, const QStringList &names)
{
    if (!text.endsWith(QLatin1Char(':')))
        return 0;
    // The last match of the pattern, which must end where the text ends.
    QRegularExpressionMatch last;
    for (auto it = tokenPattern().globalMatch(text); it.hasNext();)
        last = it.next();
    // The names must include their colons, as captured() does. Matches do not overlap: in ":a:b:"
    // the only match is ":a:", which ends at 3 and not at 5, so the result is 0 and a backspace
    // takes just the last colon.
    if (!last.hasMatch() || last.capturedEnd() != text.size() || !names.contains(last.captured()))
        return 0;
    return last.capturedLength();
}

void QVTextView::deleteBackward()
{
    QTextCursor cursor = textCursor();
    if (!cursor.hasSelection()) {
        // The token is looked for in the text before the cursor, so the rule holds wherever the cursor is.
        const QString before = toPlainText().left(cursor.position());
        const qsizetype length = trailingTokenLength(before, m_arr);
        if (length > 0) {
            // Letters, digits and these ideographs take one QChar each, so the length in the
            // string equals the number of cursor steps.
            cursor.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, int(length));
            cursor.removeSelectedText();
            setTextCursor(cursor);
            return;
        }
    }
    cursor.deletePreviousChar();
    setTextCursor(cursor);
}

void QVTextView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Backspace && event->modifiers() == Qt::NoModifier) {
        deleteBackward();
        event->accept();
        return;
    }
    // One line: the return key does not break it.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

} // namespace clawplay
