#pragma once

#include "platform/ui/ViewController.h"

class QLabel;

// The web page screen, as far as the screens that open it need it today: the opener sets the title, the
// address (or a plain text) and whether the screen was presented; the bar's back arrow then dismisses the
// presented stack or pops the screen. The page itself is shown by the lobby's web view when that lands;
// until then the screen shows the address as plain text.
class WebCtrl final : public clawplay::ViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WebCtrl)
public:
    explicit WebCtrl(QWidget *parent = nullptr);
    ~WebCtrl() override;

    QString titleStr() const { return m_titleStr; }
    void setTitleStr(const QString &titleStr) { m_titleStr = titleStr; }
    QString url() const { return m_url; }
    void setUrl(const QString &url) { m_url = url; }
    QString textContent() const { return m_textContent; }
    void setTextContent(const QString &text) { m_textContent = text; }
    bool isVrJump() const { return m_isVrJump; }
    void setIsVrJump(bool isVrJump) { m_isVrJump = isVrJump; }

    // The bar's back action.
    void backAction();
    QLabel *contentLabel() const { return m_contentLabel; }

protected:
    void viewDidLoad() override;

private:
    QString m_titleStr;
    QString m_url;
    QString m_textContent;
    bool m_isVrJump = false;
    QLabel *m_contentLabel = nullptr;
};
