#pragma once

#include "platform/ui/ViewController.h"

#include <QPointer>

#include <QLabel>

namespace clawplay {
class WebView;
}

// The web page screen. The opener sets the title and either the address of a page (one beginning with
// "/" names a page bundled with the program) or a plain text, and whether the screen was presented; then
// pushes or presents it. Pages run with the bridge of JSApi, answered only for the operator's own https
// pages and the bundled ones. The bar's back arrow dismisses a presented stack or pops the screen.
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
    // The second back operation (nothing invokes it): dismisses or pops this screen's own stack.
    void backButtonAction();

    // The text label (text views) or the web view and its busy indicator (page views).
    QLabel *contentLabel() const { return m_contentLabel; }
    clawplay::WebView *webview() const { return m_webview; }
    QWidget *indicatorView() const { return m_indicator; }

    // The bundled page for a local address ("/help.html" -> "qrc:/web/help.html"); invalid when the
    // address leaves the bundle or names no page.
    static QUrl bundledPage(const QString &localPath);

protected:
    void viewDidLoad() override;

private:
    void initViews(int top);
    void initStringViews();

    QString m_titleStr;
    QString m_url;
    QString m_textContent;
    bool m_isVrJump = false;
    QLabel *m_contentLabel = nullptr;
    clawplay::WebView *m_webview = nullptr;
    QLabel *m_indicator = nullptr;
};
