/*
 * Turns the records array of a reply into model objects and derives the result's text and colour
 * from the raw status value. Both derivations go through the same text form of the status.
 */
#include "dolls/GameRecordModel.h"

#include "dolls/MyDollModel.h"
#include "platform/ui/list/ListPaging.h"

#include <QJsonArray>

using namespace clawplay;

GameRecordModel::GameRecordModel(QObject *parent) : BaseModel(parent) {}

GameRecordModel::~GameRecordModel() = default;

QString GameRecordModel::resultText() const
{
    const QString code = MyDollModel::shown(m_catchStatus);
    if (code == QLatin1String("2"))
        return QStringLiteral("抓取成功");
    if (code == QLatin1String("0") || code == QLatin1String("3"))
        return QStringLiteral("抓取失败");
    return {};
}

// Green is for "2" alone. Every other code gets the orange, including those for which resultText
// is empty.
QColor GameRecordModel::resultColour() const
{
    return MyDollModel::shown(m_catchStatus) == QLatin1String("2") ? QColor(0x00, 0xc7, 0x00)
                                                                   : QColor(0xff, 0x70, 0x43);
}

QList<GameRecordModel *> GameRecordModel::modelsFrom(const QJsonValue &records, QObject *parent)
{
    QList<GameRecordModel *> models;
    const QJsonArray list = records.toArray();
    // The cap counts entries before they are checked, so a skipped entry still uses up a place:
    // three entries within the cap, one of them a plain number, give two models.
    const qsizetype taken = ListPaging::rowsToTake(list.size());
    for (qsizetype i = 0; i < taken; ++i) {
        if (list.at(i).isObject())
            models.append(BaseModel::create<GameRecordModel>(list.at(i), parent));
    }
    return models;
}
