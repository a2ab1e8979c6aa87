#pragma once

#include <QString>

// The benchmark's material: an installed bundle of count files, a package that upgrades every one of
// them (deflated, so unpacking costs what it costs in a real package), and its file list.
struct PackageTree {
    QString installed;  // the installed bundle
    QString staging;    // the bundle the installer runs from (its backup)
    QString package;    // master copy of the archive; each run gets a fresh link to it
    QString fileList;   // JSON file list
    QString md5;
};

bool makePackageTree(const QString &root, int count, qint64 fileSize, PackageTree *tree);
