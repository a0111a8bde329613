// The lower page: the doll's name and pictures, the latest catches and the top catchers of this room, and
// opening a player's dolls from a row.
#include "room/RoomDetailCtrl.h"

#include "platform/ui/LocalizedStrings.h"
#include "platform/ui/ScreenMetrics.h"
#include "room/RoomPager.h"
#include "room/RoomdetailModel.h"
#include "room/SecondPageView.h"
#include "services/DataUtil.h"
#include "services/MyDataService.h"
#include "services/RavaveTools.h"
#include "services/TalkingDataManager.h"
#include "services/TextForm.h"

#include <functional>

namespace clawplay {

namespace {

// Posts one lower-page request with the room id; "OK" replies go to `ok` while the room lives.
void roomRequest(RoomDetailCtrl *room, const QString &path, std::function<void(const QJsonObject &)> ok)
{
    const QJsonObject params{{QStringLiteral("userId"), DataUtil::userID()},
                             {QStringLiteral("uuid"), DataUtil::uuid()},
                             {QStringLiteral("roomId"), textForm(room->roomId())}};
    // The guard turns null when the room is destroyed, so a late reply finds no dangling pointer.
    QPointer<RoomDetailCtrl> guard(room);
    MyDataService::requestAFURL(
        RavaveTools::getPrexifURl() + path, QStringLiteral("POST"), params, std::nullopt,
        [guard, ok](const QJsonValue &value) {
            // Leaving the room ends its interest in the reply even while the object still exists.
            // As this check comes before ok runs, the handlers below can capture a plain this.
            if (!guard || guard->hasExited())
                return;
            const QJsonObject reply = value.toObject();
            // A reply that is not an object has become an empty one by here, so its missing status
            // takes the alert branch and ok never sees it.
            if (reply.value(QStringLiteral("status")).toString() == QLatin1String("OK"))
                ok(reply);
            else
                RavaveTools::showTipAlert(QStringLiteral("提示"), MyDataService::firstErrorMessage(reply));
        },
        [guard](const HttpError &) {
            if (!guard || guard->hasExited())
                return;
            RavaveTools::showTipAlert(localizedString(QStringLiteral("tip")), MyDataService::failureText());
        });
}

// The rows of a list reply, one model per object (anything else in the list is passed over).
QList<RoomdetailModel *> rowsOf(const QJsonObject &reply, QObject *parent)
{
    QList<RoomdetailModel *> rows;
    for (const QJsonValue &row : reply.value(QStringLiteral("data")).toArray()) {
        // For a list of an object, a number and another object this gives two rows, in the order
        // of the reply. A missing or non-array data gives an empty list, which empties the page's
        // list too.
        if (row.isObject())
            rows.append(BaseModel::create<RoomdetailModel>(row, parent));
    }
    return rows;
}

} // namespace

// Needs _bgScrollView to exist already, since the page is placed in its content view. The blocks
// are set before the page is shown and hold the room weakly, so one called after the room is gone
// does nothing.
void RoomDetailCtrl::initSecondPageViews()
{
    const ScreenMetrics &metrics = ScreenMetrics::current();
    // On a screen 800 high the page starts at 795 and is 770 high, so its top 5 overlap the bottom
    // of the first screenful.
    _secondPageView = new SecondPageView(QRect(0, metrics.height - 5, metrics.width, metrics.height - 30),
                                         _bgScrollView->contentView());
    _secondPageView->setObjectName(QStringLiteral("secondPageView"));
    QPointer<RoomDetailCtrl> weak(this);
    _secondPageView->getCurDragedReqBlock = [weak] {
        if (weak)
            weak->getCurDragedReq();
    };
    _secondPageView->dragPersonReqBlock = [weak] {
        if (weak)
            weak->getPersonDragReq();
    };
    _secondPageView->notifyTurnPage = [weak] {
        if (weak && weak->_bgScrollView)
            weak->_bgScrollView->setContentOffset(0, true, 1000);
    };
    _secondPageView->notifyTurnCtrl = [weak](const QString &userId) {
        if (weak)
            weak->openDollList(userId);
    };
    _secondPageView->show();
}

void RoomDetailCtrl::getDollDetailReq()
{
    roomRequest(this, QStringLiteral("room/doll/info"), [this](const QJsonObject &reply) {
        const QJsonObject data = reply.value(QStringLiteral("data")).toObject();
        QStringList pictures;
        for (const QJsonValue &picture : data.value(QStringLiteral("pictures")).toArray()) {
            // Blank or non-text entries are dropped, so _picArr and the page get the same filtered
            // list, which may be empty.
            if (picture.isString() && !RavaveTools::isBlankString(picture.toString()))
                pictures.append(picture.toString());
        }
        _picArr = pictures;
        const QJsonValue name = data.value(QStringLiteral("dollName"));
        _secondPageView->setDollDetailName(name.isString() ? name.toString() : QString());
        _secondPageView->setDollDetailArr(pictures);
    });
}

void RoomDetailCtrl::getCurDragedReq()
{
    TalkingDataManager::shareInstance().sendBaseMessage(QStringLiteral("房间内_最近抓中记录"));
    roomRequest(this, QStringLiteral("room/last/clawed/record"), [this](const QJsonObject &reply) {
        // The old rows are deleted only after the page has been given the new ones, because it may
        // still point at them until then. A failed request never gets here and leaves the present
        // rows in place.
        const QList<RoomdetailModel *> old = _curDragedArr;
        _curDragedArr = rowsOf(reply, this);
        _secondPageView->setCurDragArr(_curDragedArr);
        qDeleteAll(old);
    });
}

void RoomDetailCtrl::getPersonDragReq()
{
    // Sent before the request, so the event counts attempts, including those that fail.
    TalkingDataManager::shareInstance().sendBaseMessage(QStringLiteral("房间内_抓娃娃达人"));
    roomRequest(this, QStringLiteral("room/clawed/master/record"), [this](const QJsonObject &reply) {
        // Read when the reply arrives, not when the request is sent: with two requests under way,
        // the second reply frees the rows of the first and no row is deleted twice.
        const QList<RoomdetailModel *> old = _dragPersonArr;
        _dragPersonArr = rowsOf(reply, this);
        _secondPageView->setDragPersonArr(_dragPersonArr);
        qDeleteAll(old);
    });
}

} // namespace clawplay
