#include "installer/VumoVerifiedPackage.h"

#include "VumoLog.h"
#include "installer/VumoFileCopy.h"
#include "installer/VumoFolderTrust.h"
#include "installer/VumoUpgradeInstaller.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isTrusted(const QString &folder)
{
    struct stat status {};
    return stat(QFile::encodeName(folder).constData(), &status) == 0 && VumoFolderTrust::othersCannotReplaceEntries(status);
}

// The package's folder, when it is ours alone and its parent cannot swap it; else the temporary folder
// when nobody else can replace entries there; else none.
QString pinParent(const QString &packagePath)
{
    const QFileInfo package(packagePath);
    const QString folder = package.absolutePath();
    struct stat status {};
    if (lstat(QFile::encodeName(folder).constData(), &status) == 0 && S_ISDIR(status.st_mode)
        && status.st_uid == geteuid() && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0
        && isTrusted(QFileInfo(folder).absolutePath()))
        return folder;
    const QString temporary = QDir::tempPath();
    return isTrusted(temporary) ? temporary : QString();
}

} // namespace

VumoVerifiedPackage::VumoVerifiedPackage(const QString &path) : packagePath(path)
{
    file.reset(open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status {};
    if (!file.valid() || fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        file.reset();
        return;
    }
    fileSize = status.st_size;
}

VumoVerifiedPackage::~VumoVerifiedPackage()
{
    if (!pinFolder.isEmpty() && !keep)
        QDir(pinFolder).removeRecursively();
}

QString VumoVerifiedPackage::hexDigest(QCryptographicHash::Algorithm algorithm) const
{
    if (!file.valid())
        return QString();
    return QString::fromLatin1(VumoUpgradeInstaller::getFileChecksum(file.get(), algorithm).toHex()).toUpper();
}

QString VumoVerifiedPackage::pin()
{
    const QString name = QFileInfo(packagePath).fileName();
    if (!pinFolder.isEmpty())
        return pinFolder + QLatin1Char('/') + name;
    const QString parent = pinParent(packagePath);
    if (!file.valid() || parent.isEmpty()) {
        VUMO_LOG(VumoLogModule::Installer, "no private folder to hand the checked package on from: %s",
                 VUMO_UTF8(packagePath));
        return QString();
    }
    QByteArray folder = QFile::encodeName(parent + QStringLiteral("/.checked-XXXXXX"));
    if (!mkdtemp(folder.data()))
        return QString();
    pinFolder = QFile::decodeName(folder);
    const vumo::posix::UniqueFd pinned(open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    const QByteArray leaf = QFile::encodeName(name);
    // The descriptor's own file, linked through /proc, never whatever the package path names now.
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(file.get());
    const bool ok = pinned.valid()
        && (linkat(AT_FDCWD, self.constData(), pinned.get(), leaf.constData(), AT_SYMLINK_FOLLOW) == 0
            || VumoFileCopy::copyDescriptorInto(file.get(), pinned.get(), leaf));
    if (!ok) {
        VUMO_LOG(VumoLogModule::Installer, "cannot hand the checked package on in %s", VUMO_UTF8(pinFolder));
        return QString();
    }
    return pinFolder + QLatin1Char('/') + name;
}
