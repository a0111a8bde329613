/*
 * Lets BaseModel take the delivered values first, then reads "id" itself, since no declared
 * property has that name.
 */
#include "lobby/NewContentModel.h"

#include <QJsonObject>

NewContentModel::NewContentModel(QObject *parent) : BaseModel(parent) {}

NewContentModel::~NewContentModel() = default;

void NewContentModel::setAttributes(const QJsonValue &dataDic)
{
    BaseModel::setAttributes(dataDic);
    m_newsID = clawplay::lobby::shownText(dataDic.toObject().value(QStringLiteral("id")));
}
