#pragma once

#include <QString>

namespace VumoRelease {

struct FullPackageRequest {
    QString bundle;      // the new bundle folder
    QString appName;     // the bundle is unpacked as <appName>.app
    unsigned version = 0;
    QString outFolder;
};

// Writes <appName>_<version>.tar.gz into the out folder; returns its file name, or empty with error set.
QString writeTarball(const FullPackageRequest &request, QString *error);

// Writes a Debian package that installs the bundle where the project's own package puts it
// (/usr/lib/<appName>/<appName>.app), where dpkg-deb exists; returns its file
// name, or empty (error set only when dpkg-deb exists and failed).
QString writeDebianPackage(const FullPackageRequest &request, QString *error);

} // namespace VumoRelease
