#pragma once

#include <QMap>
#include <QString>

// Everything below a folder as it matters to a user: for each path its kind, mode and content (digest)
// or link target. Two snapshots are equal exactly when the trees are byte for byte the same.
using TreeSnapshot = QMap<QString, QString>;

TreeSnapshot snapshotTree(const QString &root);

// The differing paths, for a readable failure.
QString describeDifference(const TreeSnapshot &actual, const TreeSnapshot &expected);
