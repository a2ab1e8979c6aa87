#pragma once

#include <QString>
#include <QStringList>

// Unpacks an incremental package into a private, freshly made folder. Every entry is checked before
// the first byte is written: an absolute name, a ".." step, a link or other special file, an empty name,
// a name given twice, or a file where another entry needs a folder refuses the whole archive.
// Written files never keep group or other write bits and never follow a link.
namespace VumoPackageUnpacker {

// The unpacked regular files (absolute paths, archive order); empty when the archive is unreadable,
// refused, holds no file, or a file could not be written whole.
QStringList unpack(const QString &archivePath, const QString &folder);

} // namespace VumoPackageUnpacker
