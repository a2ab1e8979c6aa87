#include "installer/VumoUpgradeInstaller.h"

#include "VumoLog.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Large blocks keep the hashing, not the reading, the cost of a checksum.
constexpr int kChecksumBlockSize = 1 << 20;

// Makes target a link with the same text as source's, relative or not; fails when target exists.
bool copyLink(const QString &source, const QString &target)
{
    const QByteArray sourcePath = QFile::encodeName(source);
    QByteArray text(PATH_MAX, Qt::Uninitialized);
    const ssize_t length = readlink(sourcePath.constData(), text.data(), size_t(text.size()));
    if (length < 0 || length >= text.size())
        return false;
    text.truncate(int(length));
    return symlink(text.constData(), QFile::encodeName(target).constData()) == 0;
}

} // namespace

bool VumoUpgradeInstaller::copyFolder(const QString &from, const QString &to, const QStringList &names,
                                      bool namesAreExcluded, bool continueOnError)
{
    VUMO_LOG(VumoLogModule::Installer, "from %s to %s", VUMO_UTF8(from), VUMO_UTF8(to));
    const QDir source(from);
    // A folder that cannot be listed would otherwise copy nothing and still count as copied.
    if (!source.isReadable())
        return false;

    // Links are copied as links and never entered: a link to a folder above would copy the tree into
    // itself without end. System lists broken links too.
    const QFileInfoList entries = source.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot,
                                                       QDir::Name);
    bool ok = true;
    const QString separator = QStringLiteral("/");
    for (const QFileInfo &entry : entries) {
        const bool isLink = entry.isSymLink();
        if (!isLink && !entry.isFile())
            continue;
        const QString name = entry.fileName();
        if (!names.isEmpty() && names.contains(name) == namesAreExcluded)
            continue;
        if (!QDir(to).exists())
            QDir().mkpath(to);
        const QString sourceFile = from + separator + name;
        const QString targetFile = to + separator + name;
        if (!(isLink ? copyLink(sourceFile, targetFile) : QFile::copy(sourceFile, targetFile))) {
            VUMO_LOG(VumoLogModule::Installer, "fail copy from %s to %s", VUMO_UTF8(sourceFile),
                     VUMO_UTF8(targetFile));
            ok = false;
            if (!continueOnError)
                return false;
        }
    }

    for (const QFileInfo &entry : entries) {
        if (entry.isSymLink() || !entry.isDir())
            continue;
        const QString sourceFolder = from + separator + entry.fileName();
        const QString targetFolder = to + separator + entry.fileName();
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
    return getFileChecksum(file.handle(), algorithm);
}

QByteArray VumoUpgradeInstaller::getFileChecksum(int fd, QCryptographicHash::Algorithm algorithm)
{
#ifdef POSIX_FADV_SEQUENTIAL
    posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
    QCryptographicHash hash(algorithm);
    QByteArray block(kChecksumBlockSize, Qt::Uninitialized);
    off_t offset = 0;
    for (;;) {
        const ssize_t length = pread(fd, block.data(), size_t(block.size()), offset);
        if (length < 0 && errno == EINTR)
            continue;
        if (length < 0)
            return {};
        if (length == 0)
            return hash.result();
        hash.addData(block.constData(), int(length));
        offset += length;
    }
}
