// The whole-bundle rollback shared by the installers.
#include "installer/VumoUpgradeInstaller.h"

#include "VumoLog.h"
#include "installer/VumoUpgradePrograms.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace {

const int kRestoreTries = 5;

bool isSameOrInside(const QString &path, const QString &folder)
{
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

// Emptying the target would destroy the backup when one folder holds the other, and a missing backup
// would leave an empty target: both are refused before anything is removed.
bool canRestore(const QString &backup, const QString &target)
{
    const QString realBackup = QFileInfo(backup).canonicalFilePath();
    if (realBackup.isEmpty() || !QFileInfo(realBackup).isDir()) {
        VUMO_LOG(VumoLogModule::Installer, "backup app is missing: %s", VUMO_UTF8(backup));
        return false;
    }
    const QString realTarget = QFileInfo(target).canonicalFilePath();
    if (!realTarget.isEmpty() && (isSameOrInside(realTarget, realBackup) || isSameOrInside(realBackup, realTarget))) {
        VUMO_LOG(VumoLogModule::Installer, "backup %s and target %s are the same folder or hold each other",
                 VUMO_UTF8(realBackup), VUMO_UTF8(realTarget));
        return false;
    }
    return true;
}

} // namespace

bool VumoUpgradeInstaller::restoreWholeBundle(const QString &backup, const QString &target)
{
    if (!canRestore(backup, target))
        return false;

    // "backup/." copies the bundle's contents, so an existing target becomes the bundle rather than
    // receiving a nested copy of it.
    const QStringList arguments{QStringLiteral("-R"), backup + QStringLiteral("/."), target};
    for (int attempt = 0; attempt < kRestoreTries; ++attempt) {
        const int code = QProcess::execute(VumoUpgradePrograms::cp(), arguments);
        VUMO_LOG(VumoLogModule::Installer, "copy dir return code:%d (only exit code 0 is success)", code);
        if (code == 0)
            return true;

        killProcessShouldBeKilled();
        QDir targetDir(target);
        if (targetDir.exists()) {
            VUMO_LOG(VumoLogModule::Installer, "remove recursively package path: %s", VUMO_UTF8(target));
            targetDir.removeRecursively();
        }
        QDir().mkpath(target);
        VUMO_LOG(VumoLogModule::Installer, "try rollback %d times", attempt);
    }
    return false;
}
