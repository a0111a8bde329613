/*
 * Turns INI bytes into a QSettings map and back. Reading cuts the data into logical lines, keeps
 * the latest section as a key prefix and sends names and values through separate unescapers; a
 * value ends as text, bytes, a list or an invalid QVariant, and a typed marker on its own is left
 * out. Writing groups keys by their first part and escapes names and values so that the reading
 * half can undo it. The two halves must change together, since what one escapes depends on how the
 * other reads.
 */
#include "platform/store/IniTextFormat.h"

#include <QByteArrayView>
#include <QList>
#include <QMap>
#include <QStringList>

#include <optional>
#include <utility>

namespace clawplay {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

bool isSpace(char ch)
{
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r';
}

// Takes a UTF-16 unit so that the writer can test a QChar and the reader a byte, which it casts
// through uchar to avoid sign extension.
bool isHexDigit(char16_t ch)
{
    return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
}

int hexValue(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    return -1;
}

// One logical line of the file: [start, start + length) of the data; `equals` is the position of the
// first '=' outside quotes, or -1.
struct Line
{
    qsizetype start = 0;
    qsizetype length = 0;
    qsizetype equals = -1;
};

// The next line from `pos`: leading blanks and comment lines (';') skipped. Quotes and a backslash before
// the line's end carry a value over to the next line; a ';' outside quotes ends the line.
bool nextLine(QByteArrayView data, qsizetype &pos, Line &line)
{
    const qsizetype size = data.size();
    qsizetype start = pos;
    while (start < size && isSpace(data[start]))
        ++start;
    qsizetype equals = -1;
    bool inQuotes = false;
    qsizetype i = start;
    while (i < size) {
        const char ch = data[i++];
        if (ch == '=') {
            if (!inQuotes && equals < 0)
                equals = i - 1;
        } else if (ch == '\n' || ch == '\r') {
            // The line end stays unread, and the next call skips it as a leading blank. Inside
            // quotes it belongs to the value.
            if (!inQuotes) {
                --i;
                break;
            }
        } else if (ch == '\\') {
            // The character after a backslash is passed over, so an escaped quote does not toggle
            // inQuotes and an escaped line end does not stop the line.
            if (i < size) {
                const char next = data[i++];
                if (i < size && ((next == '\n' && data[i] == '\r') || (next == '\r' && data[i] == '\n')))
                    ++i;
            }
        } else if (ch == '"') {
            inQuotes = !inQuotes;
        } else if (ch == ';') {
            // True when the ';' is the line's first character, as i is already past it. The line
            // then starts anew after the comment, so several comment lines can pass in one call.
            if (i == start + 1) {
                while (i < size && data[i] != '\n' && data[i] != '\r')
                    ++i;
                while (i < size && isSpace(data[i]))
                    ++i;
                start = i;
            } else if (!inQuotes) {
                // Stepping back makes the ';' the first character of the next call, which drops
                // the rest as a comment: "a=1;note" gives just "a=1".
                --i;
                break;
            }
        }
    }
    pos = i;
    line = Line{start, i - start, equals};
    // The length is zero only at the end of the data, because a line otherwise starts with a
    // non-blank character. So false means the end, not an empty line.
    return line.length > 0;
}

// A key or section name: '\' stands for '/', "%XX" and "%UXXXX" for one UTF-16 unit.
QString unescapedKey(QByteArrayView raw)
{
    const QString decoded = QString::fromUtf8(raw);
    QString result;
    result.reserve(decoded.size());
    const qsizetype size = decoded.size();
    qsizetype i = 0;
    while (i < size) {
        const QChar ch = decoded.at(i);
        if (ch == u'\\') {
            result += u'/';
            ++i;
            continue;
        }
        // A '%' in last place stays as text; the test also keeps the look at the next character in
        // range.
        if (ch != u'%' || i == size - 1) {
            result += ch;
            ++i;
            continue;
        }
        qsizetype first = i + 1;
        int digits = 2;
        if (decoded.at(first) == u'U') {
            ++first;
            digits = 4;
        }
        // "%41" gives 'A' and "%U0416" the unit 0x0416. If the digits are missing or not hex, the
        // '%' is kept and decoding resumes right after it, so "%zz" stays "%zz".
        bool ok = first + digits <= size;
        const ushort unit = ok ? QStringView(decoded).sliced(first, digits).toUShort(&ok, 16) : 0;
        if (!ok) {
            result += u'%';
            ++i;
            continue;
        }
        result += QChar(unit);
        i = first + digits;
    }
    return result;
}

// Cuts spaces and tabs off the end, but not below the limit: the length the text had right after
// its last escape.
void chopTrailingBlanks(QString &text, qsizetype limit)
{
    qsizetype end = text.size();
    while (end > limit && (text.at(end - 1) == u' ' || text.at(end - 1) == u'\t'))
        --end;
    text.truncate(end);
}

// A value's text: surrounding blanks dropped outside quotes, C escapes ("\n", "\x1f", "\0", ...) read, and
// a ',' outside quotes separating the items of a list. Returns whether it was a list (then in `list`).
bool unescapedValue(QByteArrayView str, QString &text, QStringList &list)
{
    static constexpr char kEscapes[][2] = {{'a', '\a'}, {'b', '\b'},  {'f', '\f'}, {'n', '\n'},
                                           {'r', '\r'}, {'t', '\t'},  {'v', '\v'}, {'"', '"'},
                                           {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
    const qsizetype size = str.size();
    bool isList = false;
    bool inQuotes = false;
    bool quoted = false; // the current item had quotes: its blanks are its own
    qsizetype i = 0;
    const auto skipBlanks = [&] {
        while (i < size && (str[i] == ' ' || str[i] == '\t'))
            ++i;
    };
    skipBlanks();
    qsizetype chopLimit = 0; // escaped characters are never chopped as trailing blanks
    while (i < size) {
        const char ch = str[i];
        if (ch == '\\') {
            if (++i >= size)
                break;
            // An escape not handled below, such as "\q", adds nothing: both characters are
            // dropped.
            const char code = str[i++];
            bool named = false;
            for (const auto &escape : kEscapes) {
                if (code == escape[0]) {
                    text += QLatin1Char(escape[1]);
                    named = true;
                    break;
                }
            }
            if (!named && (code == 'x' || (code >= '0' && code <= '7'))) {
                // Wraps on overflow like the 16-bit unit it ends as; the digits are bounded by the line.
                const bool hex = code == 'x';
                if (hex && (i >= size || !isHexDigit(uchar(str[i])))) {
                    chopLimit = text.size();
                    continue;
                }
                // Octal starts from the digit already taken: "\101" goes 1, then 1 * 8 + 0 = 8,
                // then 8 * 8 + 1 = 65, an 'A'. Hex starts from zero: "\x1f" goes 1, then 1 * 16 +
                // 15 = 31.
                quint32 value = hex ? 0 : quint32(code - '0');
                while (i < size) {
                    const int digit =
                        hex ? hexValue(str[i]) : (str[i] >= '0' && str[i] <= '7' ? str[i] - '0' : -1);
                    if (digit < 0)
                        break;
                    value = (value << (hex ? 4 : 3)) + quint32(digit);
                    ++i;
                }
                text += QChar(char16_t(value & 0xFFFF));
            } else if (!named && (code == '\n' || code == '\r')) {
                // A line continued: "\r\n" and "\n\r" end a line as one.
                if (i < size && (str[i] == '\n' || str[i] == '\r') && str[i] != code)
                    ++i;
            }
            chopLimit = text.size();
        } else if (ch == '"') {
            ++i;
            quoted = true;
            inQuotes = !inQuotes;
            if (!inQuotes)
                skipBlanks();
        } else if (ch == ',' && !inQuotes) {
            // With a , "b " as input, the first item is chopped to "a", while the quoted second
            // one keeps its blank.
            if (!quoted)
                chopTrailingBlanks(text, chopLimit);
            isList = true;
            list.append(std::exchange(text, QString()));
            quoted = false;
            ++i;
            skipBlanks();
            chopLimit = 0;
        } else {
            // The character at i is taken untested, so the loop advances even at a comma inside
            // quotes. A run stops only at ASCII bytes, so no UTF-8 sequence is split before
            // decoding.
            qsizetype j = i + 1;
            while (j < size && str[j] != '\\' && str[j] != '"' && str[j] != ',')
                ++j;
            text += QString::fromUtf8(str.sliced(i, j - i));
            i = j;
        }
    }
    if (!quoted)
        chopTrailingBlanks(text, chopLimit);
    // No comma follows the last item, so it is added here; "a," gives "a" and an empty item.
    if (isList)
        list.append(text);
    return isList;
}

const char *const kTypedMarkers[] = {"@Variant(", "@DateTime(", "@Rect(", "@Size(", "@Point("};

// What one stored text stands for. "@@" escapes a leading '@'; "@String(...)", "@ByteArray(...)" and
// "@Invalid()" are read as QSettings reads them; a typed value is never decoded (nothing).
std::optional<QVariant> valueOfText(const QString &text)
{
    if (!text.startsWith(u'@'))
        return QVariant(text);
    // The cuts below match the marker lengths, 11 for "@ByteArray(" and 8 for "@String(", and then
    // drop the closing ')'.
    if (text.endsWith(u')')) {
        if (text.startsWith(QLatin1String("@ByteArray(")))
            return QVariant(QStringView(text).sliced(11).chopped(1).toLatin1());
        if (text.startsWith(QLatin1String("@String(")))
            return QVariant(text.sliced(8).chopped(1));
        // An invalid QVariant is stored under its key, whereas the nullopt below makes parse leave
        // the key out.
        if (text == QLatin1String("@Invalid()"))
            return QVariant();
        for (const char *marker : kTypedMarkers) {
            if (text.startsWith(QLatin1String(marker)))
                return std::nullopt;
        }
    }
    // "@@home" gives "@home"; a single '@' without a known marker is returned as it stands.
    if (text.startsWith(QLatin1String("@@")))
        return QVariant(text.sliced(1));
    return QVariant(text);
}

QVariant valueOfList(const QStringList &items)
{
    bool marked = false;
    for (const QString &item : items)
        marked = marked || (item.startsWith(u'@') && !item.startsWith(QLatin1String("@@")));
    if (!marked) {
        QStringList texts;
        texts.reserve(items.size());
        for (const QString &item : items)
            texts.append(item.startsWith(u'@') ? item.sliced(1) : item);
        return texts;
    }
    QVariantList values;
    values.reserve(items.size());
    // A typed item becomes an invalid QVariant instead of vanishing, so the items after it keep
    // their positions.
    for (const QString &item : items)
        values.append(valueOfText(item).value_or(QVariant()));
    return values;
}

void appendEscapedKey(const QString &key, QByteArray &out)
{
    // Undone by unescapedKey: '/' becomes '\', a space "%20" and U+0416 "%U0416". A real backslash
    // becomes "%5C", so it is not read back as '/'. Escaping '=', ';' and ']' keeps them from
    // ending a name early.
    for (const QChar qch : key) {
        const char16_t ch = qch.unicode();
        if (ch == '/') {
            out += '\\';
        } else if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
                   ch == '_' || ch == '-' || ch == '.') {
            out += char(ch);
        } else if (ch <= 0xFF) {
            out += '%';
            out += kHexDigits[ch / 16];
            out += kHexDigits[ch % 16];
        } else {
            out += "%U";
            for (int shift = 12; shift >= 0; shift -= 4)
                out += kHexDigits[(ch >> shift) & 0xF];
        }
    }
}

// The text form QSettings writes for a value: a leading '@' doubled, nothing as "@Invalid()", bytes as
// "@ByteArray(...)", anything else as its text (never a binary "@Variant(...)").
QString storedForm(const QVariant &value)
{
    if (!value.isValid())
        return QStringLiteral("@Invalid()");
    if (value.metaType().id() == QMetaType::QByteArray) {
        const QByteArray bytes = value.toByteArray();
        return QStringLiteral("@ByteArray(") + QLatin1String(bytes) + u')';
    }
    const QString text = value.toString();
    // "@home" is stored as "@@home", so valueOfText does not take it for a marker.
    return text.startsWith(u'@') ? u'@' + text : text;
}

void appendEscapedText(const QString &text, QByteArray &out)
{
    // A marker's bytes are Latin-1 written as escapes; text goes out as UTF-8.
    const bool utf8 = !text.startsWith(QLatin1String("@ByteArray(")) &&
                      !text.startsWith(QLatin1String("@Variant(")) &&
                      !text.startsWith(QLatin1String("@DateTime("));
    // The buffer already holds the key and perhaps earlier items, so quotes must go in from this
    // offset.
    const qsizetype begin = out.size();
    bool needsQuotes = false;
    bool escapeNextHexDigit = false; // after "\0" or "\xNN" a hex digit would run into the escape
    QString plain;                   // characters waiting to be written as UTF-8
    // Must run before an escape is appended directly, or the waiting characters would land behind
    // it.
    const auto flush = [&] {
        out += plain.toUtf8();
        plain.clear();
    };
    for (const QChar qch : text) {
        const char16_t ch = qch.unicode();
        if (ch == ';' || ch == ',' || ch == '=')
            needsQuotes = true;
        // The flag stays set here, as the new escape is open-ended too: U+0001 followed by "ab" is
        // written \x1\x61\x62.
        if (escapeNextHexDigit && isHexDigit(ch)) {
            flush();
            out += "\\x" + QByteArray::number(ch, 16);
            continue;
        }
        escapeNextHexDigit = false;
        const char *named = nullptr;
        switch (ch) {
        case '\0':
            named = "\\0";
            escapeNextHexDigit = true;
            break;
        case '\a':
            named = "\\a";
            break;
        case '\b':
            named = "\\b";
            break;
        case '\f':
            named = "\\f";
            break;
        case '\n':
            named = "\\n";
            break;
        case '\r':
            named = "\\r";
            break;
        case '\t':
            named = "\\t";
            break;
        case '\v':
            named = "\\v";
            break;
        case '"':
            named = "\\\"";
            break;
        case '\\':
            named = "\\\\";
            break;
        default:
            break;
        }
        if (named) {
            flush();
            out += named;
        } else if (ch <= 0x1F || (ch >= 0x7F && !utf8)) {
            flush();
            out += "\\x" + QByteArray::number(ch, 16);
            escapeNextHexDigit = true;
        } else if (utf8) {
            // Collected rather than converted singly, since the halves of a surrogate pair form
            // valid UTF-8 only together.
            plain += qch;
        } else {
            out += char(ch);
        }
    }
    flush();
    // Unquoted, outer blanks would be dropped on reading, a ',' would split the value and a ';'
    // would end it. Tabs are already escapes, so only spaces are checked. The size test keeps an
    // empty text from being indexed.
    if (needsQuotes || (begin < out.size() && (out.at(begin) == ' ' || out.back() == ' '))) {
        out.insert(begin, '"');
        out += '"';
    }
}

void appendValue(const QVariant &value, QByteArray &out)
{
    const int type = value.metaType().id();
    if (type == QMetaType::QStringList || (type == QMetaType::QVariantList && value.toList().size() != 1)) {
        const QVariantList items = value.toList();
        // With no items there is nothing to separate by commas, so an empty list is stored as
        // "@Invalid()" and reads back as an invalid value.
        if (items.isEmpty()) {
            out += "@Invalid()";
            return;
        }
        // Separators stay outside the items' quotes, where unescapedValue splits. A string list of
        // one item has none and reads back as a single value.
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (i != 0)
                out += ", ";
            appendEscapedText(storedForm(items.at(i)), out);
        }
        return;
    }
    appendEscapedText(storedForm(value), out);
}

} // namespace

