#pragma once

#include "bundle_diff.h"

#include <QJsonArray>
#include <QString>

namespace VumoRelease {

// Writes the incremental zip of diff's changes, taking their content from newRoot, and returns its file
// list. Each erased path gets an empty placeholder member, since only a member in the archive makes the
// installer carry out an entry. False with error set when the archive cannot be written.
bool writeIncrementPackage(const QString &newRoot, const BundleDiff &diff, const QString &zipPath,
                           QJsonArray *fileList, QString *error);

} // namespace VumoRelease
