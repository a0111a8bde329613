#include "platform/web/WebView.h"

#include "platform/core/AppConfig.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/LocalizedStrings.h"
#include "platform/web/WebBridge.h"

#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPointer>
#include <QSslCertificate>
#include <QWebChannel>
#include <QWebEngineCertificateError>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <unistd.h>

namespace clawplay {

namespace {

// Reads a certificate from its DER form; null when it cannot be read.
X509 *toX509(const QSslCertificate &certificate)
{
    const QByteArray der = certificate.toDer();
    const auto *data = reinterpret_cast<const unsigned char *>(der.constData());
    return d2i_X509(nullptr, &data, der.size());
}

// The two scripts put into every page. In an isolated world of its own, out of the page's reach: the
// channel's client library and a relay that passes each call on with the address of the document it runs
// in. In the page's world: `JSApi` with one function per operation, each handing its call to the relay
// through an event on the document and returning a promise of the text result. Only the relay holds the
// channel, so whatever a page's script does, a call carries its own document's address.
QString relayScript()
{
    QFile library(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    library.open(QIODevice::ReadOnly);
    return QString::fromUtf8(library.readAll()) + QStringLiteral(R"JS(
;(function () {
  if (typeof qt === 'undefined' || !qt.webChannelTransport) return;
  var bridge = new Promise(function (resolve) {
    new QWebChannel(qt.webChannelTransport, function (channel) { resolve(channel.objects.bridge); });
  });
  document.addEventListener('clawplay-bridge-call', function (event) {
    var call = null;
    try { call = JSON.parse(event.detail); } catch (e) { return; }
    if (!call || typeof call.id !== 'number' || typeof call.name !== 'string') return;
    var frame = document.location.href;
    bridge.then(function (object) {
      object.call(call.name, call.argument === undefined ? null : call.argument, frame, function (result) {
        document.dispatchEvent(new CustomEvent('clawplay-bridge-answer',
            {detail: JSON.stringify({id: call.id, result: typeof result === 'string' ? result : ''})}));
      });
    });
  });
})();
)JS");
}

QString apiScript(const QStringList &names)
{
    const QString list =
        QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(names)).toJson(QJsonDocument::Compact));
    return QStringLiteral(R"JS(
;(function () {
  if (window.JSApi) return;
  var pending = {};
  var next = 0;
  document.addEventListener('clawplay-bridge-answer', function (event) {
    var answer = null;
    try { answer = JSON.parse(event.detail); } catch (e) { return; }
    if (!answer || !pending.hasOwnProperty(answer.id)) return;
    var resolve = pending[answer.id];
    delete pending[answer.id];
    resolve(typeof answer.result === 'string' ? answer.result : '');
  });
  var api = {};
  %1.forEach(function (name) {
    api[name] = function (argument) {
      return new Promise(function (resolve) {
        var id = next++;
        pending[id] = resolve;
        document.dispatchEvent(new CustomEvent('clawplay-bridge-call',
            {detail: JSON.stringify({id: id, name: name, argument: argument === undefined ? null : argument})}));
      });
    };
  });
  window.JSApi = Object.freeze(api);
})();
)JS")
        .arg(list);
}

QWebEngineScript script(const QString &name, const QString &source, quint32 world)
{
    QWebEngineScript script;
    script.setName(name);
    script.setSourceCode(source);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(world);
    // The bridge belongs to the page itself: the frames inside it get none.
    script.setRunsOnSubFrames(false);
    return script;
}

// The view's page: its script dialogs are the phone's own alerts on the window, never desktop windows. An
// alert is shown and the page's script goes on. A confirm or a prompt must be answered before the page's
// script can go on (the engine asks for the answer there and then), so the page waits for the player's
// choice in a local event loop while the alert, modal to the phone window, is up.
class WebPage final : public QWebEnginePage
{
public:
    using QWebEnginePage::QWebEnginePage;

