#include "installer/VumoFileCopy.h"

#include "vumo_posix/unique_fd.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool copyContent(int from, int to, off_t length)
{
    off_t done = 0;
    while (done < length) {
        const ssize_t copied = copy_file_range(from, nullptr, to, nullptr, size_t(length - done), 0);
        if (copied < 0 && errno == EINTR)
            continue;
        if (copied <= 0)
            break;
        done += copied;
    }
    if (done == length)
        return true;
    // Volumes without copy_file_range between them: plain reads and writes from where it stopped.
    char block[1 << 16];
    for (;;) {
        const ssize_t got = pread(from, block, sizeof(block), done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        for (ssize_t written = 0; written < got;) {
            const ssize_t put = pwrite(to, block + written, size_t(got - written), done + written);
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                return false;
            written += put;
        }
        done += got;
    }
}

// A new file of our own beside the target: O_EXCL and O_NOFOLLOW refuse anything already there.
vumo::posix::UniqueFd createTemporary(int folderFd, const QByteArray &name, QByteArray *temporary)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        *temporary = name + ".vumo-" + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        vumo::posix::UniqueFd fd(
            openat(folderFd, temporary->constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (fd.valid() || errno != EEXIST)
            return fd;
    }
    return vumo::posix::UniqueFd();
}

} // namespace

namespace VumoFileCopy {

bool copyDescriptorInto(int sourceFd, int folderFd, const QByteArray &name)
{
    struct stat status {};
    if (fstat(sourceFd, &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    QByteArray temporary;
    vumo::posix::UniqueFd target = createTemporary(folderFd, name, &temporary);
    if (!target.valid())
        return false;
    const bool ok = copyContent(sourceFd, target.get(), status.st_size)
        && fchmod(target.get(), status.st_mode & 07777) == 0 && target.close()
        && renameat(folderFd, temporary.constData(), folderFd, name.constData()) == 0;
    if (!ok)
        unlinkat(folderFd, temporary.constData(), 0);
    return ok;
}

bool copyInto(const QString &from, int folderFd, const QByteArray &name)
{
    const vumo::posix::UniqueFd source(open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    return source.valid() && copyDescriptorInto(source.get(), folderFd, name);
}

bool moveInto(const QString &from, int folderFd, const QByteArray &name)
{
    const QByteArray source = QFile::encodeName(from);
    struct stat status {};
    if (lstat(source.constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    if (renameat(AT_FDCWD, source.constData(), folderFd, name.constData()) == 0)
        return true;
    return copyInto(from, folderFd, name);
}

} // namespace VumoFileCopy
