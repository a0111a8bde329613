#pragma once

#include <QHash>
#include <QJsonValue>
#include <QObject>
#include <QUrl>

#include <functional>

namespace clawplay {

// The object the web channel publishes to the program's own script in each page: one generic call by
// operation name, answered only when the origin check accepts the address of the document that calls.
// That address comes from the script's isolated world, where the page's own scripts cannot reach or change
// it; the page never sees the channel itself. Lives and is called on the main thread.
class WebBridge final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WebBridge)
public:
    using Operation = std::function<QString(const QJsonValue &argument)>;

    explicit WebBridge(QObject *parent = nullptr);
    ~WebBridge() override;

    void setOperations(const QHash<QString, Operation> &operations) { m_operations = operations; }
    QStringList operationNames() const { return m_operations.keys(); }
    void setOriginCheck(std::function<bool(const QUrl &)> check) { m_originCheck = std::move(check); }

    // Called for a document at `frameUrl`: the operation's text result, or the empty text when that
    // document may not call it.
    Q_INVOKABLE QString call(const QString &name, const QJsonValue &argument, const QString &frameUrl);

    int answered() const { return m_answered; }
    int refused() const { return m_refused; }

private:
    std::function<bool(const QUrl &)> m_originCheck;
    QHash<QString, Operation> m_operations;
    int m_answered = 0;
    int m_refused = 0;
};

} // namespace clawplay
