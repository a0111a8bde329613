#pragma once

#include <QColor>
#include <QMargins>
#include <QWidget>

// A plain text that wraps at word boundaries and, where one word is wider than a line, anywhere inside
// it: a long run without spaces (a link, a row of digits, a pasted code) keeps to the width instead of
// being cut or running off the screen. It may be drawn on a rounded background inside a padding (a chat
// bubble). Its preferred width is the text's own, up to its maximum width; its height follows its width.
class WrapTextLabel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WrapTextLabel)
public:
    explicit WrapTextLabel(QWidget *parent = nullptr);
    ~WrapTextLabel() override;

    void setText(const QString &text);
    QString text() const { return m_text; }
    void setTextColor(const QColor &colour);
    // A background of `colour` with corners of `radius`; none by default.
    void setBackground(const QColor &colour, int radius);
    // Room between the background's edge and the text.
    void setPadding(const QMargins &padding);

    // The size of `text` in `font` wrapped to lines of at most `maxWidth`.
    static QSize textSize(const QString &text, const QFont &font, int maxWidth);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QString m_text;
    QColor m_textColour = Qt::black;
    QColor m_background;
    int m_radius = 0;
    QMargins m_padding;
};
