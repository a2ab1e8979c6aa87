#include "installer/VumoIncrementTasks.h"

#include "VumoLog.h"
#include "installer/VumoBundleEntryPath.h"
#include "installer/VumoBundleTarget.h"
#include "installer/VumoFileCopy.h"
#include "installer/VumoUpgradeIncrementInstaller.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

using Vumo::Upgrade::VumoOnlineVersionInfo;

namespace {

constexpr int kFilePasses = 5;

bool pathExists(const QString &path) { return QFileInfo(path).exists() || QFileInfo(path).isSymLink(); }

// A link in the backup is restored as the same link, not as a copy of what it points to.
bool restoreFile(const QString &source, VumoBundleTarget &destination)
{
    if (!destination.createFolders())
        return false;
    if (!QFileInfo(source).isSymLink())
        return VumoFileCopy::copyInto(source, destination.folderFd(), destination.name());
    // The link's own text, relative or not; QFileInfo would make it absolute.
    QByteArray linkText(4096, Qt::Uninitialized);
    const ssize_t length = readlink(QFile::encodeName(source).constData(), linkText.data(), linkText.size());
    if (length <= 0 || length >= linkText.size())
        return false;
    linkText.truncate(int(length));
    return symlinkat(linkText.constData(), destination.folderFd(), destination.name().constData()) == 0;
}

// Folders the apply made for a file the backup does not have go again, up to the bundle root.
void removeFoldersNotInBackup(const QString &backup, const QString &target, const QString &relativePath)
{
    QString folder = QFileInfo(relativePath).path();
    while (folder != QLatin1String("/") && !folder.isEmpty() && folder != QLatin1String(".")) {
        if (pathExists(backup + folder) || !VumoBundleTarget(target, folder).removeEmptyFolder())
            return;
        folder = QFileInfo(folder).path();
    }
}

bool restoreEntry(const QString &backup, const QString &target, const VumoOnlineVersionInfo &entry)
{
    if (!VumoBundleEntryPath::staysInside(entry))
        return true;
    const QString relativePath = VumoBundleEntryPath::relativePath(entry);
    const QString source = QDir::toNativeSeparators(backup + relativePath);
    VumoBundleTarget destination(QDir::toNativeSeparators(target), relativePath);
    VUMO_LOG(VumoLogModule::IncrementInstaller, "ready rollback %s to %s", VUMO_UTF8(source),
             VUMO_UTF8(destination.path()));
    bool ok = true;
    // A destination already gone (an erased file) is what the removal wants anyway. One that cannot be
    // reached without a link the apply could not write either; it only fails when there is a file to put back.
    const bool reachable = destination.state() != VumoBundleTarget::State::Refused;
    if (reachable ? !destination.remove() : pathExists(source)) {
        VUMO_LOG(VumoLogModule::IncrementInstaller, "fail remove %s", VUMO_UTF8(destination.path()));
        ok = false;
    }
    if (!pathExists(source)) {
        // An appended file: the old bundle did not have it, so removing it restores the bundle.
        if (ok)
            removeFoldersNotInBackup(backup, target, relativePath);
        return ok;
    }
    if (!restoreFile(source, destination)) {
        VUMO_LOG(VumoLogModule::IncrementInstaller, "fail copy from %s to %s", VUMO_UTF8(source),
                 VUMO_UTF8(destination.path()));
        ok = false;
    }
    return ok;
}

bool restoreEntries(const QString &backup, const QString &target, const VumoVersionList &entries)
{
    bool ok = true;
    for (const VumoOnlineVersionInfo &entry : entries)
        ok = restoreEntry(backup, target, entry) && ok;
    return ok;
}

} // namespace

namespace VumoIncrementTasks {

bool rollbackFiles(VumoUpgradeIncrementInstaller *installer, QString backup, QString target, VumoVersionList entries)
{
    if (entries.isEmpty())
        return true;
    // Restoring a bundle from itself would remove the only copy of every entry.
    if (QFileInfo(backup).canonicalFilePath() == QFileInfo(target).canonicalFilePath()) {
        VUMO_LOG(VumoLogModule::IncrementInstaller, "backup is the target, nothing restored: %s", VUMO_UTF8(target));
        return false;
    }

    for (int pass = 0; pass < kFilePasses; ++pass) {
        if (restoreEntries(backup, target, entries))
            return true;
        installer->killProcessShouldBeKilled();
        VUMO_LOG(VumoLogModule::IncrementInstaller, "try rollback %d times", pass);
    }
    return installer->restoreWholeBundle(VumoLogModule::IncrementInstaller, backup, target);
}

} // namespace VumoIncrementTasks
