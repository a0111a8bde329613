#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace clawplay {

// The localised-string table: key -> Chinese text, from the resource ":/strings/zh-Hans.json" (one JSON
// object). A missing key reads as "" and is recorded for tests.
class LocalizedStrings final
{
public:
    static LocalizedStrings &instance();

    QString text(const QString &key) const;
    bool contains(const QString &key) const;
    QStringList keys() const;
    QStringList missingKeys() const { return m_missing; }
    void clearMissingKeys() { m_missing.clear(); }

    // Loads another table (tests); returns false, keeping the current one, when it cannot be read.
    bool load(const QString &path);

private:
    LocalizedStrings();
    QHash<QString, QString> m_table;
    mutable QStringList m_missing;
};

// Shorthand for LocalizedStrings::instance().text(key).
QString localizedString(const QString &key);

} // namespace clawplay
