/*
 * Filters analytics parameters through an allow-list, so that a field nobody has listed is not
 * passed on. A table built on first use maps event names to the shapes of their fields and holds
 * extra shapes for two kinds of sender. A lookup merges the sender's fields with the event's own
 * and copies only matching names, going down into nested objects and lists. To let a new field
 * through, it has to be added to the table; otherwise it is dropped without a message.
 */
#include "services/AnalyticsEvents.h"

#include <QHash>
#include <QJsonArray>
#include <QStringList>

#include <initializer_list>
#include <memory>

namespace clawplay {

namespace {

// The documented fields of an object: each name, with the fields of its own objects when it holds any
// (none: a value).
struct Shape
{
    // Under a name with a null pointer a plain value passes but an object is dropped.
    QHash<QString, std::shared_ptr<const Shape>> fields;
};
using ShapePtr = std::shared_ptr<const Shape>;

// Nested names are inserted last, so a name given in both lists ends up with its nested shape.
ShapePtr shape(std::initializer_list<const char *> names,
               std::initializer_list<std::pair<const char *, ShapePtr>> nested = {})
{
    auto made = std::make_shared<Shape>();
    for (const char *name : names)
        made->fields.insert(QString::fromUtf8(name), nullptr);
    for (const auto &[name, inner] : nested)
        made->fields.insert(QString::fromUtf8(name), inner);
    return made;
}

// Works on a copy, so the base can be extended several times without the results affecting each
// other; the nested shapes are shared. A name the base already has is reset to a plain value, even
// if it was nested before.
ShapePtr with(const ShapePtr &base, std::initializer_list<const char *> names)
{
    auto made = std::make_shared<Shape>(*base);
    for (const char *name : names)
        made->fields.insert(QString::fromUtf8(name), nullptr);
    return made;
}

// Declared ahead because the two functions call each other for nested objects.
QJsonValue documentedValue(const QJsonValue &value, const ShapePtr &inner);

QJsonObject documentedObject(const QJsonObject &object, const Shape &shape)
{
    QJsonObject kept;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const auto field = shape.fields.constFind(it.key());
        if (field == shape.fields.cend())
            continue;
        // Undefined is the signal for a value that must not be kept, which differs from a JSON
        // null: a null is an ordinary value and stays.
        const QJsonValue value = documentedValue(it.value(), *field);
        if (!value.isUndefined())
            kept.insert(it.key(), value);
    }
    return kept;
}

// A value as documented: an object only where fields are documented for it; a list item by item.
QJsonValue documentedValue(const QJsonValue &value, const ShapePtr &inner)
{
    // An object without a shape is dropped whole, since none of its fields has been listed.
    if (value.isObject())
        return inner ? QJsonValue(documentedObject(value.toObject(), *inner))
                     : QJsonValue(QJsonValue::Undefined);
    if (value.isArray()) {
        QJsonArray kept;
        for (const QJsonValue &item : value.toArray()) {
            // Items are judged by the shape of the list's own name: with no nested shape, a list
            // of 1 and an object becomes a list of 1. The undefined result has to be skipped, as
            // appending it would store a null in its place.
            const QJsonValue documented = documentedValue(item, inner);
            if (!documented.isUndefined())
                kept.append(documented);
        }
        return kept;
    }
    // Text, numbers, bools and null pass even where a nested shape is listed; the shape restricts
    // objects only.
    return value;
}

struct Table
{
    QHash<QString, ShapePtr> events;
    ShapePtr operation; // added by sendOPMessage
    ShapePtr failure;   // added by the failure senders
};

const Table &table()
{
    // The lambda runs once, on the first call, and the language makes that initialization
    // thread-safe. The table is const afterwards, so later calls only read it.
    static const Table made = [] {
        Table t;
        t.operation = shape({"userName", "userId", "currentDate", "networkState", "ChatSocketState"});
        t.failure = shape({"currentDate", "networkState"});
        // The common parameters of every request, less the session token.
        const ShapePtr request = shape({"countryCode", "channel", "deviceId", "version", "userId", "osName",
                                        "mobileModel", "versionCode"});
        // The sign-in reply, less the session token.
        const ShapePtr signIn =
            shape({"userId", "userName", "nickName", "avatar", "coins", "scores", "newLevel", "needWealth",
                   "invitationCode", "cellPhone", "invited", "isUserWeekStar"},
                  {{"userRewardInfo", shape({"loginReward"})}});
        const ShapePtr errors = shape({"errorCode", "errorMessage"});
        const ShapePtr reply = shape({"status"}, {{"data", signIn}, {"error", errors}});
        // The coin order and the pay-server order, less the pay identifier and the signature.
        const ShapePtr coinOrder = with(request, {"coinNumber", "orderChannel", "title", "amount"});
        const ShapePtr payOrder = with(request, {"timestamp", "totalFee", "title", "billNo"});

        // Names added together share one shape object. Adding a name a second time replaces its
        // earlier fields instead of extending them.
        const auto add = [&t](std::initializer_list<const char *> names, const ShapePtr &fields) {
            for (const char *name : names)
                t.events.insert(QString::fromUtf8(name), fields);
        };
        // Plain events.
        add({"crashLog"}, shape({}, {{"appException", shape({"exceptioncallStachSymbols", "exceptionreason",
                                                             "exceptionname"})}}));
        add({"登录失败", "微信登录失败"}, shape({"errorMessage"}));
        add({"onChargeRequest"}, shape({"orderId", "iapId", "currencyAmount", "currencyType",
                                        "virtualCurrencyAmount", "paymentType"}));
        add({"onChargeSuccess"}, shape({"orderId"}));
        add({"wechatCreateOrderFail", "aliPayCreateOrderFail"}, with(coinOrder, {"errorMessage", "urlStr"}));
        add({"wechatCreateOrderServerFail", "aliPayCreateOrderServerFail"},
            with(coinOrder, {"error", "urlStr"}));
        add({"wechatCreatePayServerOrderServerFail"}, with(payOrder, {"errorMessage", "urlStr"}));
        add({"wechatCreatePayServerOrderFail", "aliPayCreatePayServerOrderFail"},
            with(payOrder, {"error", "urlStr"}));
        // Failures of requests and sign-in.
        add({"networkServerFail"}, with(request, {"errorMessage", "urlstring"}));
        add({"networkFail"}, with(request, {"error", "urlstring"}));
        add({"wechatPayFail"}, shape({"payResult"}));
        add({"微信登录成功后登录服务器成功"}, reply);
        // Here error becomes a plain value in place of the nested object that reply has, so a text
        // is kept and an object under that name is dropped.
        add({"微信登录成功后登录服务器失败"}, with(reply, {"error"}));
        // The room socket and the video socket.
        add({"chatSocketConnectFail", "chatSocketSendPingFail"}, shape({"error", "roomId"}));
        add({"chatSocketClose"}, shape({"roomId"}));
        add({"chatSocketSendMsgError"}, shape({"roomId", "error", "msg"}));
        add({"videoSocketSendMsgError"}, shape({"msg", "error"}));
        add({"videoSockeConnectFail"}, shape({"error"}));
        add({"VTDecompressionSessionStatus"}, shape({"status"}));
        // The room's operations.
        add({"startGame", "appointment", "disAppointment"}, shape({"videoState"}));
        add({"switchVideoCamera"}, shape({"videoState", "roomStatus"}));
        add({"opUpDown", "opDownDown", "opLeftDown", "opRightDown", "opClawDown"},
            shape({"gameId", "videoState"}));
        return t;
    }();
    return made;
}

} // namespace

// An event that is not in the table is not refused: it keeps the sender's fields and loses the
// rest. Use isListed() to tell the two cases apart.
QJsonObject AnalyticsEvents::documented(Sender sender, const QString &event, const QJsonObject &parameters)
{
    const Table &t = table();
    // A local copy, because the event's fields are inserted into it and the shared table must stay
    // as it is.
    Shape allowed;
    if (sender == Sender::Operation)
        allowed = *t.operation;
    else if (sender == Sender::Failure)
        allowed = *t.failure;
    // The event's fields go in after the sender's and win where a name is in both. For opUpDown
    // sent as an operation, the five common names and gameId and videoState make seven allowed
    // ones.
    if (const ShapePtr own = t.events.value(event)) {
        for (auto it = own->fields.cbegin(); it != own->fields.cend(); ++it)
            allowed.fields.insert(it.key(), it.value());
    }
    return documentedObject(parameters, allowed);
}

bool AnalyticsEvents::isListed(const QString &event)
{
    // The match is exact and case-sensitive, as in the lookup above.
    return table().events.contains(event);
}

} // namespace clawplay
