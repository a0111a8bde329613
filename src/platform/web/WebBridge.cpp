#include "platform/web/WebBridge.h"

namespace clawplay {

WebBridge::WebBridge(std::function<QUrl()> pageUrl, QObject *parent)
    : QObject(parent), m_pageUrl(std::move(pageUrl))
{
}

WebBridge::~WebBridge() = default;

QString WebBridge::call(const QString &name, const QJsonValue &argument)
{
    // The page asking is the view's page as it is now: a call from a page that has since been replaced
    // is judged by the page that replaced it.
    const QUrl page = m_pageUrl ? m_pageUrl() : QUrl();
    const auto operation = m_operations.constFind(name);
    if (!m_originCheck || !m_originCheck(page) || operation == m_operations.constEnd() || !*operation) {
        ++m_refused;
        return {};
    }
    ++m_answered;
    return (*operation)(argument);
}

} // namespace clawplay
