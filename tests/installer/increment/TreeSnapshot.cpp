#include "TreeSnapshot.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QSet>

#include <sys/stat.h>
#include <unistd.h>

TreeSnapshot snapshotTree(const QString &root)
{
    TreeSnapshot tree;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QByteArray native = QFile::encodeName(path);
        struct stat status {};
        if (lstat(native.constData(), &status) != 0)
            continue;
        QString description = QString::number(status.st_mode, 8) + QLatin1Char(' ');
        if (S_ISLNK(status.st_mode)) {
            char target[4096];
            const ssize_t length = readlink(native.constData(), target, sizeof(target));
            description += QStringLiteral("-> ") + QString::fromUtf8(target, int(qMax<ssize_t>(length, 0)));
        } else if (S_ISREG(status.st_mode)) {
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            QCryptographicHash hash(QCryptographicHash::Sha1);
            hash.addData(&file);
            description += QString::fromLatin1(hash.result().toHex());
        }
        tree.insert(QDir(root).relativeFilePath(path), description);
    }
    return tree;
}

QString describeDifference(const TreeSnapshot &actual, const TreeSnapshot &expected)
{
    QStringList lines;
    QSet<QString> paths;
    for (const QString &path : actual.keys() + expected.keys())
        paths.insert(path);
    QStringList sorted = paths.values();
    sorted.sort();
    for (const QString &path : sorted) {
        const QString have = actual.value(path, QStringLiteral("(missing)"));
        const QString want = expected.value(path, QStringLiteral("(missing)"));
        if (have != want)
            lines << QStringLiteral("%1: %2, expected %3").arg(path, have, want);
    }
    return lines.join(QLatin1Char('\n'));
}
