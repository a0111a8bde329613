#pragma once

#include <QPlainTextEdit>

#include <functional>

// A text view that never holds more than `maxLength` UTF-16 units through typing, pasting or an input
// method: an insertion is cut to what still fits (never inside a surrogate pair). A typed return ends
// editing instead of breaking the line.
class CappedTextView final : public QPlainTextEdit
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CappedTextView)
public:
    explicit CappedTextView(int maxLength, QWidget *parent = nullptr);
    ~CappedTextView() override;

    int maxLength() const { return m_maxLength; }
    QString text() const { return toPlainText(); }
    // Runs when a typed return ends editing.
    void setReturnBlock(std::function<void()> block) { m_returnBlock = std::move(block); }

    // What of `incoming` may be inserted over the current selection.
    QString fitting(const QString &incoming) const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    int m_maxLength;
    std::function<void()> m_returnBlock;
};
