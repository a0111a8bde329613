#pragma once

#include <QJsonArray>
#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;

namespace clawplay {

// A notice or gift dialog card: a coloured band with a picture and a ribbon holding the title, then
// either two notice lines or a row of gift pictures with their counts, and one button that runs
// pushEventBlock. Gifts: objects with "giftImg" (a picture path under the picture base address) and
// "giftNum" (the count).
class PushAlertView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PushAlertView)

public:
    PushAlertView(const QRect &frame, bool isPushAlert, const QJsonArray &giftArrInfo,
                  QWidget *parent = nullptr);

    QString title() const { return m_title; }
    void setTitle(const QString &title);
    QString s1() const { return m_s1; }
    void setS1(const QString &text);
    QString s2() const { return m_s2; }
    void setS2(const QString &text);
    void setPushEventBlock(std::function<void()> block) { m_pushEventBlock = std::move(block); }

    QLabel *tipLabel() const { return m_tipLabel; }
    QLabel *label1() const { return m_label1; }
    QLabel *label2() const { return m_label2; }
    QPushButton *button() const { return m_button; }
    QList<QLabel *> giftViews() const { return m_giftViews; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void initViews();
    void addGiftRow(int top);
    void layoutTexts();

    bool m_isPushAlert;
    QJsonArray m_giftInfoArr;
    QString m_title;
    QString m_s1;
    QString m_s2;
    std::function<void()> m_pushEventBlock;
    QLabel *m_tipLabel = nullptr;
    QLabel *m_label1 = nullptr;
    QLabel *m_label2 = nullptr;
    QPushButton *m_button = nullptr;
    QList<QLabel *> m_giftViews;
};

} // namespace clawplay
