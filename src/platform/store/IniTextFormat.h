#pragma once

#include <QByteArrayView>
#include <QIODevice>
#include <QSettings>

namespace clawplay {

// The settings file's format: the INI text QSettings::IniFormat reads and writes (sections, %-escaped keys,
// quoted and backslash-escaped values), so files written before stay readable and readers of the INI form
// can read ours. Unlike IniFormat it never decodes a typed value ("@Variant(...)", "@DateTime(...)",
// "@Rect(...)", ...): those run a binary decoder over what the file declares, and a damaged file that
// declares a list of four thousand million entries would allocate gigabytes. Every value this application
// stores is text, so such a key reads as absent. Reading never fails: a line that is not "key=value" is
// skipped, and the next write leaves it out.
class IniTextFormat final
{
public:
    // The format, registered with QSettings on first use (thread-safe).
    static QSettings::Format format();

    static bool read(QIODevice &device, QSettings::SettingsMap &map);
    // The text of a whole file, read by the caller (who bounds its size).
    static bool parse(QByteArrayView bytes, QSettings::SettingsMap &map);
    static bool write(QIODevice &device, const QSettings::SettingsMap &map);
};

} // namespace clawplay
