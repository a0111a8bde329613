/*
 * Turns the emoticon property list into entries and answers token lookups on them. parse() walks
 * the XML and hands dictionaries to readDict(); entries() runs it once on the resource file and
 * keeps the result, which names() flattens and entryForToken() searches. What these three return
 * refers to static data, so callers may hold it without copying.
 */
#include "room/EmoticonList.h"

#include <QFile>
#include <QHash>
#include <QXmlStreamReader>

namespace clawplay {

const QString EmoticonList::kResource = QStringLiteral(":/data/emoticons.plist");

namespace {

// One <dict> of string values; the reader stands on its start element and ends on its end element.
QHash<QString, QString> readDict(QXmlStreamReader &xml)
{
    QHash<QString, QString> out;
    QString key;
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("key")) {
            key = xml.readElementText();
        } else if (xml.name() == QLatin1String("string")) {
            out.insert(key, xml.readElementText());
            key.clear();
        } else {
            // A value of another type is skipped whole and its key dropped, so that a later string
            // is not filed under it.
            xml.skipCurrentElement();
            key.clear();
        }
    }
    return out;
}

} // namespace

QList<EmoticonList::Entry> EmoticonList::parse(const QByteArray &plist)
{
    QList<Entry> entries;
    QXmlStreamReader xml(plist);
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("plist"))
        return {};
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("array"))
        return {};
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("dict")) {
            xml.skipCurrentElement();
            continue;
        }
        const QHash<QString, QString> dict = readDict(xml);
        Entry entry{dict.value(QStringLiteral("Png")), dict.value(QStringLiteral("Chat_EN")),
                    dict.value(QStringLiteral("Chat_ZH"))};
        if (!entry.png.isEmpty() || !entry.chatEn.isEmpty() || !entry.chatZh.isEmpty())
            entries.append(entry);
    }
    // readNextStartElement() also returns false on malformed XML, so the loop's end alone does not
    // prove success; an error discards even the entries already read.
    if (xml.hasError())
        return {};
    return entries;
}

const QList<EmoticonList::Entry> &EmoticonList::entries()
{
    static const QList<Entry> list = [] {
        QFile file(kResource);
        return file.open(QIODevice::ReadOnly) ? parse(file.readAll()) : QList<Entry>();
    }();
    return list;
}

const QStringList &EmoticonList::names()
{
    static const QStringList list = [] {
        QStringList out;
        for (const Entry &entry : entries())
            out << entry.chatEn << entry.chatZh;
        return out;
    }();
    return list;
}

const EmoticonList::Entry *EmoticonList::entryForToken(const QString &token)
{
    // The search is linear, and the first entry in list order wins if two share a token.
    for (const Entry &entry : entries()) {
        if (entry.chatEn == token || entry.chatZh == token)
            return &entry;
    }
    return nullptr;
}

} // namespace clawplay
