#include "controller/VumoPackageFolder.h"

#include "VumoLog.h"
#include "installer/VumoFolderTrust.h"
#include "vumo_posix/unique_fd.h"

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
        const vumo::posix::UniqueFd child(openat(folderFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        ok = child.get() >= 0 && emptyFolder(child.get()) && unlinkat(folderFd, name, AT_REMOVEDIR) == 0 && ok;
    }
    closedir(listing);
    return ok;
}

} // namespace

namespace VumoPackageFolder {

QString prepare(const QString &path)
{
    const QFileInfo info(path);
    const QString parent = info.absolutePath();
    QDir().mkpath(parent);
    // Whoever may rename entries of the parent could swap the whole folder after the checks below.
    const vumo::posix::UniqueFd parentFolder(
        open(QFile::encodeName(parent).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat parentInfo;
    if (!parentFolder.valid() || fstat(parentFolder.get(), &parentInfo) != 0)
        return errnoText("cannot open the package folder's parent", parent);
    if (!VumoFolderTrust::othersCannotReplaceEntries(parentInfo))
        return QStringLiteral("the package folder's parent %1 (user %2, mode %3) lets another user replace it")
            .arg(parent)
            .arg(parentInfo.st_uid)
            .arg(parentInfo.st_mode & 07777, 4, 8, QLatin1Char('0'));
    const QByteArray name = QFile::encodeName(info.fileName());
    if (mkdirat(parentFolder.get(), name.constData(), 0700) != 0 && errno != EEXIST)
        return errnoText("cannot create the package folder", path);

    // O_NOFOLLOW refuses a link in place of the folder; the checks then hold for what we really opened.
    const vumo::posix::UniqueFd folder(
        openat(parentFolder.get(), name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.get() < 0) {
        if (errno == ELOOP || errno == ENOTDIR)
            return QStringLiteral("the package folder %1 is a link or not a folder").arg(path);
        return errnoText("cannot open the package folder", path);
    }
    struct stat folderInfo;
    if (fstat(folder.get(), &folderInfo) != 0)
        return errnoText("cannot read the package folder", path);
    if (folderInfo.st_uid != geteuid())
        return QStringLiteral("the package folder %1 belongs to user %2, not to this user").arg(path).arg(folderInfo.st_uid);
    if (fchmod(folder.get(), S_IRWXU) != 0)
        return errnoText("cannot make the package folder private", path);
    if (!emptyFolder(folder.get()))
        return QStringLiteral("the package folder %1 cannot be emptied").arg(path);
    return QString();
}

} // namespace VumoPackageFolder