    bool isAsking() const { return m_asking; }
    // The view is going while a question is up: the question ends as cancelled, and the page deletes
    // itself once the engine has its answer.
    void abandon()
    {
        m_abandoned = true;
        if (m_alert)
            m_alert->dismiss();
    }

protected:
    void javaScriptAlert(const QUrl &, const QString &message) override
    {
        AlertController *alert = AlertController::create(QString(), message);
        alert->addAction(localizedString(QStringLiteral("ok")), AlertController::ActionRole::Default);
        alert->show();
    }

    bool javaScriptConfirm(const QUrl &, const QString &message) override
    {
        return ask(message, nullptr, nullptr);
    }

    bool javaScriptPrompt(const QUrl &, const QString &message, const QString &defaultValue,
                          QString *result) override
    {
        return ask(message, &defaultValue, result);
    }

private:
    bool ask(const QString &message, const QString *defaultValue, QString *result)
    {
        if (m_asking)
            return false;
        AlertController *alert = AlertController::create(QString(), message);
        if (defaultValue)
            alert->addTextField(*defaultValue);
        QEventLoop loop;
        bool accepted = false;
        alert->addAction(QStringLiteral("取消"), AlertController::ActionRole::Cancel,
                         [&loop] { loop.quit(); });
        alert->addAction(localizedString(QStringLiteral("ok")), AlertController::ActionRole::Default,
                         [&loop, &accepted, result, alert] {
                             accepted = true;
                             if (result && alert->textField())
                                 *result = alert->textField()->text();
                             loop.quit();
                         });
        // Closed without an answer (the view going, no window to show it on): cancelled.
        QObject::connect(alert, &QObject::destroyed, &loop, &QEventLoop::quit);
        m_alert = alert;
        m_asking = true;
        alert->show();
        if (m_alert)
            loop.exec();
        m_asking = false;
        if (m_alert)
            m_alert->dismiss();
        if (m_abandoned)
            deleteLater();
        return accepted;
    }

    QPointer<AlertController> m_alert;
    bool m_asking = false;
    bool m_abandoned = false;
};

} // namespace

void WebView::prepareEngine()
{
    // The engine's sandbox cannot run for the root user; it refuses to start without this.
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

WebView::WebView(QWidget *parent) : QWidget(parent)
{
    prepareEngine();
    m_view = new QWebEngineView(this);
    m_view->setObjectName(QStringLiteral("webEngineView"));
    // A phone has no menu on a long press of a page.
    m_view->setContextMenuPolicy(Qt::NoContextMenu);
    m_page = new WebPage(QWebEngineProfile::defaultProfile(), m_view);
    m_view->setPage(m_page);
    m_bridge = new WebBridge(this);
    m_channel = new QWebChannel(this);
    m_channel->registerObject(QStringLiteral("bridge"), m_bridge);
    m_page->setWebChannel(m_channel, QWebEngineScript::ApplicationWorld);
    connect(m_view, &QWebEngineView::loadStarted, this, [this] {
        m_loading = true;
        emit navigationStarted();
    });
    connect(m_view, &QWebEngineView::loadFinished, this, [this](bool ok) {
        m_loading = false;
        emit navigationFinished(ok);
        if (ok)
            emit scriptContextReady();
    });
    connect(m_view, &QWebEngineView::titleChanged, this, &WebView::titleChanged);
    connect(m_page, &QWebEnginePage::certificateError, this, &WebView::onCertificateError);
    setOperations({});
}

WebView::~WebView()
{
    auto *page = static_cast<WebPage *>(m_page.data());
    if (page && page->isAsking()) {
        // A script dialog of the page is waiting for its answer further up the stack: the page outlives
        // the view until it has returned, then deletes itself.
        page->setWebChannel(nullptr);
        page->setParent(nullptr);
        page->abandon();
    }
}

void WebView::setOperations(const QHash<QString, Operation> &operations)
{
    m_bridge->setOperations(operations);
    QWebEngineScriptCollection &scripts = m_page->scripts();
    for (const QString &name : {QStringLiteral("JSApi"), QStringLiteral("JSApiRelay")}) {
        for (const QWebEngineScript &old : scripts.find(name))
            scripts.remove(old);
    }
    scripts.insert(script(QStringLiteral("JSApiRelay"), relayScript(), QWebEngineScript::ApplicationWorld));
    scripts.insert(
        script(QStringLiteral("JSApi"), apiScript(m_bridge->operationNames()), QWebEngineScript::MainWorld));
}

void WebView::setOriginCheck(OriginCheck check)
{
    m_bridge->setOriginCheck(std::move(check));
}

void WebView::loadUrl(const QUrl &url)
{
    m_view->load(url);
}

void WebView::loadHtml(const QString &html, const QUrl &baseUrl)
{
    m_view->setHtml(html, baseUrl);
}

void WebView::callHandler(const QString &name, const QJsonArray &arguments,
                          std::function<void(const QVariant &)> answer)
{
    const QString nameJson =
        QString::fromUtf8(QJsonDocument(QJsonArray{name}).toJson(QJsonDocument::Compact));
    const QString args = QString::fromUtf8(QJsonDocument(arguments).toJson(QJsonDocument::Compact));
    const QString source =
        QStringLiteral("(function () { var f = window[%1[0]];"
                       " return typeof f === 'function' ? f.apply(window, %2) : undefined; })()")
            .arg(nameJson, args);
    if (answer)
        m_page->runJavaScript(source, [answer](const QVariant &result) { answer(result); });
    else
        m_page->runJavaScript(source);
}

QUrl WebView::url() const
{
    return m_view->url();
}

QString WebView::title() const
{
    return m_view->title();
}

int WebView::answeredCalls() const
{
    return m_bridge->answered();
}

int WebView::refusedCalls() const
{
    return m_bridge->refused();
}

void WebView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_view->setGeometry(rect());
}

