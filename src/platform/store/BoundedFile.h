#pragma once

#include <QByteArray>
#include <QString>

namespace clawplay {

// Reads a small file of the program's own (settings, credentials, a crash report) whole. Only a regular
// file is read (a symbolic link to one is followed) and never more than a cap: a FIFO, a device, a folder
// or a file above the cap is refused without reading it, and opening never waits for a writer.
class BoundedFile final
{
public:
    enum class Status {
        Read,    // `bytes` holds the file
        Missing, // no file (nor a dangling link's target)
        Refused, // there, but not to be read: `error` says why
    };
    struct Result
    {
        Status status = Status::Missing;
        QByteArray bytes;
        QString error;
    };

    BoundedFile() = delete;

    static Result read(const QString &path, qint64 maxBytes);
};

} // namespace clawplay
