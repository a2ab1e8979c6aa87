#include "controller/VumoPackageFolder.h"

#include "VumoLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class ScopedFd
{
public:
    explicit ScopedFd(int fd) : fd(fd) {}
    ~ScopedFd()
    {
        if (fd >= 0)
            close(fd);
    }
    ScopedFd(const ScopedFd &) = delete;
    ScopedFd &operator=(const ScopedFd &) = delete;
    int get() const { return fd; }

private:
    int fd;
};

QString errnoText(const char *what, const QString &path)
{
    return QStringLiteral("%1 %2: %3").arg(QLatin1String(what), path, QString::fromLocal8Bit(std::strerror(errno)));
}

// Entries are removed through the folder's own descriptor, so a link planted in place of a
// subfolder is removed as a link and nothing outside is reached.
bool emptyFolder(int folderFd)
{
    const int listFd = dup(folderFd);
    if (listFd < 0)
        return false;
    DIR *listing = fdopendir(listFd);
    if (!listing) {
        close(listFd);
        return false;
    }
    bool ok = true;
    while (const dirent *entry = readdir(listing)) {
        const char *name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        if (unlinkat(folderFd, name, 0) == 0)
            continue;
        if (errno != EISDIR && errno != EPERM) {
            ok = false;
            continue;
        }
        const ScopedFd child(openat(folderFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        ok = child.get() >= 0 && emptyFolder(child.get()) && unlinkat(folderFd, name, AT_REMOVEDIR) == 0 && ok;
    }
    closedir(listing);
    return ok;
}

} // namespace

namespace VumoPackageFolder {

QString prepare(const QString &path)
{
    const QString parent = QFileInfo(path).absolutePath();
    QDir().mkpath(parent);
    const QByteArray native = QFile::encodeName(path);
    if (mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return errnoText("cannot create the package folder", path);

    // O_NOFOLLOW refuses a link in place of the folder; the checks then hold for what we really opened.
    const ScopedFd folder(open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.get() < 0) {
        if (errno == ELOOP || errno == ENOTDIR)
            return QStringLiteral("the package folder %1 is a link or not a folder").arg(path);
        return errnoText("cannot open the package folder", path);
    }
    struct stat info;
    if (fstat(folder.get(), &info) != 0)
        return errnoText("cannot read the package folder", path);
    if (info.st_uid != geteuid())
        return QStringLiteral("the package folder %1 belongs to user %2, not to this user").arg(path).arg(info.st_uid);
    if (fchmod(folder.get(), S_IRWXU) != 0)
        return errnoText("cannot make the package folder private", path);
    if (!emptyFolder(folder.get()))
        return QStringLiteral("the package folder %1 cannot be emptied").arg(path);
    return QString();
}

} // namespace VumoPackageFolder
