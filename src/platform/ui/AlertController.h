#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

class QLineEdit;
class QPushButton;

namespace clawplay {

// The phone's own alert, drawn inside the phone window: a centred card with a title, a message and its
// buttons, or an action sheet that rises from the bottom with a separate cancel row. It lies on the key
// window's overlay layer over a dimming view that covers the whole window, so while it is up nothing
// beneath it takes a tap or a key. Enter runs the default action, Escape the cancel action.
//
// Made with create(), given its actions, then shown; it closes itself (and is deleted) when one of its
// actions runs or dismiss() is called. The window holds it, so callers keep at most a QPointer.
class AlertController final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AlertController)

public:
    enum class Style { Alert, ActionSheet };
    enum class ActionRole { Default, Cancel, Destructive };

    // A new alert (a centred card) or action sheet (from the bottom) for the key window; not shown yet.
    static AlertController *create(const QString &title, const QString &message, Style style = Style::Alert);
    ~AlertController() override;

    // Actions appear in the order they are added, except the cancel action: on the left of two buttons,
    // at the bottom of a column, in the separate row of a sheet. A sheet without a cancel action gets one.
    void addAction(const QString &title, ActionRole role = ActionRole::Default,
                   std::function<void()> handler = {});
    // A text field under the message holding `text` (a question the player answers in words); an alert
    // card has at most one, and it has the focus while the alert is up. Before show().
    void addTextField(const QString &text = {});
    QLineEdit *textField() const { return m_textField; }
    // On the window's overlay layer, modal to the phone window; deletes itself when closed.
    void show();
    // Closes without running an action.
    void dismiss();

    // What is up, for the screens and tests that look at it.
    QString title() const { return m_title; }
    QString message() const { return m_message; }
    Style alertStyle() const { return m_style; }
    QStringList actionTitles() const;
    // The action buttons, in the order the actions were added.
    QList<QPushButton *> actionButtons() const;
    // The card, or the sheet's group of rows; nullptr before show().
    QWidget *panel() const { return m_panel; }
    // The alerts on screen in `window` (the key window when null), the one on top last.
    static QList<AlertController *> visibleAlerts(QWidget *window = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Action
    {
        QString title;
        ActionRole role = ActionRole::Default;
        std::function<void()> handler;
        QPushButton *button = nullptr;
    };

    AlertController(QWidget *window, const QString &title, const QString &message, Style style);
    void buildCard();
    void buildSheet();
    void layoutPanels();
    QPushButton *makeButton(QWidget *parent, int index, bool sheet);
    int defaultIndex() const;
    int cancelIndex() const;
    void trigger(int index);
    void close();
    bool isTopAlert() const;
    bool liesBelow(const QWidget *widget) const;

    QString m_title;
    QString m_message;
    Style m_style;
    std::vector<Action> m_actions;
    QWidget *m_panel = nullptr;
    QWidget *m_cancelPanel = nullptr;
    QLineEdit *m_textField = nullptr;
    QString m_textFieldText;
    bool m_hasTextField = false;
    QPointer<QWidget> m_previousFocus;
    bool m_shown = false;
    bool m_closed = false;
};

} // namespace clawplay
