#pragma once

#include <QString>

// Copies one regular file the way the apply needs it: into a new file beside the target that is renamed
// into place when complete, with the source's mode, never following a link at the target. Unlike
// QFile::copy it does not sync each file to disk (like cp): a sync per file made the apply several times
// slower, and after a crash the staging copy, not the disk cache, is what restores the bundle.
namespace VumoFileCopy {

bool copyFile(const QString &from, const QString &to);

// Moves a regular file of our own (one just unpacked) into place by renaming it, which reads none of it
// again; across volumes, or wherever the rename fails, copies it as copyFile does and leaves it.
bool moveFile(const QString &from, const QString &to);

} // namespace VumoFileCopy
