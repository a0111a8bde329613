/*
 * Keeps a plain text edit within a length limit by passing typed keys, input-method commits and
 * pasted text through fitting(), which returns the part that may go in. Text set by code through
 * setPlainText() does not take this path.
 */
#include "dolls/CappedTextView.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextCursor>

CappedTextView::CappedTextView(int maxLength, QWidget *parent)
    : QPlainTextEdit(parent), m_maxLength(maxLength)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
}

CappedTextView::~CappedTextView() = default;

QString CappedTextView::fitting(const QString &incoming) const
{
    const QTextCursor cursor = textCursor();
    const int selected = cursor.selectionEnd() - cursor.selectionStart();
    // The selection counts as room because the insertion replaces it: with a limit of 10, 8 units
    // held and 3 selected, 10 - (8 - 3) leaves 5. Text already over the limit leaves 0.
    const int room = std::max(0, m_maxLength - (static_cast<int>(toPlainText().size()) - selected));
    QString text = incoming;
    // One line: a pasted break becomes a blank.
    text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QChar::ParagraphSeparator, QLatin1Char(' ')).replace(QChar::LineSeparator, QLatin1Char(' '));
    if (text.size() <= room)
        return text;
    int cut = room;
    // A pair that straddles the limit is dropped whole.
    if (cut > 0 && text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut);
}

void CappedTextView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        clearFocus();
        if (m_returnBlock)
            m_returnBlock();
        return;
    }
    const QString typed = event->text();
    // Backspace, arrows and control characters carry no printable text and go to the base class.
    if (!typed.isEmpty() && typed.at(0).isPrint()) {
        const QString fits = fitting(typed);
        if (!fits.isEmpty())
            insertPlainText(fits);
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void CappedTextView::inputMethodEvent(QInputMethodEvent *event)
{
    // Without a commit only the composition changes, which is not yet part of the document.
    if (event->commitString().isEmpty()) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent capped(event->preeditString(), event->attributes());
    capped.setCommitString(fitting(event->commitString()), event->replacementStart(),
                           event->replacementLength());
    QPlainTextEdit::inputMethodEvent(&capped);
}

void CappedTextView::insertFromMimeData(const QMimeData *source)
{
    if (!source || !source->hasText())
        return;
    const QString fits = fitting(source->text());
    if (!fits.isEmpty())
        insertPlainText(fits);
}
