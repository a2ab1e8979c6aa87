#include "bundle_tree.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace VumoRelease {

QByteArray fileMd5(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Md5);
    if (!hash.addData(&file))
        return {};
    return hash.result().toHex().toUpper();
}

bool readBundleTree(const QString &root, BundleTree *tree, QString *error)
{
    if (!QFileInfo(root).isDir() || QFileInfo(root).isSymLink()) {
        *error = QStringLiteral("%1 is not a folder").arg(root);
        return false;
    }
    const QDir base(QFileInfo(root).absoluteFilePath());
    QDirIterator it(base.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat status {};
        if (lstat(QFile::encodeName(path).constData(), &status) != 0) {
            *error = QStringLiteral("cannot read %1").arg(path);
            return false;
        }
        BundleNode node;
        node.mode = status.st_mode & 07777;
        if (S_ISREG(status.st_mode)) {
            node.kind = BundleNode::File;
            node.size = status.st_size;
            node.md5 = fileMd5(path);
            if (node.md5.isEmpty()) {
                *error = QStringLiteral("cannot read %1").arg(path);
                return false;
            }
        } else if (S_ISLNK(status.st_mode)) {
            node.kind = BundleNode::Link;
            char target[4096];
            const ssize_t length = readlink(QFile::encodeName(path).constData(), target, sizeof target);
            if (length < 0 || length == sizeof target) {
                *error = QStringLiteral("cannot read the link %1").arg(path);
                return false;
            }
            node.linkTarget = QFile::decodeName(QByteArray(target, int(length)));
        } else if (S_ISDIR(status.st_mode)) {
            node.kind = BundleNode::Folder;
        }
        tree->insert(base.relativeFilePath(path), node);
    }
    return true;
}

} // namespace VumoRelease
