/*
 * Turns keys into display text through one table read from a JSON resource. The first call to the
 * shared instance loads the table, and later lookups are hash reads that also note unknown keys.
 */
#include "platform/ui/LocalizedStrings.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace clawplay {

namespace {
constexpr auto kTablePath = ":/strings/zh-Hans.json";
} // namespace

LocalizedStrings &LocalizedStrings::instance()
{
    static LocalizedStrings strings;
    return strings;
}

LocalizedStrings::LocalizedStrings()
{
    if (!load(QString::fromLatin1(kTablePath)))
        qWarning("LocalizedStrings: cannot read %s", kTablePath);
}

bool LocalizedStrings::load(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    QHash<QString, QString> table;
    const QJsonObject object = doc.object();
    // Entries whose value is not a string are skipped: {"a": "x", "b": 3} yields only "a", and "b"
    // then reads as missing.
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.value().isString())
            table.insert(it.key(), it.value().toString());
    }
    // Replaced only after a full parse, so a failed load leaves the earlier texts in place.
    m_table = std::move(table);
    return true;
}

QString LocalizedStrings::text(const QString &key) const
{
    const auto it = m_table.constFind(key);
    if (it != m_table.cend())
        return *it;
    // A key is listed once, however often it is asked for.
    if (!m_missing.contains(key))
        m_missing.append(key);
    return {};
}

bool LocalizedStrings::contains(const QString &key) const
{
    return m_table.contains(key);
}

QStringList LocalizedStrings::keys() const
{
    QStringList list = m_table.keys();
    list.sort();
    return list;
}

QString localizedString(const QString &key)
{
    return LocalizedStrings::instance().text(key);
}

} // namespace clawplay
