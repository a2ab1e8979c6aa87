#pragma once

#include <QByteArray>
#include <QString>

// Copies one regular file the way the apply needs it: into a new file beside the target that is renamed
// into place when complete, with the source's mode, never following a link at the target. Unlike
// QFile::copy it does not sync each file to disk (like cp): a sync per file made the apply several times
// slower, and after a crash the staging copy, not the disk cache, is what restores the bundle.
namespace VumoFileCopy {

// Copies the regular file open as sourceFd (from its start) to name in the folder open as folderFd.
bool copyDescriptorInto(int sourceFd, int folderFd, const QByteArray &name);

// Copies from to name in the folder open as folderFd.
bool copyInto(const QString &from, int folderFd, const QByteArray &name);

// Moves a regular file of our own (one just unpacked) to name in the folder open as folderFd by
// renaming it, which reads none of it again; across volumes, or wherever the rename fails, copies it
// as copyInto does, and leaves it.
bool moveInto(const QString &from, int folderFd, const QByteArray &name);

} // namespace VumoFileCopy
