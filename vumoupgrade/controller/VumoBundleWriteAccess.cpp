#include "controller/VumoBundleWriteAccess.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The effective ids decide what the installer may do; a read-only mount fails here even for root.
bool canChangeEntries(const QString &folder)
{
    return faccessat(AT_FDCWD, QFile::encodeName(folder).constData(), W_OK | X_OK, AT_EACCESS) == 0;
}

} // namespace

QString VumoBundleWriteAccess::firstUnwritableFolder(const QString &bundlePath)
{
    const QFileInfo bundle(bundlePath);
    if (bundlePath.isEmpty() || !bundle.isDir())
        return QString();
    if (!canChangeEntries(bundle.absoluteFilePath()))
        return bundle.absoluteFilePath();
    QDirIterator folders(bundle.absoluteFilePath(), QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks,
                         QDirIterator::Subdirectories);
    while (folders.hasNext()) {
        const QString folder = folders.next();
        if (!canChangeEntries(folder))
            return folder;
    }
    return QString();
}
