#include "installer/VumoFileCopy.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The file descriptor closes however the copy ends.
class Descriptor
{
public:
    explicit Descriptor(int fd) : fd(fd) {}
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return fd; }
    bool close()
    {
        const int result = ::close(fd);
        fd = -1;
        return result == 0;
    }

private:
    int fd;
};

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

} // namespace

namespace VumoFileCopy {

bool copyFile(const QString &from, const QString &to)
{
    const Descriptor source(open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    struct stat status {};
    if (source.get() < 0 || fstat(source.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    QByteArray temporary = QFile::encodeName(to) + ".vumo-XXXXXX";
    Descriptor target(mkostemp(temporary.data(), O_CLOEXEC));
    if (target.get() < 0)
        return false;
    const bool ok = copyContent(source.get(), target.get(), status.st_size)
        && fchmod(target.get(), status.st_mode & 07777) == 0 && target.close()
        && rename(temporary.constData(), QFile::encodeName(to).constData()) == 0;
    if (!ok)
        unlink(temporary.constData());
    return ok;
}

bool moveFile(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    struct stat status {};
    if (lstat(source.constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    if (rename(source.constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    return copyFile(from, to);
}

} // namespace VumoFileCopy
