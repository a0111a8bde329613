/*
 * Shows either a web page or a plain text, below a navigation bar when its stack provides one. The
 * choice is made once, in viewDidLoad, so title, address and text have to be set before it runs. A
 * page view creates the web view and its busy indicator, a text view only the label, and the
 * pointers of the other kind stay null. Both back operations read m_isVrJump when they run to
 * choose between dismissing and popping.
 */
#include "lobby/WebCtrl.h"

#include "lobby/JSApi.h"
#include "platform/ui/Animations.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/NamedImage.h"
#include "platform/ui/ScreenMetrics.h"
#include "platform/web/WebView.h"
#include "services/RavaveTools.h"
#include "widgets/ScreenRotationViewController.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QLabel>
#include <QPointer>

using namespace clawplay;

WebCtrl::WebCtrl(QWidget *parent) : ViewController(parent) {}

WebCtrl::~WebCtrl() = default;

QUrl WebCtrl::bundledPage(const QString &localPath)
{
    // Cleaning resolves inner steps first: "/a/../help.html" becomes "/help.html" and is looked up
    // as ":/web/help.html". Any ".." still present is refused, even inside a file name.
    const QString clean = QDir::cleanPath(localPath);
    if (!clean.startsWith(QLatin1Char('/')) || clean.contains(QLatin1String("..")))
        return {};
    const QString resource = QStringLiteral(":/web") + clean;
    // A folder or a missing file gives the invalid URL. A query such as "?a=1" would count as part
    // of the file name here.
    if (!QFileInfo(resource).isFile())
        return {};
    return QUrl(QStringLiteral("qrc:/web") + clean);
}

void WebCtrl::viewDidLoad()
{
    setObjectName(QStringLiteral("WebCtrl"));
    setBackgroundColor(QColor(0xee, 0xee, 0xee));
    int top = 0;
    if (auto *navigation = qobject_cast<ScreenRotationViewController *>(navigationController())) {
        navigation->initVCNavigationBar(m_titleStr);
        top = ScreenRotationViewController::kBarHeight;
        // The navigation controller can outlive this screen, so its back handler checks a guarded
        // pointer instead of holding a bare one.
        QPointer<WebCtrl> guard(this);
        navigation->setLeftBtnEventBlock([guard] {
            if (guard)
                guard->backAction();
        });
    }
    // An address that was never set is a null QString; one set to an empty but non-null string
    // still takes the page branch.
    if (!m_url.isNull())
        initViews(top);
    else
        initStringViews();
}

void WebCtrl::initViews(int top)
{
    const ScreenMetrics &screen = ScreenMetrics::current();
    m_webview = new WebView(this);
    m_webview->setObjectName(QStringLiteral("webview"));
    m_webview->setGeometry(0, top, screen.width, screen.height - 64);
    // The operations, origin check and signal connections are in place before the load at the end,
    // so the first navigation already has them.
    m_webview->setOperations(JSApi::operations());
    m_webview->setOriginCheck(&JSApi::isTrustedPage);
    m_indicator = new QLabel(this);
    m_indicator->setObjectName(QStringLiteral("idicatorView"));
    m_indicator->setPixmap(NamedImage::pixmap(QStringLiteral("Load.png"), QSize(30, 30)));
    m_indicator->setGeometry(screen.width / 2 - 15, (screen.height - 64) / 2 - 15, 30, 30);
    m_indicator->hide();
    connect(m_webview, &WebView::navigationStarted, this, [this] {
        m_indicator->show();
        m_indicator->raise();
        Animations::startRotating(m_indicator);
    });
    connect(m_webview, &WebView::navigationFinished, this, [this](bool) {
        Animations::stopRotating(m_indicator);
        m_indicator->hide();
    });
    connect(m_webview, &WebView::scriptContextReady, this, [this] {
        m_webview->callHandler(QStringLiteral("addValue"), QJsonArray{1, QStringLiteral("hello")});
    });
    if (m_url.startsWith(QLatin1Char('/'))) {
        // Local pages come from the program's own resources only, never from a path on the disk.
        const QUrl page = bundledPage(m_url);
        if (page.isValid())
            m_webview->loadUrl(page);
        else
            m_webview->loadHtml(QString(), QUrl(QStringLiteral("qrc:/web/")));
    } else {
        m_webview->loadUrl(QUrl(m_url));
    }
}

void WebCtrl::initStringViews()
{
    const int width = ScreenMetrics::current().width;
    m_contentLabel = new QLabel(this);
    m_contentLabel->setObjectName(QStringLiteral("webContentLabel"));
    m_contentLabel->setTextFormat(Qt::PlainText);
    m_contentLabel->setFont(systemFont(15));
    m_contentLabel->setStyleSheet(QStringLiteral("color: #6c6c6c;"));
    m_contentLabel->setText(m_textContent);
    const bool centred = m_textContent == QLatin1String("暂无消息详情");
    m_contentLabel->setAlignment(centred ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignVCenter));
    // At a screen width of 375 the text gets at most 335; a centred text 100 wide starts at 137.
    const int textWidth = qMin(width - 40, m_contentLabel->sizeHint().width());
    m_contentLabel->setGeometry(centred ? (width - textWidth) / 2 : 20, 84, textWidth, 17);
}

void WebCtrl::backAction()
{
    // Acts on the stack of the topmost screen, which need not be this one, and turns to this
    // screen's own stack only when there is no topmost screen.
    ViewController *top = RavaveTools::theTopviewControler();
    NavigationController *navigation = top ? top->navigationController() : navigationController();
    if (m_isVrJump) {
        if (navigation)
            navigation->dismissViewControllerAnimated(true);
        else
            dismissViewControllerAnimated(true);
    } else if (navigation) {
        navigation->popViewControllerAnimated(true);
    }
}

void WebCtrl::backButtonAction()
{
    // Unlike backAction, this looks only at the screen's own stack and does nothing without one.
    NavigationController *navigation = navigationController();
    if (!navigation)
        return;
    if (m_isVrJump)
        navigation->dismissViewControllerAnimated(true);
    else
        navigation->popViewControllerAnimated(true);
}
