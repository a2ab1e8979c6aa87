#include "installer/VumoIncrementTasks.h"

#include "VumoLog.h"
#include "installer/VumoPackageTrust.h"
#include "installer/VumoPackageUnpacker.h"
#include "installer/VumoUnpackedFileCheck.h"
#include "installer/VumoVerifiedPackage.h"

#include <vumo_upgrade/VumoSystemInfo.h>

#include <QStorageInfo>

namespace VumoIncrementTasks {

VumoCheckResult checkPackage(QString packagePath, VumoPackageClaims claims, QString unpackPath, QString runningBundlePath)
{
    VumoVerifiedPackage package(packagePath);
    if (!package.isOpen()) {
        VUMO_LOG(VumoLogModule::IncrementInstaller, "package is not exist");
        return {PackageMissing, {}};
    }

    const QString local = package.md5();
    const QString online = claims.md5.toUpper();
    if (local != online) {
        VUMO_LOG(VumoLogModule::IncrementInstaller, "package md5 is different: online is %s, local is %s",
                 VUMO_UTF8(online), VUMO_UTF8(local));
        return {Md5Differs, {}};
    }
    if (!VumoPackageTrust::verify(claims.installedBundle, claims.proof, package, VumoLogModule::IncrementInstaller))
        return {Md5Differs, {}};

    const qint64 needed = Vumo::Upgrade::VumoSystemInfo::direcotrySize(runningBundlePath);
    const QStorageInfo storage(unpackPath);
    if (storage.isValid() && storage.bytesAvailable() < needed) {
        VUMO_LOG(VumoLogModule::IncrementInstaller, "%s, bytes available:%d MB, need:%d MB", VUMO_UTF8(unpackPath),
                 int(storage.bytesAvailable() / 1000000), int(needed / 1000000));
        return {SpaceShort, {}};
    }

    // What is unpacked is the file that was hashed, whatever the package path names by now.
    const QString pinned = package.pin();
    const QStringList files = pinned.isEmpty() ? QStringList() : VumoPackageUnpacker::unpack(pinned, unpackPath);
    if (files.isEmpty()) {
        VUMO_LOG(VumoLogModule::IncrementInstaller, "package is empty");
        return {NothingUnpacked, {}};
    }
    if (!VumoUnpackedFileCheck::matchesFileList(files, unpackPath, claims.fileList))
        return {Md5Differs, {}};
    return {Unpacked, files};
}

} // namespace VumoIncrementTasks
