/*
 * Fills a points record from JSON, reading "id" separately after the base has run.
 */
#include "wallet/ScoreModel.h"

#include <QJsonObject>

ScoreModel::ScoreModel(QObject *parent) : BaseModel(parent) {}

ScoreModel::~ScoreModel() = default;

void ScoreModel::setAttributes(const QJsonValue &dataDic)
{
    BaseModel::setAttributes(dataDic);
    m_curId = dataDic.toObject().value(QStringLiteral("id"));
}
