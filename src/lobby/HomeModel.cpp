/*
 * Hands the parent to BaseModel; the destructor adds nothing of its own.
 */
#include "lobby/HomeModel.h"

HomeModel::HomeModel(QObject *parent) : BaseModel(parent) {}

HomeModel::~HomeModel() = default;
