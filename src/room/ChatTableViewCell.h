#pragma once

#include <QString>
#include <QWidget>

namespace clawplay {

// One line of the room's chat overlay: the sender's nickname and ": " in gold, then the text in the
// label's own colour (white), in "AmericanTypewriter" 15 (or the system's nearest face). Emoticon tokens
// of the emoticon list are drawn as their pictures; all other text is drawn as it is, never as markup.
// The line is transparent and lets every touch through.
class ChatTableViewCell final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChatTableViewCell)
public:
    static inline const QString kReuseIdentifier = QStringLiteral("First");
    static constexpr int kFontSize = 15;

    explicit ChatTableViewCell(QWidget *parent = nullptr);
    ~ChatTableViewCell() override;

    // The line: nickname (may be empty) and content.
    void setLine(const QString &nickName, const QString &content);
    // The plain text of the line ("name: content"), as the player reads it.
    void setMessage(const QString &message);
    QString getMessage() const;
    QString nickName() const { return m_nickName; }
    QString content() const { return m_content; }
    // The height the line needs at `width`.
    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }

    static QFont lineFont();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Run
    {
        QString text; // text to draw, or the picture's name when `picture` is set
        bool picture = false;
        bool gold = false;
    };
    QList<Run> runs() const;
    // Lays the runs out from the top left at `width`; draws them when a painter is given. Returns the
    // height used.
    int layout(int width, class QPainter *painter) const;

    QString m_nickName;
    QString m_content;
};

} // namespace clawplay
