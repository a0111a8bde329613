#include "platform/web/WebBridge.h"

namespace clawplay {

WebBridge::WebBridge(QObject *parent) : QObject(parent) {}

WebBridge::~WebBridge() = default;

QString WebBridge::call(const QString &name, const QJsonValue &argument, const QString &frameUrl)
{
    // Judged by the calling document's own address (scheme, host and port), never by the page the view
    // shows by the time the call arrives: a document being left must not borrow its successor's rights.
    const QUrl frame(frameUrl);
    const auto operation = m_operations.constFind(name);
    if (!m_originCheck || !frame.isValid() || !m_originCheck(frame) || operation == m_operations.constEnd() ||
        !*operation) {
        ++m_refused;
        return {};
    }
    ++m_answered;
    return (*operation)(argument);
}

} // namespace clawplay
