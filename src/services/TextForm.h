#pragma once

#include <QJsonValue>
#include <QString>
#include <QVariant>

namespace clawplay {

// The one text form ("%@") of a value, used wherever a value from a reply or the settings is shown,
// stored as text or put into a message: text as it is, integers in decimal, other numbers in their
// shortest form, booleans "1"/"0", null "<null>", a missing value "(null)"; arrays and objects as compact
// JSON.
QString textForm(const QJsonValue &value);
QString textForm(const QVariant &value);

} // namespace clawplay
