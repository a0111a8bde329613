#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>
#include <vector>

class QTextLayout;
class QTextLine;

namespace clawplay {

// A one-line label whose text has a base colour and font, with runs of it drawn in other colours and
// fonts ("共 3 件" with the number in red). Plain text only.
class TwoColourLabel : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TwoColourLabel)

public:
    explicit TwoColourLabel(QWidget *parent = nullptr);

    QString text() const { return m_text; }
    // Setting the text drops the styled runs.
    void setText(const QString &text);
    void setBaseColour(const QColor &colour);
    void setBaseFont(const QFont &font);
    QColor baseColour() const { return m_baseColour; }
    QFont baseFont() const { return m_baseFont; }
    void setAlignment(Qt::Alignment alignment);

    // Draws `length` characters from `start` in `colour` and `font`; out-of-range parts are ignored.
    void addStyledRange(int start, int length, const QColor &colour, const QFont &font);
    // The two-colour case: every occurrence of `part` in `colour` (and `font` when given).
    void setHighlight(const QString &part, const QColor &colour, const QFont &font = {});
    void clearStyledRanges();

    // The colour used for the character at `index`.
    QColor colourAt(int index) const;
    QFont fontAt(int index) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Run
    {
        int start = 0;
        int length = 0;
        QColor colour;
        QFont font;
    };
    const Run *runAt(int index) const;
    // Lays the text out in `layout` (made over the text and the base font) on one line, each run in its
    // font and colour; returns that line.
    QTextLine layOutLine(QTextLayout &layout) const;

    QString m_text;
    QColor m_baseColour = Qt::black;
    QFont m_baseFont;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
    std::vector<Run> m_runs;
};

} // namespace clawplay
