#include "installer/VumoUpgradeInstaller.h"

#include "VumoLog.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>

namespace {

// Large blocks keep the hashing, not the reading, the cost of a checksum.
constexpr int kChecksumBlockSize = 1 << 20;

} // namespace

bool VumoUpgradeInstaller::copyFolder(const QString &from, const QString &to, const QStringList &names,
                                      bool namesAreExcluded, bool continueOnError)
{
    VUMO_LOG(VumoLogModule::Installer, "from %s to %s", VUMO_UTF8(from), VUMO_UTF8(to));
    const QDir source(from);
    // A folder that cannot be listed would otherwise copy nothing and still count as copied.
    if (!source.isReadable())
        return false;

    bool ok = true;
    const QString separator = QStringLiteral("/");
    for (const QString &name : source.entryList(QDir::Files | QDir::NoDotAndDotDot)) {
        if (!names.isEmpty() && names.contains(name) == namesAreExcluded)
            continue;
        if (!QDir(to).exists())
            QDir().mkpath(to);
        const QString sourceFile = from + separator + name;
        const QString targetFile = to + separator + name;
        if (!QFile::copy(sourceFile, targetFile)) {
            VUMO_LOG(VumoLogModule::Installer, "fail copy from %s to %s", VUMO_UTF8(sourceFile),
                     VUMO_UTF8(targetFile));
            ok = false;
            if (!continueOnError)
                return false;
        }
    }

    for (const QString &name : source.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString sourceFolder = from + separator + name;
        const QString targetFolder = to + separator + name;
        if (!copyFolder(sourceFolder, targetFolder, names, namesAreExcluded, continueOnError)) {
            VUMO_LOG(VumoLogModule::Installer, "fail copy folder from %s to %s", VUMO_UTF8(sourceFolder),
                     VUMO_UTF8(targetFolder));
            ok = false;
            if (!continueOnError)
                return false;
        }
    }
    return ok;
}

QByteArray VumoUpgradeInstaller::getFileChecksum(const QString &path, QCryptographicHash::Algorithm algorithm)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        VUMO_LOG(VumoLogModule::Installer, "file open failed, %s", VUMO_UTF8(path));
        return {};
    }
#ifdef POSIX_FADV_SEQUENTIAL
    posix_fadvise(file.handle(), 0, 0, POSIX_FADV_SEQUENTIAL);
#endif

    QCryptographicHash hash(algorithm);
    QByteArray block(kChecksumBlockSize, Qt::Uninitialized);
    qint64 length;
    while ((length = file.read(block.data(), block.size())) > 0)
        hash.addData(block.constData(), int(length));
    file.close();
    return length < 0 ? QByteArray() : hash.result();
}
