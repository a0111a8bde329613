// Every API reply the client reads: the body read as the HTTP client reads it, then the envelope readers
// and the models and values one reply kind builds, each property read in its "%@" form. Input: a first
// byte choosing the reply kind, then the body.

#include "FuzzApp.h"
#include "FuzzInput.h"

#include "dolls/DollsReply.h"
#include "dolls/GameRecordModel.h"
#include "dolls/MyDollModel.h"
#include "lobby/HomeModel.h"
#include "lobby/NewContentModel.h"
#include "lobby/ParentModel.h"
#include "personal/MessageModel.h"
#include "personal/PersonalKit.h"
#include "personal/PlatformMsgModel.h"
#include "platform/ui/list/ListPaging.h"
#include "room/RoomdetailModel.h"
#include "services/ConfigModel.h"
#include "services/FirstModel.h"
#include "services/MyDataService.h"
#include "services/RavaveTools.h"
#include "services/ReplyEnvelope.h"
#include "services/StreamLogInfoModel.h"
#include "services/TextForm.h"
#include "signin/GetGlobalConfig.h"
#include "signin/GetServerStatus.h"
#include "signin/InvigationCodeCtrl.h"
#include "signin/LoginManager.h"
#include "signin/QQUserModel.h"
#include "signin/WXUserModel.h"
#include "wallet/PayModel.h"
#include "wallet/ProductModel.h"
#include "wallet/SaleHisModel.h"
#include "wallet/ScoreModel.h"
#include "wallet/WalletReplies.h"
#include "widgets/LobbyValues.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaProperty>

#include <cstdlib>
#include <memory>

using namespace clawplay;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// The "%@" form of every property of a model, its description, and its archive read back.
template <typename T> void readModel(T &model)
{
    const QMetaObject *meta = model.metaObject();
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QVariant value = meta->property(i).read(&model);
        textForm(value);
        if (value.canConvert<QJsonValue>())
            RavaveTools::isBlankString(value.value<QJsonValue>());
    }
    model.description();
    const QByteArray archive = model.getArchivedData();
    if (!archive.isEmpty()) {
        T restored;
        check(restored.initWithCoder(archive));
        check(restored.getArchivedData() == archive);
    }
}

// One model of type T from each element of a list (or from the value itself when it is no list).
template <typename T> void models(const QJsonValue &value)
{
    const QJsonArray rows = value.isArray() ? value.toArray() : QJsonArray{value};
    for (const QJsonValue &row : rows) {
        std::unique_ptr<T> model(BaseModel::create<T>(row));
        readModel(*model);
    }
}

// The readers every screen applies to the envelope.
void envelope(const QJsonValue &reply)
{
    const QJsonObject object = reply.toObject();
    MyDataService::firstErrorMessage(object);
    reply::status(reply);
    reply::isOk(reply);
    reply::isFail(reply);
    reply::firstErrorCode(reply);
    reply::firstErrorMessage(reply);
    reply::isSessionExpired(reply);
    PersonalKit::status(reply);
    LoginManager::carriesSession(object);
    const QJsonValue data = object.value(QStringLiteral("data"));
    // The scalar readers over every value of "data" (and "data" itself).
    QJsonArray values = data.isObject() ? QJsonArray() : QJsonArray{data};
    for (const QJsonValue &value : data.toObject())
        values.append(value);
    for (const QJsonValue &value : std::as_const(values)) {
        check(!lobby::shownText(value).contains(QLatin1String("(null)")) ||
              value.toString().contains(u"(null)"));
        lobby::wholeNumber(value);
        lobby::numberOr0(value);
        DollsReply::wholeNumber(value);
        ListPaging::pageCount(DollsReply::wholeNumber(value), DollsReply::wholeNumber(value));
        wallet::displayText(value);
        wallet::leadingInteger(value);
        MyDollModel::shown(value);
        textForm(value);
    }
}

QJsonValue field(const QJsonValue &reply, const char *key)
{
    return reply.toObject().value(QLatin1String("data")).toObject().value(QLatin1String(key));
}

void route(uint8_t kind, const QJsonValue &reply)
{
    const QJsonValue data = reply.toObject().value(QStringLiteral("data"));
    switch (kind % 12) {
    case 0: // the global configuration
    {
        ConfigModel &config = *ConfigModel::shareInstance();
        config.initWithData(data);
        for (FirstModel *group : {config.invitationInfo(), config.mallInfo(), config.otherInfo(),
                                  config.timeoutInfo(), config.tpInfo()}) {
            if (group)
                readModel(*group);
        }
        config.description();
        break;
    }
    case 1: // the gateway
        GetServerStatus::savePathInfo(reply.toObject());
        break;
    case 2: // the outside-service keys
        GetGlobalConfig::unwrapTpInfo(data.toArray(), QString());
        GetGlobalConfig::storeTpInfo(data.toObject());
        break;
    case 3: // won dolls and game records
        for (MyDollModel *model : MyDollModel::modelsFrom(field(reply, "dollList"), nullptr)) {
            model->statusCode();
            readModel(*model);
            delete model;
        }
        for (GameRecordModel *model : GameRecordModel::modelsFrom(data, nullptr)) {
            readModel(*model);
            delete model;
        }
        break;
    case 4: // the lobby's groups and machines
        models<ParentModel>(data);
        models<HomeModel>(data);
        break;
    case 5: // notices and banners
        models<NewContentModel>(data);
        break;
    case 6: // products and bills
        models<ProductModel>(data);
        models<PayModel>(data);
        break;
    case 7: // coin and point movements
        models<SaleHisModel>(data);
        models<ScoreModel>(data);
        break;
    case 8: // messages
        models<MessageModel>(data);
        models<PlatformMsgModel>(data);
        break;
    case 9: // outside sign-in
        models<WXUserModel>(reply);
        models<QQUserModel>(reply);
        InvigationCodeCtrl::acceptedCode(data);
        break;
    case 10: // people in a room
        models<RoomdetailModel>(data);
        models<StreamLogInfoModel>(data);
        break;
    default:
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzzapp::start(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    const uint8_t kind = in.byte();
    // As the HTTP client reads a body: JSON object or array, anything else is refused before any reader.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(in.rest(), &error);
    if (error.error != QJsonParseError::NoError)
        return 0;
    const QJsonValue reply =
        document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
    envelope(reply);
    route(kind, reply);
    fuzzapp::settle();
    return 0;
}
