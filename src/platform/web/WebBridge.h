#pragma once

#include <QHash>
#include <QJsonValue>
#include <QObject>
#include <QUrl>

#include <functional>

namespace clawplay {

// The object the web channel publishes to pages: one generic call by operation name, answered only for
// pages the origin check accepts. Lives and is called on the main thread.
class WebBridge final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WebBridge)
public:
    using Operation = std::function<QString(const QJsonValue &argument)>;

    WebBridge(std::function<QUrl()> pageUrl, QObject *parent = nullptr);
    ~WebBridge() override;

    void setOperations(const QHash<QString, Operation> &operations) { m_operations = operations; }
    QStringList operationNames() const { return m_operations.keys(); }
    void setOriginCheck(std::function<bool(const QUrl &)> check) { m_originCheck = std::move(check); }

    // Called by pages: the operation's text result, or the empty text when the page may not call it.
    Q_INVOKABLE QString call(const QString &name, const QJsonValue &argument);

    int answered() const { return m_answered; }
    int refused() const { return m_refused; }

private:
    std::function<QUrl()> m_pageUrl;
    std::function<bool(const QUrl &)> m_originCheck;
    QHash<QString, Operation> m_operations;
    int m_answered = 0;
    int m_refused = 0;
};

} // namespace clawplay
