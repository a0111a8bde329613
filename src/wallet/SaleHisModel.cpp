/*
 * Fills a ledger record from JSON; "id" is read separately, and a value that is not an object
 * leaves it Undefined.
 */
#include "wallet/SaleHisModel.h"

#include <QJsonObject>

SaleHisModel::SaleHisModel(QObject *parent) : BaseModel(parent) {}

SaleHisModel::~SaleHisModel() = default;

void SaleHisModel::setAttributes(const QJsonValue &dataDic)
{
    BaseModel::setAttributes(dataDic);
    m_curID = dataDic.toObject().value(QStringLiteral("id"));
}
