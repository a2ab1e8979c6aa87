#include "VumoHttpDownloaderPartFile.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "vumo_posix/write_all.h"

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
    m_fd.reset(::open(m_partPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    return m_fd.valid() ? 0 : errno;
}

int VumoHttpDownloaderPartFile::reopen(const QString &folder, const QString &name, qint64 *size)
{
    discard();
    const QString finalPath = QDir(folder).filePath(name);
    const QByteArray partPath = QFile::encodeName(finalPath + QStringLiteral(".part"));
    // Only a regular file of this run's own attempt is continued; a link is never followed.
    vumo::posix::UniqueFd file(::open(partPath.constData(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC));
    if (!file.valid())
        return errno;
    struct stat status {};
    if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return EINVAL;
    m_fd = std::move(file);
    m_finalPath = QFile::encodeName(finalPath);
    m_partPath = partPath;
    *size = status.st_size;
    return 0;
}

int VumoHttpDownloaderPartFile::truncate()
{
    if (!m_fd.valid())
        return EBADF;
    return ::ftruncate(m_fd.get(), 0) == 0 ? 0 : errno;
}

int VumoHttpDownloaderPartFile::write(const char *data, qint64 size)
{
    if (!m_fd.valid())
        return EBADF;
    if (size <= 0)
        return 0;
    const vumo::posix::WriteResult result = vumo::posix::writeAll(m_fd.get(), data, static_cast<size_t>(size));
    // A write that takes nothing is a failure too, not something to try forever.
    return result.complete ? 0 : result.error != 0 ? result.error : EIO;
}

int VumoHttpDownloaderPartFile::commit()
{
    if (!m_fd.valid())
        return EBADF;
    // Some file systems report a full disk only when the file is closed.
    int error = m_fd.close() ? 0 : errno;
    if (error == 0 && ::rename(m_partPath.constData(), m_finalPath.constData()) != 0)
        error = errno;
    if (error != 0)
        ::unlink(m_partPath.constData());
    m_partPath.clear();
    return error;
}

void VumoHttpDownloaderPartFile::discard()
{
    if (!m_fd.valid())
        return;
    m_fd.reset();
    ::unlink(m_partPath.constData());
    m_partPath.clear();
}

void VumoHttpDownloaderPartFile::keep()
{
    if (!m_fd.valid())
        return;
    m_fd.reset();
    m_partPath.clear();
}

bool VumoHttpDownloaderPartFile::isOutOfSpace(int error)
{
    return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

} // namespace Upgrade
} // namespace Vumo
