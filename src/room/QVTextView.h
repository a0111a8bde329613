#pragma once

#include <QPlainTextEdit>
#include <QStringList>

class QRegularExpression;

namespace clawplay {

// The chat bar's text field. A backspace right after an emoticon token of the emoticon list (a name
// between two colons) takes the whole token away; anywhere else it deletes as usual.
class QVTextView final : public QPlainTextEdit
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QVTextView)
public:
    explicit QVTextView(QWidget *parent = nullptr);
    ~QVTextView() override;

    QString text() const { return toPlainText(); }
    void setText(const QString &text);

    // One backspace: the whole token before the cursor when the text ends there with one of the list's
    // names, else one character (or the selection).
    void deleteBackward();

    // The emoticon token pattern: a colon, letters, digits or CJK ideographs, a colon.
    static const QRegularExpression &tokenPattern();
    // The length of the token `text` ends with when it is one of `names`, else 0.
    static qsizetype trailingTokenLength(const QString &text, const QStringList &names);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QStringList m_arr; // every emoticon name of the list
};

} // namespace clawplay
