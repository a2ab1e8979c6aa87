#pragma once

#include "installer/VumoUpgradeIncrementInstaller_p.h"

#include <QString>
#include <QStringList>

// The file list's MD5 of each file, checked on the unpacked copy before anything in the bundle changes.
namespace VumoUnpackedFileCheck {

// False (and logged) when an unpacked file differs from the MD5 of the entry the apply step would take
// for it. Entries without an MD5, erased ones and files without an entry are not checked.
bool matchesFileList(const QStringList &unpackedFiles, const QString &unpackPath, const VumoVersionList &fileList);

} // namespace VumoUnpackedFileCheck
