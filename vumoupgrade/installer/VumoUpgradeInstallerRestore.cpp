// The whole-bundle rollback shared by the installers.
#include "installer/VumoUpgradeInstaller.h"

#include "VumoLog.h"
#include "installer/VumoUpgradePrograms.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

const int kRestoreTries = 5;

bool isSameOrInside(const QString &path, const QString &folder)
{
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

// Emptying the target would destroy the backup when one folder holds the other, and a missing backup
// would leave an empty target: both are refused before anything is removed.
bool canRestore(const char *module, const QString &backup, const QString &target)
{
    const QString realBackup = QFileInfo(backup).canonicalFilePath();
    if (realBackup.isEmpty() || !QFileInfo(realBackup).isDir()) {
        VUMO_LOG(module, "backup app is missing: %s", VUMO_UTF8(backup));
        return false;
    }
    const QString realTarget = QFileInfo(target).canonicalFilePath();
    if (!realTarget.isEmpty() && (isSameOrInside(realTarget, realBackup) || isSameOrInside(realBackup, realTarget))) {
        VUMO_LOG(module, "backup %s and target %s are the same folder or hold each other",
                 VUMO_UTF8(realBackup), VUMO_UTF8(realTarget));
        return false;
    }
    return true;
}

// A new empty folder beside target, so the copy can be renamed over it; empty when none can be made.
QString makeSiblingFolder(const QString &target)
{
    const QFileInfo info(target);
    QDir().mkpath(info.absolutePath());
    QByteArray pattern = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName())
        + ".vumo-restore-XXXXXX";
    return mkdtemp(pattern.data()) ? QFile::decodeName(pattern) : QString();
}

// Puts the complete copy where target is in one step; the old target ends up at copy's path. Where the
// file system cannot exchange, the old target is moved aside first, the only moment without a bundle.
bool swapIntoPlace(const QString &copy, const QString &target)
{
    const QByteArray from = QFile::encodeName(copy);
    const QByteArray to = QFile::encodeName(target);
    if (syscall(SYS_renameat2, AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) == 0)
        return true;
    if (errno == ENOENT)
        return std::rename(from.constData(), to.constData()) == 0;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    const QByteArray aside = from + ".old";
    if (std::rename(to.constData(), aside.constData()) != 0)
        return false;
    if (std::rename(from.constData(), to.constData()) != 0) {
        std::rename(aside.constData(), to.constData());
        return false;
    }
    return std::rename(aside.constData(), from.constData()) == 0;
}

void removeFolder(const char *module, const QString &path)
{
    VUMO_LOG(module, "remove recursively package path: %s", VUMO_UTF8(path));
    QDir(path).removeRecursively();
}

} // namespace

bool VumoUpgradeInstaller::restoreWholeBundle(const char *module, const QString &backup, const QString &target)
{
    if (!canRestore(module, backup, target))
        return false;

    for (int attempt = 0; attempt < kRestoreTries; ++attempt) {
        const QString copy = makeSiblingFolder(target);
        if (copy.isEmpty()) {
            VUMO_LOG(module, "cannot make a folder beside %s", VUMO_UTF8(target));
        } else {
            // "backup/." copies the bundle's contents into the new folder; -p keeps every mode the
            // package may have changed, and -R copies links as links.
            const QStringList arguments{QStringLiteral("-R"), QStringLiteral("-p"), backup + QStringLiteral("/."),
                                        copy};
            const int code = QProcess::execute(VumoUpgradePrograms::cp(), arguments);
            VUMO_LOG(module, "copy dir return code:%d (only exit code 0 is success)", code);
            const bool swapped = code == 0 && swapIntoPlace(copy, target);
            if (code == 0 && !swapped)
                VUMO_LOG(module, "cannot swap %s into %s", VUMO_UTF8(copy), VUMO_UTF8(target));
            // After a swap this is the replaced bundle; otherwise the unfinished copy.
            removeFolder(module, copy);
            if (swapped)
                return true;
        }
        killProcessShouldBeKilled();
        VUMO_LOG(module, "try rollback %d times", attempt);
    }
    return false;
}
