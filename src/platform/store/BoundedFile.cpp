#include "platform/store/BoundedFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace clawplay {

namespace {

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

BoundedFile::Result refused(const QString &path, const QString &why)
{
    return {BoundedFile::Status::Refused, {}, QStringLiteral("%1: %2").arg(path, why)};
}

} // namespace

BoundedFile::Result BoundedFile::read(const QString &path, qint64 maxBytes)
{
    const QByteArray name = QFile::encodeName(path);
    // Non-blocking: opening a FIFO for reading would otherwise wait for a writer for ever.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int code = errno;
        // Nothing there, or a folder on the way that is not one: no file either way.
        if (code == ENOENT || code == ENOTDIR)
            return {};
        return refused(path, systemError(code));
    }
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0)
        return refused(path, systemError(errno));
    if (!S_ISREG(info.st_mode))
        return refused(path, QStringLiteral("not a regular file"));
    if (info.st_size > maxBytes)
        return refused(path, QStringLiteral("larger than %1 bytes").arg(maxBytes));

    // The file may grow while it is read: reading stops one chunk past the cap at most.
    Result result{Status::Read, {}, {}};
    result.bytes.reserve(qsizetype(info.st_size));
    char chunk[64 * 1024];
    while (result.bytes.size() <= maxBytes) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return refused(path, systemError(errno));
        }
        if (got == 0)
            break;
        result.bytes.append(chunk, qsizetype(got));
    }
    if (result.bytes.size() > maxBytes)
        return refused(path, QStringLiteral("larger than %1 bytes").arg(maxBytes));
    return result;
}

} // namespace clawplay
