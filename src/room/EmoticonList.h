#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace clawplay {

// The chat emoticons: the application's "emoticons" property list, an array of entries with the picture's
// name ("Png") and the two tokens that stand for it in a chat text ("Chat_EN", "Chat_ZH"), each a name
// between two colons. Read once from the resources; a missing or unreadable list gives no entries.
class EmoticonList final
{
public:
    struct Entry
    {
        QString png;
        QString chatEn;
        QString chatZh;
    };

    EmoticonList() = delete;

    static const QList<Entry> &entries();
    // Every token of the list: "Chat_EN" then "Chat_ZH" of each entry, in list order.
    static const QStringList &names();
    // The entry one of whose tokens is `token`, or nullptr.
    static const Entry *entryForToken(const QString &token);

    // The entries of a property list file (an array of dictionaries of strings); exposed for tests.
    static QList<Entry> parse(const QByteArray &plist);

    static const QString kResource; // ":/data/emoticons.plist"
};

} // namespace clawplay
