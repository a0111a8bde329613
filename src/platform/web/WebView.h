#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonValue>
#include <QPointer>
#include <QSslCertificate>
#include <QUrl>
#include <QWidget>

#include <functional>

class QWebChannel;
class QWebEngineCertificateError;
class QWebEnginePage;
class QWebEngineView;

namespace clawplay {

class WebBridge;

// A web view over Qt WebEngine with a JavaScript bridge. Pages reach the program's operations through
// the object `JSApi` that the view puts into every page: `JSApi.<name>(argument)` calls the operation of
// that name with the one argument and gives a promise of its text result. Operations run on the main
// thread, and only for a document whose own address the origin check accepts at the time of the call; for
// any other document a call does nothing and its result is the empty text.
//
// A page's alert, confirm and prompt are the phone's own alerts on the window.
//
// Certificates of https pages are checked as usual; a certificate issued by the authority of the setting
// "tls/caFile" (a back-end with its own authority) is accepted too, for the host it names.
class WebView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WebView)
public:
    using Operation = std::function<QString(const QJsonValue &argument)>;
    using OriginCheck = std::function<bool(const QUrl &pageUrl)>;

    explicit WebView(QWidget *parent = nullptr);
    ~WebView() override;

    // The operations pages may call, by the names pages use. Set before the first load.
    void setOperations(const QHash<QString, Operation> &operations);
    // Which page addresses may call the operations (none by default).
    void setOriginCheck(OriginCheck check);

    void loadUrl(const QUrl &url);
    void loadHtml(const QString &html, const QUrl &baseUrl);
    // Calls the page's function `name` with `arguments` when the page defines one; `answer` gets its
    // result (invalid when there was none).
    void callHandler(const QString &name, const QJsonArray &arguments,
                     std::function<void(const QVariant &)> answer = {});

    QUrl url() const;
    QString title() const;
    bool isLoading() const { return m_loading; }
    QWebEngineView *engineView() const { return m_view; }
    // Calls the bridge has answered and refused, for tests.
    int answeredCalls() const;
    int refusedCalls() const;

    // Whether `chain` (leaf first) is issued for `host` by the authority in the PEM file `caFile`.
    static bool isIssuedByAuthority(const QList<QSslCertificate> &chain, const QString &host,
                                    const QString &caFile);
    // Sets what Qt WebEngine needs before its first use (no sandbox where it cannot run, as root).
    static void prepareEngine();

signals:
    void navigationStarted();
    void navigationFinished(bool ok);
    // The page's script context is ready (after each load).
    void scriptContextReady();
    void titleChanged(const QString &title);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void onCertificateError(const QWebEngineCertificateError &error);

    QWebEngineView *m_view = nullptr;
    QPointer<QWebEnginePage> m_page; // ours; outlives the view while a script dialog of it is up
    QWebChannel *m_channel = nullptr;
    WebBridge *m_bridge = nullptr;
    bool m_loading = false;
};

} // namespace clawplay