QSettings::Format IniTextFormat::format()
{
    // Static because each registerFormat call takes another of Qt's limited custom format slots.
    static const QSettings::Format registered =
        QSettings::registerFormat(QStringLiteral("ini"), &IniTextFormat::read, &IniTextFormat::write);
    return registered;
}

bool IniTextFormat::read(QIODevice &device, QSettings::SettingsMap &map)
{
    return parse(device.readAll(), map);
}

bool IniTextFormat::parse(QByteArrayView data, QSettings::SettingsMap &map)
{
    // A UTF-8 byte order mark would otherwise stick to the first name and hide a '[' that opens
    // the file.
    if (data.startsWith("\xEF\xBB\xBF"))
        data = data.sliced(3);
    QString section; // empty, or the section's name and '/'
    qsizetype pos = 0;
    Line line;
    while (nextLine(data, pos, line)) {
        const QByteArrayView text = data.sliced(line.start, line.length);
        if (text.startsWith('[')) {
            // Without a ']' the rest of the line is the name; text after a ']' is ignored.
            qsizetype close = text.indexOf(']');
            if (close < 0)
                close = text.size();
            const QByteArrayView name = text.sliced(1, close - 1).trimmed();
            const QByteArray lower = name.toByteArray().toLower();
            if (lower == "general") {
                section.clear();
            } else {
                // "[%General]" is a real section of that name, while "[General]" holds the keys
                // without a section.
                section = lower == "%general" ? QString::fromLatin1(name.sliced(1)) : unescapedKey(name);
                section += u'/';
            }
            continue;
        }
        if (line.equals < 0)
            continue; // neither a section nor a value
        const QByteArrayView rawKey = data.sliced(line.start, line.equals - line.start).trimmed();
        if (rawKey.isEmpty())
            continue;
        QString itemText;
        QStringList items;
        // Positions count from the start of the data: for "key=ab" at 0, equals is 3 and length 6,
        // so the value starts at 4 and is 0 + 6 - 3 - 1 = 2 bytes long.
        const QByteArrayView rawValue =
            data.sliced(line.equals + 1, line.start + line.length - line.equals - 1);
        std::optional<QVariant> value = unescapedValue(rawValue, itemText, items)
                                            ? std::optional<QVariant>(valueOfList(items))
                                            : valueOfText(itemText);
        // A repeated key replaces the earlier value, but a typed one inserts nothing and leaves
        // the earlier value in place.
        if (value)
            map.insert(section + unescapedKey(rawKey), *value);
    }
    return true;
}

