#pragma once

#include <QString>

// An update that changes the installed bundle in place needs this user to write every folder of it;
// one installed by root (a system package) is refused before anything is written, not after a failed
// copy and a rollback.
namespace VumoBundleWriteAccess {

// The bundle itself or the first of its folders (links not followed) in which this user may not
// create, replace or remove entries; empty when all can be written, or when the bundle does not
// exist (the installer reports that itself).
QString firstUnwritableFolder(const QString &bundlePath);

} // namespace VumoBundleWriteAccess
