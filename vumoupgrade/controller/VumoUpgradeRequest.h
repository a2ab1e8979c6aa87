#pragma once

#include <QString>
#include <QStringList>

// What the client asks of one run, read once from its command line and handed on whole: the entry
// keeps it, the controller gets it through setRequest, the installer the part it needs.
struct VumoUpgradeRequest {
    QString caller;                  // -app_name
    QString sdkVersion;              // -sdk_version, only logged
    QString engineVersion;           // -engine_version, only logged
    QString installedAppDirPath;     // -app_dir_path
    QString officialWebsite;         // -offcial_website, else the built-in site
    QString responseJson;            // -response_json, decoded: the client's own answer, if any
    QStringList processesShouldKill; // -process_should_kill, decoded and split at ","
    QString standardTempPath;        // -stand_temp_path, decoded
    QString standardAppDataPath;     // -stand_app_data_path, decoded: the per-user folders hang off it

    // The page offered with a message that ends the run.
    QString downloadPage() const { return officialWebsite + QStringLiteral("/download"); }
};
