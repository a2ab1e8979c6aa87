#pragma once

#include "installer/VumoUpgradeIncrementInstaller_p.h"

#include "signing/VumoAnswerProof.h"

class VumoUpgradeIncrementInstaller;

// The incremental installer's worker tasks; each runs on the global thread pool and works only on its
// own copies, besides reading the installer's abort flag and properties.
namespace VumoIncrementTasks {

// Check codes of the verification task.
enum CheckCode { Unpacked = 1, PackageMissing = -1, Md5Differs = -2, SpaceShort = -3, NothingUnpacked = -4 };

// What the check task verifies a package against.
struct VumoPackageClaims {
    QString md5;
    VumoAnswerProof proof;
    QString installedBundle;   // whose key, if it holds one, the proof must match
    VumoVersionList fileList;  // each unpacked file must match its entry's MD5
};

// Verifies the MD5 and the publisher's proof, the free space for unpacking (the running bundle's size),
// unpacks, and checks each unpacked file against its entry.
VumoCheckResult checkPackage(QString packagePath, VumoPackageClaims claims, QString unpackPath, QString runningBundlePath);

// Applies every unpacked file that has an entry in the file list to the bundle at targetRoot.
VumoApplyResult applyFiles(VumoUpgradeIncrementInstaller *installer, QStringList unpackedFiles, VumoVersionList fileList,
                           QString targetRoot, QString unpackPath);

// Restores the entries' files, then if need be the whole bundle, from backup into target.
bool rollbackFiles(VumoUpgradeIncrementInstaller *installer, QString backup, QString target, VumoVersionList entries);

} // namespace VumoIncrementTasks
