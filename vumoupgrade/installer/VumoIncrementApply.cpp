#include "installer/VumoIncrementTasks.h"

#include "VumoLog.h"
#include "installer/VumoBundleEntryPath.h"
#include "installer/VumoFileCopy.h"
#include "installer/VumoInstallJournal.h"
#include "installer/VumoUpgradeIncrementInstaller.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

using Vumo::Upgrade::VumoOnlineVersionInfo;

namespace {

enum Operation { Append = 1, Erase = 2, Upgrade = 4 };

// A link counts as present even when it dangles: it still has to be removed.
bool pathExists(const QString &path) { return QFileInfo(path).exists() || QFileInfo(path).isSymLink(); }

// Applied files may be changed by their owner only, whatever mode the package carried.
void dropSharedWriteBits(const QString &path)
{
    const QFileDevice::Permissions permissions = QFile::permissions(path);
    const QFileDevice::Permissions shared = QFileDevice::WriteGroup | QFileDevice::WriteOther;
    if (permissions & shared)
        QFile::setPermissions(path, permissions & ~shared);
}

// The new file is renamed over the old one, so at every moment the target is either complete.
bool copyWithReplacement(const QString &from, const QString &to)
{
    if (!pathExists(to))
        VUMO_LOG(VumoLogModule::IncrementInstaller, "append, target is not exist, %s", VUMO_UTF8(to));
    const QString folder = QFileInfo(to).absolutePath();
    if (!QFileInfo::exists(folder)) {
        VUMO_LOG(VumoLogModule::IncrementInstaller, "directory is not exist, create:%s", VUMO_UTF8(folder));
        QDir().mkpath(folder);
    }
    const bool copied = VumoFileCopy::moveFile(from, to);
    if (copied)
        dropSharedWriteBits(to);
    VUMO_LOG(VumoLogModule::IncrementInstaller, "append, is copied:%s, from %s to %s", vumoBoolText(copied),
             VUMO_UTF8(from), VUMO_UTF8(to));
    return copied;
}

// The file list by name, each entry with its folder in the form unpacked folders take, so matching a
// file costs only the entries of its name.
class EntryIndex
{
public:
    explicit EntryIndex(const VumoVersionList &fileList) : list(fileList)
    {
        folders.reserve(list.size());
        for (int i = 0; i < list.size(); ++i) {
            QString folder = list.at(i).folder;
            folders << VumoUpgradeIncrementInstaller::simplizeFileFolder(folder.replace(QLatin1Char('\\'), QLatin1Char('/')));
            byName[list.at(i).name] << i;
        }
    }

    // The entry for the unpacked file name in folder, or null. An entry that would leave the bundle is
    // never taken: it fails, so the run rolls back instead of writing outside.
    const VumoOnlineVersionInfo *find(const QString &name, const QString &folder, bool *ok) const
    {
        for (const int i : byName.value(name)) {
            const VumoOnlineVersionInfo &entry = list.at(i);
            if (!VumoBundleEntryPath::staysInside(entry)) {
                VUMO_LOG(VumoLogModule::IncrementInstaller, "entry leaves the bundle, name:%s, folder:%s",
                         VUMO_UTF8(entry.name), VUMO_UTF8(entry.folder));
                *ok = false;
                continue;
            }
            if (folders.at(i) == folder)
                return &entry;
            VUMO_LOG(VumoLogModule::IncrementInstaller, "find file have same name, name:%s, folder:%s",
                     VUMO_UTF8(entry.name), VUMO_UTF8(folders.at(i)));
        }
        return nullptr;
    }

private:
    const VumoVersionList &list;
    QStringList folders;
    QHash<QString, QVector<int>> byName;
};

enum class Outcome { Applied, Failed, FailedAfterChange, Skipped };

Outcome applyEntry(const VumoOnlineVersionInfo &entry, const QString &source, const QString &target)
{
    switch (entry.operation) {
    case Append:
        if (copyWithReplacement(source, target))
            return Outcome::Applied;
        VUMO_LOG(VumoLogModule::IncrementInstaller, "fail append file, from %s to %s", VUMO_UTF8(source),
                 VUMO_UTF8(target));
        return pathExists(target) ? Outcome::Failed : Outcome::FailedAfterChange;
    case Erase:
        if (!pathExists(target)) {
            VUMO_LOG(VumoLogModule::IncrementInstaller, "erase, target is not exist, %s", VUMO_UTF8(target));
            return Outcome::Applied;
        }
        if (QFile::remove(target))
            return Outcome::Applied;
        VUMO_LOG(VumoLogModule::IncrementInstaller, "fail erase file, from %s to %s", VUMO_UTF8(source),
                 VUMO_UTF8(target));
        return Outcome::Failed;
    case Upgrade:
        if (!pathExists(target))
            VUMO_LOG(VumoLogModule::IncrementInstaller, "erase, target is not exist, %s", VUMO_UTF8(target));
        if (copyWithReplacement(source, target))
            return Outcome::Applied;
        VUMO_LOG(VumoLogModule::IncrementInstaller, "fail upgrade file, from %s to %s", VUMO_UTF8(source),
                 VUMO_UTF8(target));
        return pathExists(target) ? Outcome::Failed : Outcome::FailedAfterChange;
    default:
        return Outcome::Skipped;
    }
}

} // namespace

namespace VumoIncrementTasks {

// A failed entry whose target did not exist joins the applied entries too, so the rollback takes away
// the folders made for it.
VumoApplyResult applyFiles(VumoUpgradeIncrementInstaller *installer, QStringList unpackedFiles, VumoVersionList fileList,
                           QString targetRoot, QString unpackPath)
{
    bool ok = true;
    VumoVersionList applied;
    const EntryIndex index(fileList);
    for (const QString &path : qAsConst(unpackedFiles)) {
        if (installer->isAbortActived()) {
            ok = false;
            break;
        }
        const QFileInfo unpacked(path);
        const QString folder = VumoUpgradeIncrementInstaller::simplizeFileFolder(
            QDir::toNativeSeparators(unpacked.path()).remove(unpackPath));
        const QString name = unpacked.fileName();

        const VumoOnlineVersionInfo *entry = index.find(name, folder, &ok);
        if (!entry) {
            VUMO_LOG(VumoLogModule::IncrementInstaller, "could not find file, name:%s, folder:%s", VUMO_UTF8(name),
                     VUMO_UTF8(folder));
            continue;
        }
        const QString relativePath = VumoBundleEntryPath::relativePath(*entry);
        VumoInstallJournal::addEntry(relativePath);
        const QString target = QDir::toNativeSeparators(targetRoot + relativePath);
        switch (applyEntry(*entry, path, target)) {
        case Outcome::Applied:
            applied << *entry;
            break;
        case Outcome::FailedAfterChange:
            applied << *entry;
            ok = false;
            break;
        case Outcome::Failed:
            ok = false;
            break;
        case Outcome::Skipped:
            break;
        }
    }
    return {ok, applied};
}

} // namespace VumoIncrementTasks
