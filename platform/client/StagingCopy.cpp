#include "StagingCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool copyLink(const QByteArray &from, const QByteArray &to)
{
    QByteArray text(4096, Qt::Uninitialized);
    const ssize_t length = readlink(from.constData(), text.data(), size_t(text.size()));
    if (length <= 0 || length >= text.size())
        return false;
    text.truncate(int(length));
    return symlink(text.constData(), to.constData()) == 0;
}

// Copies entry by entry without following links; anything but folders, files and links is left out.
bool copyTree(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    struct stat status {};
    if (lstat(source.constData(), &status) != 0)
        return false;
    if (S_ISLNK(status.st_mode))
        return copyLink(source, target);
    if (S_ISREG(status.st_mode))
        return QFile::copy(from, to) && chmod(target.constData(), status.st_mode & 07777) == 0;
    if (!S_ISDIR(status.st_mode))
        return true;
    if (mkdir(target.constData(), 0700) != 0)
        return false;
    const QStringList names =
        QDir(from).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        if (!copyTree(from + QLatin1Char('/') + name, to + QLatin1Char('/') + name))
            return false;
    }
    return chmod(target.constData(), status.st_mode & 07777) == 0;
}

} // namespace

namespace StagingCopy {

QString stagingBundlePath(const QString &bundleName)
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/UpgradeStaging/")
        + bundleName;
}

bool refresh(const QString &bundle, const QString &staging)
{
    const QString parent = QFileInfo(staging).absolutePath();
    if (!QDir().mkpath(parent) || chmod(QFile::encodeName(parent).constData(), 0700) != 0)
        return false;
    return replaceWithCopy(bundle, staging);
}

bool replaceWithCopy(const QString &from, const QString &to)
{
    const QString fresh = to + QStringLiteral(".new");
    QDir(fresh).removeRecursively();
    if (!copyTree(QFileInfo(from).absoluteFilePath(), fresh)) {
        QDir(fresh).removeRecursively();
        return false;
    }
    QDir(to).removeRecursively();
    return std::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(to).constData()) == 0;
}

} // namespace StagingCopy
