#pragma once

#include "bundle_tree.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace VumoRelease {

// The file list's operations.
enum Operation { Append = 1, Erase = 2, Upgrade = 4 };

struct FileChange {
    Operation operation;
    QString path;      // relative to the bundle root, "/"-separated
    BundleNode node;   // the new file; for an erase, the old path
};

struct BundleDiff {
    QVector<FileChange> changes;  // in path order
    QStringList refusals;         // changes an incremental package cannot carry
    QStringList notes;            // differences the package leaves as they are
};

// What turns the old bundle into the new one, file by file.
BundleDiff diffBundles(const BundleTree &oldTree, const BundleTree &newTree);

} // namespace VumoRelease
