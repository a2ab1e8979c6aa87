#include "installer/VumoPackageUnpacker.h"

#include "VumoLog.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>

#include <QDir>
#include <QFile>
#include <QRegExp>
#include <QSet>

#include <sys/stat.h>

namespace {

constexpr int kBlockSize = 1 << 20;
constexpr quint16 kUnixHost = 3;
constexpr quint32 kDosDirectory = 0x10;

struct CheckedEntry {
    QString path;      // relative, "/"-separated, without a trailing "/"
    bool isFolder;
    quint32 mode;      // permission bits of a file
};

quint32 unixMode(const QuaZipFileInfo64 &info)
{
    return (info.versionCreated >> 8) == kUnixHost ? (info.externalAttr >> 16) : 0;
}

// Why an entry is refused, or empty when it is acceptable.
const char *refusal(const QuaZipFileInfo64 &info, CheckedEntry *checked)
{
    QString name = info.name;
    if (name.isEmpty())
        return "empty name";
    if (name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\'))
        || (name.size() > 1 && name.at(1) == QLatin1Char(':')))
        return "absolute name";
    if (name.contains(QChar(0)))
        return "NUL in name";
    const quint32 mode = unixMode(info);
    const quint32 type = mode & S_IFMT;
    if (type == S_IFLNK)
        return "link";
    const bool folderByName = name.endsWith(QLatin1Char('/'));
    const bool isFolder = folderByName || type == S_IFDIR || (info.externalAttr & kDosDirectory);
    if (type != 0 && type != S_IFREG && type != S_IFDIR)
        return "special file";
    if (type == S_IFREG && folderByName)
        return "file with a folder's name";
    QStringList components = name.split(QRegExp(QStringLiteral("[/\\\\]")), Qt::SkipEmptyParts);
    components.removeAll(QStringLiteral("."));
    if (components.isEmpty())
        return "empty name";
    for (const QString &component : components) {
        if (component == QLatin1String(".."))
            return "climbs with ..";
    }
    checked->path = components.join(QLatin1Char('/'));
    checked->isFolder = isFolder;
    checked->mode = mode & 0777;
    return nullptr;
}

// Checks every entry; a file whose path another entry needs as a folder, or a path given twice as a
// file, would make the unpacked tree depend on entry order.
bool checkEntries(const QList<QuaZipFileInfo64> &infos, QVector<CheckedEntry> *entries)
{
    QSet<QString> files;
    QSet<QString> folders;
    for (const QuaZipFileInfo64 &info : infos) {
        CheckedEntry entry;
        if (const char *why = refusal(info, &entry)) {
            VUMO_LOG(VumoLogModule::IncrementInstaller, "refuse archive, entry %s: %s", VUMO_UTF8(info.name), why);
            return false;
        }
        if (!entry.isFolder && files.contains(entry.path)) {
            VUMO_LOG(VumoLogModule::IncrementInstaller, "refuse archive, entry %s given twice", VUMO_UTF8(entry.path));
            return false;
        }
        (entry.isFolder ? folders : files).insert(entry.path);
        for (int at = entry.path.lastIndexOf(QLatin1Char('/')); at > 0;
             at = entry.path.lastIndexOf(QLatin1Char('/'), at - 1))
            folders.insert(entry.path.left(at));
        entries->append(entry);
    }
    for (const QString &file : qAsConst(files)) {
        if (folders.contains(file)) {
            VUMO_LOG(VumoLogModule::IncrementInstaller, "refuse archive, %s is a file and a folder", VUMO_UTF8(file));
            return false;
        }
    }
    return true;
}

// Writes the current entry to a new file; never opens an existing path.
bool extractCurrent(QuaZip *zip, const QString &target, quint32 mode)
{
    QuaZipFile source(zip);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    QByteArray block(kBlockSize, Qt::Uninitialized);
    qint64 length;
    while ((length = source.read(block.data(), block.size())) > 0) {
        if (out.write(block.constData(), length) != length)
            return false;
    }
    source.close();
    // close() compares the CRC: a damaged member reads short or fails here.
    if (length < 0 || source.getZipError() != UNZ_OK || !out.flush())
        return false;
    // The owner must read it for the copy into the bundle; nobody else may change it there.
    const mode_t permissions = ((mode ? mode : 0644) | S_IRUSR) & ~mode_t(S_IWGRP | S_IWOTH);
    return fchmod(out.handle(), permissions) == 0;
}

} // namespace

namespace VumoPackageUnpacker {

QStringList unpack(const QString &archivePath, const QString &folder)
{
    QuaZip zip(archivePath);
    if (!zip.open(QuaZip::mdUnzip)) {
        VUMO_LOG(VumoLogModule::IncrementInstaller, "cannot open archive %s, error:%d", VUMO_UTF8(archivePath),
                 zip.getZipError());
        return {};
    }
    QVector<CheckedEntry> entries;
    const QList<QuaZipFileInfo64> infos = zip.getFileInfoList64();
    if (zip.getZipError() != UNZ_OK || !checkEntries(infos, &entries))
        return {};

    const QDir root(folder);
    QStringList unpacked;
    int index = 0;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile(), ++index) {
        if (index >= entries.size())
            return {};
        const CheckedEntry &entry = entries.at(index);
        const QString target = root.filePath(entry.path);
        if (entry.isFolder) {
            if (!root.mkpath(entry.path))
                return {};
            continue;
        }
        if (!root.mkpath(QFileInfo(entry.path).path()) || !extractCurrent(&zip, target, entry.mode)) {
            VUMO_LOG(VumoLogModule::IncrementInstaller, "fail unpack %s", VUMO_UTF8(target));
            return {};
        }
        unpacked << target;
    }
    if (zip.getZipError() != UNZ_OK || index != entries.size())
        return {};
    return unpacked;
}

} // namespace VumoPackageUnpacker
