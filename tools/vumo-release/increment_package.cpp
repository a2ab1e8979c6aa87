#include "increment_package.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <QFile>
#include <QFileInfo>
#include <QJsonObject>

#include <sys/stat.h>

namespace VumoRelease {

namespace {

constexpr qint64 kBlockSize = 1 << 20;

QJsonObject listEntry(const FileChange &change)
{
    const int slash = change.path.lastIndexOf(QLatin1Char('/'));
    QJsonObject entry{{QStringLiteral("operation"), int(change.operation)},
                      {QStringLiteral("name"), change.path.mid(slash + 1)},
                      {QStringLiteral("folder"), slash < 0 ? QString() : change.path.left(slash)}};
    if (change.operation != Erase) {
        entry.insert(QStringLiteral("md5"), QString::fromLatin1(change.node.md5));
        entry.insert(QStringLiteral("size"), double(change.node.size));
    }
    return entry;
}

bool addMember(QuaZip *zip, const FileChange &change, const QString &source)
{
    QuaZipNewInfo info(change.path);
    const unsigned mode = change.operation == Erase ? 0644 : (change.node.mode & 0777);
    info.externalAttr = quint32(S_IFREG | mode) << 16;
    QFile in;
    if (change.operation != Erase) {
        in.setFileName(source);
        if (!in.open(QIODevice::ReadOnly))
            return false;
        info.dateTime = QFileInfo(in).lastModified();
    }
    QuaZipFile member(zip);
    if (!member.open(QIODevice::WriteOnly, info, nullptr, 0, Z_DEFLATED, Z_BEST_COMPRESSION))
        return false;
    while (in.isOpen() && !in.atEnd()) {
        const QByteArray block = in.read(kBlockSize);
        if (block.isEmpty() || member.write(block) != block.size())
            return false;
    }
    member.close();
    return member.getZipError() == ZIP_OK;
}

} // namespace

bool writeIncrementPackage(const QString &newRoot, const BundleDiff &diff, const QString &zipPath,
                           QJsonArray *fileList, QString *error)
{
    QFile::remove(zipPath);
    QuaZip zip(zipPath);
    if (!zip.open(QuaZip::mdCreate)) {
        *error = QStringLiteral("cannot create %1").arg(zipPath);
        return false;
    }
    for (const FileChange &change : diff.changes) {
        if (!addMember(&zip, change, newRoot + QLatin1Char('/') + change.path)) {
            *error = QStringLiteral("cannot add %1 to %2").arg(change.path, zipPath);
            return false;
        }
        fileList->append(listEntry(change));
    }
    zip.close();
    if (zip.getZipError() != ZIP_OK) {
        *error = QStringLiteral("cannot write %1").arg(zipPath);
        return false;
    }
    return true;
}

} // namespace VumoRelease
