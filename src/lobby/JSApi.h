#pragma once

#include "platform/web/WebView.h"

#include <QHash>
#include <QJsonValue>
#include <QString>

// The operations the operator's pages call through the web page screen's bridge: "getUserData" (the
// player's identity and device facts as JSON text), "callPage" (opens one of a fixed list of screens by
// class name), "gotoMyInvitationCode" (opens the invitation page) and "callWeb" (nothing).
class JSApi final
{
public:
    JSApi() = delete;

    // The class names "callPage" opens.
    static const QStringList &pageNames();
    static QString getUserData(const QJsonValue &argument);
    static QString callPage(const QJsonValue &argument);
    static QString gotoMyInvitationCode(const QJsonValue &argument);
    static QString callWeb(const QJsonValue &argument);

    // The four operations by the names pages use.
    static QHash<QString, clawplay::WebView::Operation> operations();
    // Pages that may call them: the program's own bundled pages and the operator's own https pages.
    static bool isTrustedPage(const QUrl &url);
};
