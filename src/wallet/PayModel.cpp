/*
 * Defines the constructor, which hands the parent to BaseModel, and the destructor.
 */
#include "wallet/PayModel.h"

#include <QJsonObject>

PayModel::PayModel(QObject *parent) : BaseModel(parent) {}

PayModel::~PayModel() = default;
