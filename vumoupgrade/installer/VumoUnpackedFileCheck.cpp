#include "installer/VumoUnpackedFileCheck.h"

#include "VumoLog.h"
#include "installer/VumoUpgradeIncrementInstaller.h"
#include "installer/VumoUpgradeInstaller.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

namespace VumoUnpackedFileCheck {

namespace {

constexpr int kErase = 2;

// "folder/name" as the apply step compares them: folder with "/" and one separator dropped at each end.
QString entryKey(const Vumo::Upgrade::VumoOnlineVersionInfo &entry)
{
    QString folder = entry.folder;
    folder = VumoUpgradeIncrementInstaller::simplizeFileFolder(folder.replace(QLatin1Char('\\'), QLatin1Char('/')));
    return folder.isEmpty() ? entry.name : folder + QLatin1Char('/') + entry.name;
}

} // namespace

bool matchesFileList(const QStringList &unpackedFiles, const QString &unpackPath, const VumoVersionList &fileList)
{
    // The first entry of a path is the one the apply step takes.
    QHash<QString, const Vumo::Upgrade::VumoOnlineVersionInfo *> entries;
    for (const Vumo::Upgrade::VumoOnlineVersionInfo &entry : fileList) {
        const QString key = entryKey(entry);
        if (!entries.contains(key))
            entries.insert(key, &entry);
    }
    const QDir root(unpackPath);
    for (const QString &file : unpackedFiles) {
        const Vumo::Upgrade::VumoOnlineVersionInfo *entry = entries.value(root.relativeFilePath(file));
        if (!entry || entry->operation == kErase || entry->md5.isEmpty())
            continue;
        const QString local =
            QString::fromLatin1(VumoUpgradeInstaller::getFileChecksum(file, QCryptographicHash::Md5).toHex());
        if (local.compare(entry->md5, Qt::CaseInsensitive) != 0) {
            VUMO_LOG(VumoLogModule::IncrementInstaller, "file md5 is different, name:%s, folder:%s, listed:%s, local:%s",
                     VUMO_UTF8(entry->name), VUMO_UTF8(entry->folder), VUMO_UTF8(entry->md5), VUMO_UTF8(local));
            return false;
        }
    }
    return true;
}

} // namespace VumoUnpackedFileCheck
