#include "installer/VumoIncrementTasks.h"

#include "VumoLog.h"
#include "installer/VumoBundleEntryPath.h"
#include "installer/VumoBundleTarget.h"
#include "installer/VumoFileCopy.h"
#include "installer/VumoInstallJournal.h"
#include "installer/VumoUpgradeIncrementInstaller.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <fcntl.h>
#include <sys/stat.h>

using Vumo::Upgrade::VumoOnlineVersionInfo;

namespace {

enum Operation { Append = 1, Erase = 2, Upgrade = 4 };

// Applied files may be changed by their owner only, whatever mode the package carried.
void dropSharedWriteBits(const VumoBundleTarget &target)
{
    struct stat status {};
    if (fstatat(target.folderFd(), target.name().constData(), &status, AT_SYMLINK_NOFOLLOW) != 0
        || !S_ISREG(status.st_mode))
        return;
    if ((status.st_mode & (S_IWGRP | S_IWOTH))
        && fchmodat(target.folderFd(), target.name().constData(), status.st_mode & 07777 & ~(S_IWGRP | S_IWOTH), 0) != 0)
        VUMO_LOG(VumoLogModule::IncrementInstaller, "could not drop the shared write bits of %s",
                 VUMO_UTF8(target.path()));
}

// The new file is renamed over the old one, so at every moment the target is either complete.
bool copyWithReplacement(const QString &from, VumoBundleTarget &target)
{
    const QString to = target.path();
    if (!target.exists())
        VUMO_LOG(VumoLogModule::IncrementInstaller, "append, target is not exist, %s", VUMO_UTF8(to));
    if (target.state() == VumoBundleTarget::State::Missing) {
        VUMO_LOG(VumoLogModule::IncrementInstaller, "directory is not exist, create:%s", VUMO_UTF8(target.stoppedAt()));
        target.createFolders();
    }
    const bool copied = target.state() == VumoBundleTarget::State::Reached
        && VumoFileCopy::moveInto(from, target.folderFd(), target.name());
    if (copied)
        dropSharedWriteBits(target);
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

Outcome applyEntry(const VumoOnlineVersionInfo &entry, const QString &source, VumoBundleTarget &target)
{
    const QString path = target.path();
    const bool known = entry.operation == Append || entry.operation == Erase || entry.operation == Upgrade;
    if (known && target.state() == VumoBundleTarget::State::Refused) {
        VUMO_LOG(VumoLogModule::IncrementInstaller, "target folder is a link or not a folder: %s",
                 VUMO_UTF8(target.stoppedAt()));
        return Outcome::Failed;
    }
    switch (entry.operation) {
    case Append:
        if (copyWithReplacement(source, target))
            return Outcome::Applied;
        VUMO_LOG(VumoLogModule::IncrementInstaller, "fail append file, from %s to %s", VUMO_UTF8(source),
                 VUMO_UTF8(path));
        return target.exists() ? Outcome::Failed : Outcome::FailedAfterChange;
    case Erase:
        if (!target.exists()) {
            VUMO_LOG(VumoLogModule::IncrementInstaller, "erase, target is not exist, %s", VUMO_UTF8(path));
            return Outcome::Applied;
        }
        if (target.remove())
            return Outcome::Applied;
        VUMO_LOG(VumoLogModule::IncrementInstaller, "fail erase file, from %s to %s", VUMO_UTF8(source),
                 VUMO_UTF8(path));
        return Outcome::Failed;
    case Upgrade:
        if (!target.exists())
            VUMO_LOG(VumoLogModule::IncrementInstaller, "erase, target is not exist, %s", VUMO_UTF8(path));
        if (copyWithReplacement(source, target))
            return Outcome::Applied;
        VUMO_LOG(VumoLogModule::IncrementInstaller, "fail upgrade file, from %s to %s", VUMO_UTF8(source),
                 VUMO_UTF8(path));
        return target.exists() ? Outcome::Failed : Outcome::FailedAfterChange;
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
        VumoBundleTarget target(QDir::toNativeSeparators(targetRoot), relativePath);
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
