/*
 * Turns the entries of a server list into doll models and maps a shipping status to its label,
 * colour and detail screen. The three status lookups share one table through rowOf, and statusCode
 * gives the text form they expect, so numeric and text codes meet in the same row.
 */
#include "dolls/MyDollModel.h"

#include "services/TextForm.h"

#include <QJsonArray>

#include <array>

using namespace clawplay;

namespace {

struct StatusRow
{
    const char *code;
    const char *text;
    const char *colour;
    const char *detail;
};

// Codes are unique, as rowOf stops at the first match. A new status needs just one row here to be
// known to all three lookups.
constexpr std::array<StatusRow, 4> kStatuses{{
    {"1", "寄存中", "#80c269", "DollDetailContainerCtrl"},
    {"2", "已兑换", "#000000", "DollDetailContainerCtrl_New"},
    {"3", "待邮寄", "#ff6b53", "DollDetailContainerCtrl_Sending"},
    {"4", "已邮寄", "#ff6b53", "DollDetailContainerCtrl_Send"},
}};

const StatusRow *rowOf(const QString &code)
{
    for (const StatusRow &row : kStatuses) {
        if (code == QLatin1String(row.code))
            return &row;
    }
    return nullptr;
}

} // namespace

MyDollModel::MyDollModel(QObject *parent) : BaseModel(parent) {}

MyDollModel::~MyDollModel() = default;

// The cap applies to entries, not to models: an entry that is no object still uses up a place. A
// value that is no array gives an empty list.
QList<MyDollModel *> MyDollModel::modelsFrom(const QJsonValue &dollList, QObject *parent, qint64 asked)
{
    QList<MyDollModel *> models;
    const QJsonArray list = dollList.toArray();
    const qsizetype taken = ListPaging::rowsToTake(list.size(), asked);
    for (qsizetype i = 0; i < taken; ++i) {
        if (list.at(i).isObject())
            models.append(BaseModel::create<MyDollModel>(list.at(i), parent));
    }
    return models;
}

QString MyDollModel::statusCode() const
{
    return shown(m_shippingStatus);
}

QString MyDollModel::shown(const QJsonValue &value)
{
    if (value.isString() || value.isDouble() || value.isBool())
        return textForm(value);
    return {};
}

QString MyDollModel::statusText(const QString &code)
{
    const StatusRow *row = rowOf(code);
    return row ? QString::fromUtf8(row->text) : QString();
}

QColor MyDollModel::statusColour(const QString &code)
{
    const StatusRow *row = rowOf(code);
    return row ? QColor(QString::fromLatin1(row->colour)) : QColor();
}

QString MyDollModel::detailIdentifier(const QString &code)
{
    const StatusRow *row = rowOf(code);
    return row ? QString::fromLatin1(row->detail) : QString();
}