bool IniTextFormat::write(QIODevice &device, const QSettings::SettingsMap &map)
{
    // The keys without a section go under [General], the rest under their first part.
    QMap<QString, QList<std::pair<QString, QVariant>>> sections;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        // Only the first slash splits: "a/b/c" goes to section "a" with key "b/c", written as b\c.
        const qsizetype slash = it.key().indexOf(u'/');
        const QString section = slash < 0 ? QString() : it.key().first(slash);
        const QString key = slash < 0 ? it.key() : it.key().sliced(slash + 1);
        sections[section].append({key, it.value()});
    }
    bool first = true;
    // QMap iterates in key order and an empty name sorts first, so keys without a section come at
    // the top.
    for (auto it = sections.constBegin(); it != sections.constEnd(); ++it) {
        QByteArray block;
        if (!first)
            block += '\n';
        first = false;
        QByteArray name;
        appendEscapedKey(it.key(), name);
        if (name.isEmpty())
            block += "[General]\n";
        else if (name.toLower() == "general")
            block += "[%General]\n";
        else
            block += '[' + name + "]\n";
        for (const auto &[key, value] : it.value()) {
            appendEscapedKey(key, block);
            block += '=';
            appendValue(value, block);
            block += '\n';
        }
        // A short write counts as failure; blocks written before it are not taken back.
        if (device.write(block) != block.size())
            return false;
    }
    return true;
}

} // namespace clawplay
