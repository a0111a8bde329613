#pragma once

#include "BackendProcess.h"
#include "Screenshots.h"

#include "dolls/DollImage.h"
#include "platform/ui/Animations.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "services/DataUtil.h"
#include "services/MyDataService.h"
#include "widgets/ScreenRotationViewController.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTest>

#include <memory>

// The doll screens against the real local back-end: a signed-in session of the test player ("10001"),
// the client's addresses pointed at the back-end, and one phone window whose navigation stack holds a
// blank root screen that the tests push the screens on.
class DollsHarness final
{
public:
    static constexpr const char *kPlayer = "10001";
    static constexpr const char *kOtherPlayer = "10002";

    // Call from initTestCase() (the stores' home is the test's own, from CLAWPLAY_LAUNCH_TEST_MAIN).
    bool start()
    {
        clawplay::Animations::setEnabled(false);
        return m_backend.start();
    }

    // Call from init(): a fresh back-end state, a new session, a new window.
    void reset()
    {
        // Some screens (the sign-in choice) turn animations back on.
        clawplay::Animations::setEnabled(false);
        m_window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_backend.reset();
        m_backend.clearFaults();
        signIn(QString::fromLatin1(kPlayer));
        clawplay::DataUtil::setServerPath(m_backend.apiBase());
        clawplay::DataUtil::setAvatarPath(m_backend.httpBase() + QStringLiteral("/images/"));
        m_window = std::make_unique<clawplay::Window>();
        m_nav = new ScreenRotationViewController(new clawplay::ViewController);
        m_nav->setNavigationBarHidden(true);
        m_window->setRootViewController(m_nav);
        m_window->show();
        m_backend.requests(true);
    }

    void signIn(const QString &userId)
    {
        const QJsonObject session = m_backend.createSession(userId);
        clawplay::DataUtil::setUserID(userId);
        clawplay::DataUtil::setUuid(session.value(QStringLiteral("uuid")).toString());
    }

    BackendProcess &backend() { return m_backend; }
    clawplay::Window *window() const { return m_window.get(); }
    ScreenRotationViewController *nav() const { return m_nav; }
    clawplay::ViewController *top() const { return m_nav ? m_nav->topViewController() : nullptr; }

    void push(clawplay::ViewController *screen)
    {
        m_nav->pushViewController(screen, false);
        screen->finishTransition();
    }

    // Types `text` into `widget` a character at a time, as a keyboard (or input method) would.
    static void typeText(QWidget *widget, const QString &text)
    {
        for (const QChar ch : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(widget, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(widget, &release);
        }
    }

    // A click where a player would tap: the widget under the point gets it, as on screen.
    bool tapAt(QPoint point)
    {
        QWidget *target = m_window->childAt(point);
        if (!target)
            return false;
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(m_window.get(), point));
        return true;
    }
    // Taps the centre of `widget` through the window, when the widget is what the window shows there.
    bool tap(QWidget *widget)
    {
        if (!widget || !widget->isVisible())
            return false;
        const QPoint centre = widget->mapTo(m_window.get(), widget->rect().center());
        QWidget *under = m_window->childAt(centre);
        if (under != widget && !widget->isAncestorOf(under))
            return false;
        return tapAt(centre);
    }
    // The part of `widget` the window shows (its rectangle clipped by its ancestors), in window points.
    QRect visibleRect(QWidget *widget) const
    {
        if (!widget || !widget->isVisible())
            return {};
        QRect area(widget->mapTo(m_window.get(), QPoint(0, 0)), widget->size());
        for (QWidget *up = widget->parentWidget(); up && up != m_window.get(); up = up->parentWidget())
            area &= QRect(up->mapTo(m_window.get(), QPoint(0, 0)), up->size());
        return area & m_window->rect();
    }

    // Requests the back-end saw on an API path since the last clear, with their bodies.
    QJsonArray bodiesTo(const QString &apiPath)
    {
        QJsonArray bodies;
        for (const QJsonValue &request : m_backend.requestsTo(QStringLiteral("/api/") + apiPath))
            bodies.append(request.toObject().value(QStringLiteral("body")));
        return bodies;
    }

    // A doll won in a game, added the way the game server adds it.
    QJsonObject winDoll(const QString &userId, const QString &catalogueId)
    {
        return m_backend.control(QStringLiteral("dolls/won"), {{QStringLiteral("userId"), userId},
                                                               {QStringLiteral("dollId"), catalogueId}});
    }

    QJsonObject user(const QString &userId)
    {
        for (const QJsonValue &value : m_backend.state().value(QStringLiteral("users")).toArray()) {
            if (value.toObject().value(QStringLiteral("userId")).toString() == userId)
                return value.toObject();
        }
        return {};
    }
    void setBalance(const QString &userId, int coins, int points)
    {
        QJsonArray users = m_backend.state().value(QStringLiteral("users")).toArray();
        for (int i = 0; i < users.size(); ++i) {
            QJsonObject record = users.at(i).toObject();
            if (record.value(QStringLiteral("userId")).toString() != userId)
                continue;
            record.insert(QStringLiteral("coins"), coins);
            record.insert(QStringLiteral("points"), points);
            users.replace(i, record);
        }
        m_backend.setState({{QStringLiteral("users"), users}});
    }
    QJsonObject wonDoll(const QString &id)
    {
        for (const QJsonValue &value : m_backend.state().value(QStringLiteral("wonDolls")).toArray()) {
            if (value.toObject().value(QStringLiteral("id")).toString() == id)
                return value.toObject();
        }
        return {};
    }

    // The reply of a server that ignores the page size: `rows` stored dolls in one page ("dollList" under
    // "data", the total and "totalPage" 1), or as many game records ("data" itself) when `records`.
    static QByteArray oversizedListReply(int rows, bool records)
    {
        QJsonArray list;
        for (int i = 0; i < rows; ++i) {
            list.append(QJsonObject{{QStringLiteral("dollId"), 1001 + i},
                                    {QStringLiteral("dollName"), QStringLiteral("小黄鸭%1").arg(i + 1)},
                                    {QStringLiteral("dollPic"), QStringLiteral("dolls/D102.svg")},
                                    {QStringLiteral("coinValue"), 20},
                                    {QStringLiteral("createTime"), QStringLiteral("2026-12-01 20:15:32")},
                                    {QStringLiteral("shippingStatus"), 1},
                                    {QStringLiteral("catchStatus"), QStringLiteral("2")}});
        }
        const QJsonValue data =
            records ? QJsonValue(list)
                    : QJsonValue(QJsonObject{{QStringLiteral("nickname"), QStringLiteral("测试玩家")},
                                             {QStringLiteral("catchCount"), rows},
                                             {QStringLiteral("dollList"), list}});
        return QJsonDocument(QJsonObject{{QStringLiteral("status"), QStringLiteral("OK")},
                                         {QStringLiteral("totalPage"), 1},
                                         {QStringLiteral("iTotalDisplayRecords"), rows},
                                         {QStringLiteral("data"), data}})
            .toJson(QJsonDocument::Compact);
    }

    // Saves the window once the pictures asked for have arrived (or failed).
    void shoot(const QString &name)
    {
        QTRY_COMPARE_WITH_TIMEOUT(DollImage::pendingLoads(), 0, 10000);
        saveScreenshot(m_window.get(), name);
    }

private:
    BackendProcess m_backend;
    std::unique_ptr<clawplay::Window> m_window;
    ScreenRotationViewController *m_nav = nullptr;
};
