/*
 * Defines the constructor, which hands the parent to BaseModel, and the destructor.
 */
#include "wallet/ProductModel.h"

#include <QJsonObject>

ProductModel::ProductModel(QObject *parent) : BaseModel(parent) {}

ProductModel::~ProductModel() = default;
