#include "bundle_diff.h"

#include <algorithm>

namespace VumoRelease {

namespace {

// The installer never lets an applied file keep these bits.
constexpr unsigned kBitsNotCarried = 07022;

bool hasFileBelow(const BundleTree &tree, const QString &folder)
{
    const QString prefix = folder + QLatin1Char('/');
    for (auto it = tree.lowerBound(prefix); it != tree.end() && it.key().startsWith(prefix); ++it) {
        if (it->kind != BundleNode::Folder)
            return true;
    }
    return false;
}

void diffNewPath(const QString &path, const BundleNode &node, const BundleTree &oldTree, BundleDiff *diff)
{
    const auto old = oldTree.constFind(path);
    const bool existed = old != oldTree.constEnd();
    if (path.contains(QLatin1Char('\\'))) {
        diff->refusals << QStringLiteral("%1: a backslash in a name reads as a folder separator").arg(path);
        return;
    }
    switch (node.kind) {
    case BundleNode::File:
        if (existed && old->kind == BundleNode::Folder) {
            diff->refusals << QStringLiteral("%1: a folder becomes a file").arg(path);
            return;
        }
        if (node.mode & kBitsNotCarried)
            diff->notes << QStringLiteral("%1: mode %2 is installed without set-id and group or other write bits")
                               .arg(path, QString::number(node.mode, 8));
        if (!existed)
            diff->changes.append({Append, path, node});
        else if (old->kind != BundleNode::File || old->md5 != node.md5 || old->mode != node.mode)
            diff->changes.append({Upgrade, path, node});
        return;
    case BundleNode::Link:
        if (!existed || old->kind != BundleNode::Link || old->linkTarget != node.linkTarget)
            diff->refusals << QStringLiteral("%1: a new or changed link").arg(path);
        return;
    case BundleNode::Folder:
        if (existed && old->kind != BundleNode::Folder)
            diff->refusals << QStringLiteral("%1: a file or link becomes a folder").arg(path);
        return;
    case BundleNode::Other:
        diff->refusals << QStringLiteral("%1: neither a file, a link nor a folder").arg(path);
        return;
    }
}

} // namespace

BundleDiff diffBundles(const BundleTree &oldTree, const BundleTree &newTree)
{
    BundleDiff diff;
    for (auto it = newTree.constBegin(); it != newTree.constEnd(); ++it)
        diffNewPath(it.key(), it.value(), oldTree, &diff);
    for (auto it = oldTree.constBegin(); it != oldTree.constEnd(); ++it) {
        if (newTree.contains(it.key()))
            continue;
        if (it->kind != BundleNode::Folder)
            diff.changes.append({Erase, it.key(), it.value()});
        else
            diff.notes << QStringLiteral("%1: a removed folder stays behind, emptied").arg(it.key());
    }
    for (auto it = newTree.constBegin(); it != newTree.constEnd(); ++it) {
        if (it->kind == BundleNode::Folder && !oldTree.contains(it.key()) && !hasFileBelow(newTree, it.key()))
            diff.notes << QStringLiteral("%1: a new empty folder is not created").arg(it.key());
    }
    std::sort(diff.changes.begin(), diff.changes.end(),
              [](const FileChange &a, const FileChange &b) { return a.path < b.path; });
    return diff;
}

} // namespace VumoRelease
