#include "platform/web/WebView.h"

#include "platform/core/AppConfig.h"
#include "platform/web/WebBridge.h"

#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QSslCertificate>
#include <QWebChannel>
#include <QWebEngineCertificateError>
#include <QWebEnginePage>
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

// The script put into every page: the channel's client library, then `JSApi` with one function per
// operation, each returning a promise of the operation's text result.
QString bridgeScript(const QStringList &names)
{
    QFile library(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    library.open(QIODevice::ReadOnly);
    const QString list =
        QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(names)).toJson(QJsonDocument::Compact));
    return QString::fromUtf8(library.readAll()) + QStringLiteral(R"JS(
;(function () {
  if (window.JSApi || typeof qt === 'undefined' || !qt.webChannelTransport) return;
  var bridge = new Promise(function (resolve) {
    new QWebChannel(qt.webChannelTransport, function (channel) { resolve(channel.objects.bridge); });
  });
  var api = {};
  %1.forEach(function (name) {
    api[name] = function (argument) {
      return bridge.then(function (object) {
        return new Promise(function (resolve) {
          object.call(name, argument === undefined ? null : argument, resolve);
        });
      });
    };
  });
  window.JSApi = Object.freeze(api);
})();
)JS")
                                                      .arg(list);
}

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
    m_bridge = new WebBridge([this] { return m_view->page()->url(); }, this);
    m_channel = new QWebChannel(this);
    m_channel->registerObject(QStringLiteral("bridge"), m_bridge);
    m_view->page()->setWebChannel(m_channel, QWebEngineScript::MainWorld);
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
    connect(m_view->page(), &QWebEnginePage::certificateError, this, &WebView::onCertificateError);
    setOperations({});
}

WebView::~WebView() = default;

void WebView::setOperations(const QHash<QString, Operation> &operations)
{
    m_bridge->setOperations(operations);
    QWebEngineScriptCollection &scripts = m_view->page()->scripts();
    for (const QWebEngineScript &old : scripts.find(QStringLiteral("JSApi")))
        scripts.remove(old);
    QWebEngineScript script;
    script.setName(QStringLiteral("JSApi"));
    script.setSourceCode(bridgeScript(m_bridge->operationNames()));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    // Frames of other origins inside a page get no bridge of their own.
    script.setRunsOnSubFrames(false);
    scripts.insert(script);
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
        m_view->page()->runJavaScript(source, [answer](const QVariant &result) { answer(result); });
    else
        m_view->page()->runJavaScript(source);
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
