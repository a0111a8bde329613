#include "services/FirstModel.h"

namespace clawplay {

// Nested values ("urlSharing", "data", "expressInfo") are QJsonValue copies already, so the base rule is
// all a group needs.
FirstModel::FirstModel(QObject *parent) : BaseModel(parent) {}

FirstModel::~FirstModel() = default;

} // namespace clawplay
