#include "installer/VumoBundleTarget.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

} // namespace

VumoBundleTarget::VumoBundleTarget(const QString &root, const QString &relativePath)
    : rootPath(root), fullPath(root + relativePath)
{
    QStringList components = relativePath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    components.removeAll(QStringLiteral("."));
    if (components.isEmpty() || components.contains(QStringLiteral("..")))
        return;
    leaf = QFile::encodeName(components.takeLast());
    folders = components;
    // The root itself is the caller's choice and may be reached through links.
    folder.reset(open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.valid())
        descend();
}

bool VumoBundleTarget::descend()
{
    for (; opened < folders.size(); ++opened) {
        const int next = openat(folder.get(), QFile::encodeName(folders.at(opened)).constData(), kFolderFlags);
        if (next < 0) {
            walkState = errno == ENOENT ? State::Missing : State::Refused;
            return false;
        }
        folder.reset(next);
    }
    walkState = State::Reached;
    return true;
}

QString VumoBundleTarget::stoppedAt() const
{
    const int depth = walkState == State::Reached ? int(folders.size()) : opened + 1;
    QString at = rootPath;
    for (int i = 0; i < depth && i < folders.size(); ++i)
        at += QLatin1Char('/') + folders.at(i);
    return at;
}

bool VumoBundleTarget::createFolders()
{
    while (walkState == State::Missing) {
        if (mkdirat(folder.get(), QFile::encodeName(folders.at(opened)).constData(), 0755) != 0 && errno != EEXIST) {
            walkState = State::Refused;
            return false;
        }
        descend();
    }
    return walkState == State::Reached;
}

bool VumoBundleTarget::exists() const
{
    struct stat status {};
    return walkState == State::Reached && fstatat(folder.get(), leaf.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0;
}

bool VumoBundleTarget::isRegularFile() const
{
    struct stat status {};
    return walkState == State::Reached && fstatat(folder.get(), leaf.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0
        && S_ISREG(status.st_mode);
}

bool VumoBundleTarget::removeEmptyFolder() const
{
    return walkState == State::Reached && unlinkat(folder.get(), leaf.constData(), AT_REMOVEDIR) == 0;
}

bool VumoBundleTarget::remove() const
{
    if (walkState == State::Missing)
        return true;
    if (walkState != State::Reached)
        return false;
    return unlinkat(folder.get(), leaf.constData(), 0) == 0 || errno == ENOENT;
}
