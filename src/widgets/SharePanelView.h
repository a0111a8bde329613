#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QPushButton;

// The share panel: a white strip that slides up from under the bottom edge of the screen with one button
// per share target (WeChat, WeChat moments, Weibo, QQ, QQ zone; tagged 30000 to 30004) and "取消", or,
// when sharing is not open, the small panel "暂未开放，敬请期待" with "取消" alone. The lobby's share page
// and the room's share after a win use it; the owner decides what is shared (shareTo).
class SharePanelView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SharePanelView)
public:
    struct Target
    {
        QString picture;
        QString label;
        int tag = 0;
        QString event; // the analytics event of a share to it
    };
    enum Tag { WeChatTag = 30000, MomentsTag = 30001, WeiboTag = 30002, QQTag = 30003, QZoneTag = 30004 };

    // The targets on offer, in order: WeChat and moments always; Weibo and the two QQ targets only when
    // their application id is known and the application is installed.
    static QList<Target> availableTargets();
    // The full panel needs sharing switched on ("myShare") and WeChat installed.
    static bool fullPanelAvailable();
    // Shares to the target of `tag` (after its analytics event); the outcome is not observed. Any other
    // tag does nothing. Weibo carries the link at the end of its text too.
    static void shareTo(int tag, const QString &text, const QString &picture, const QString &title,
                        const QString &link);

    SharePanelView(bool full, const QList<Target> &targets, int screenWidth, QWidget *parent = nullptr);
    ~SharePanelView() override;

    bool isFull() const { return m_full; }
    QList<QPushButton *> shareButtons() const { return m_buttons; }
    QPushButton *buttonWithTag(int tag) const;
    QPushButton *cancelButton() const { return m_cancel; }

    // Puts the panel just under the bottom edge of a screen `screenHeight` high and moves it up by its
    // own height over half a second.
    void slideIn(int screenHeight);

    static constexpr int kFullHeight = 152;
    static constexpr int kSmallHeight = 80;

signals:
    void shareTapped(int tag);
    void cancelTapped();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_full;
    QList<QPushButton *> m_buttons;
    QPushButton *m_cancel = nullptr;
};