void WebView::onCertificateError(const QWebEngineCertificateError &error)
{
    QWebEngineCertificateError answer = error;
    const QString caFile = AppConfig::instance().value(QStringLiteral("tls/caFile"));
    if (answer.isOverridable() && isIssuedByAuthority(answer.certificateChain(), answer.url().host(), caFile))
        answer.acceptCertificate();
    else
        answer.rejectCertificate();
}

bool WebView::isIssuedByAuthority(const QList<QSslCertificate> &chain, const QString &host,
                                  const QString &caFile)
{
    if (chain.isEmpty() || host.isEmpty() || caFile.isEmpty())
        return false;
    const QList<QSslCertificate> authorities = QSslCertificate::fromPath(caFile, QSsl::Pem);
    if (authorities.isEmpty())
        return false;
    X509_STORE *store = X509_STORE_new();
    STACK_OF(X509) *intermediates = sk_X509_new_null();
    X509 *leaf = toX509(chain.first());
    X509_STORE_CTX *context = X509_STORE_CTX_new();
    bool trusted = false;
    if (store && intermediates && leaf && context) {
        for (const QSslCertificate &authority : authorities) {
            if (X509 *x509 = toX509(authority)) {
                X509_STORE_add_cert(store, x509);
                X509_free(x509);
            }
        }
        for (qsizetype i = 1; i < chain.size(); ++i) {
            if (X509 *x509 = toX509(chain.at(i)); x509 && !sk_X509_push(intermediates, x509))
                X509_free(x509);
        }
        if (X509_STORE_CTX_init(context, store, leaf, intermediates) == 1) {
            X509_VERIFY_PARAM *param = X509_STORE_CTX_get0_param(context);
            const bool isAddress = !QHostAddress(host).isNull();
            const QByteArray name = host.toUtf8();
            const int named = isAddress ? X509_VERIFY_PARAM_set1_ip_asc(param, name.constData())
                                        : X509_VERIFY_PARAM_set1_host(param, name.constData(), name.size());
            trusted = named == 1 && X509_verify_cert(context) == 1;
        }
    }
    X509_STORE_CTX_free(context);
    X509_free(leaf);
    sk_X509_pop_free(intermediates, X509_free);
    X509_STORE_free(store);
    return trusted;
}

} // namespace clawplay
