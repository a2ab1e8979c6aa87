#include "VumoHttpDownloaderPartFile.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Vumo {
namespace Upgrade {

VumoHttpDownloaderPartFile::~VumoHttpDownloaderPartFile()
{
    discard();
}

int VumoHttpDownloaderPartFile::open(const QString &folder, const QString &name)
{
    discard();
    const QString finalPath = QDir(folder).filePath(name);
    m_finalPath = QFile::encodeName(finalPath);
    m_partPath = QFile::encodeName(finalPath + QStringLiteral(".part"));
    // A leftover of an earlier run is never reused, and O_EXCL | O_NOFOLLOW keep a planted link
    // from redirecting the write elsewhere.
    ::unlink(m_partPath.constData());
    m_fd = ::open(m_partPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    return m_fd < 0 ? errno : 0;
}

int VumoHttpDownloaderPartFile::reopen(const QString &folder, const QString &name, qint64 *size)
{
    discard();
    const QString finalPath = QDir(folder).filePath(name);
    const QByteArray partPath = QFile::encodeName(finalPath + QStringLiteral(".part"));
    // Only a regular file of this run's own attempt is continued; a link is never followed.
    const int fd = ::open(partPath.constData(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return EINVAL;
    }
    m_fd = fd;
    m_finalPath = QFile::encodeName(finalPath);
    m_partPath = partPath;
    *size = status.st_size;
    return 0;
}

int VumoHttpDownloaderPartFile::truncate()
{
    if (m_fd < 0)
        return EBADF;
    return ::ftruncate(m_fd, 0) == 0 ? 0 : errno;
}

int VumoHttpDownloaderPartFile::write(const char *data, qint64 size)
{
    if (m_fd < 0)
        return EBADF;
    while (size > 0) {
        const ssize_t written = ::write(m_fd, data, static_cast<size_t>(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += written;
        size -= written;
    }
    return 0;
}

int VumoHttpDownloaderPartFile::commit()
{
    if (m_fd < 0)
        return EBADF;
    // Some file systems report a full disk only when the file is closed.
    const int closed = ::close(m_fd);
    m_fd = -1;
    int error = closed == 0 ? 0 : errno;
    if (error == 0 && ::rename(m_partPath.constData(), m_finalPath.constData()) != 0)
        error = errno;
    if (error != 0)
        ::unlink(m_partPath.constData());
    m_partPath.clear();
    return error;
}

void VumoHttpDownloaderPartFile::discard()
{
    if (m_fd < 0)
        return;
    ::close(m_fd);
    m_fd = -1;
    ::unlink(m_partPath.constData());
    m_partPath.clear();
}

void VumoHttpDownloaderPartFile::keep()
{
    if (m_fd < 0)
        return;
    ::close(m_fd);
    m_fd = -1;
    m_partPath.clear();
}

bool VumoHttpDownloaderPartFile::isOutOfSpace(int error)
{
    return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

} // namespace Upgrade
} // namespace Vumo
