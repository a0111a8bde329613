#pragma once

#include <QScrollArea>

// The scrolling list or grid of the doll screens: no frame, no scroll bars (a phone shows none), one
// background colour, and a content widget that the screen lays its rows on by hand.
class DollListArea final : public QScrollArea
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DollListArea)
public:
    DollListArea(const QString &background, QWidget *parent = nullptr);
    ~DollListArea() override;

    QWidget *content() const { return m_content; }
    // Makes the content `height` high (at least the list's own height).
    void setContentHeight(int height);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *m_content;
};
