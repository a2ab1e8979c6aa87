#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

namespace VumoRelease {

// One path of a bundle as an update must reproduce it. Links are never followed.
struct BundleNode {
    enum Kind { File, Link, Folder, Other };
    Kind kind = Other;
    unsigned mode = 0;       // permission bits
    QByteArray md5;          // upper-case hex, files only
    qint64 size = 0;         // files only
    QString linkTarget;      // links only
};

// Every path below root, relative and "/"-separated; false with error set when root cannot be read.
using BundleTree = QMap<QString, BundleNode>;
bool readBundleTree(const QString &root, BundleTree *tree, QString *error);

// The upper-case hex MD5 of a file; empty when it cannot be read.
QByteArray fileMd5(const QString &path);

} // namespace VumoRelease
