#include "UpgradeLauncher.h"

#include "InstallRecovery.h"
#include "StagingCopy.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {

QString percentEncoded(const QString &value) { return QString::fromLatin1(value.toUtf8().toPercentEncoding()); }

// Never the shared /tmp: another local user could plant the package folder there. The session's
// runtime folder is private to the user; the user's cache is the fallback where there is none.
QString perUserTempPath()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return runtime;
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
}

} // namespace

UpgradeLauncher::UpgradeLauncher(const QString &bundleContents) : contents(bundleContents) {}

QString UpgradeLauncher::updaterPath(const QString &bundleRoot)
{
    return bundleRoot + QStringLiteral("/Contents/Upgrade/TamoVideoConferenceUpgrade");
}

QStringList UpgradeLauncher::arguments(const QString &responseJson) const
{
    const QString bundle = QFileInfo(contents).absolutePath();
    QStringList args{
        QStringLiteral("-app_name=TamoVideoConference"),
        QStringLiteral("-sdk_version=6.28.0"),
        QStringLiteral("-engine_version=6.28.0.35963"),
        QStringLiteral("-app_dir_path=") + bundle,
        QStringLiteral("-process_should_kill=") + percentEncoded(QStringLiteral("VumoRecord,VumoErrorReport")),
        QStringLiteral("-stand_app_data_path=") +
            percentEncoded(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)),
        QStringLiteral("-stand_temp_path=") +
            percentEncoded(perUserTempPath()),
    };
    if (!responseJson.isEmpty())
        args << QStringLiteral("-response_json=") + percentEncoded(responseJson);
    return args;
}

bool UpgradeLauncher::launch(const QString &responseJson) const
{
    const QString bundle = QFileInfo(contents).absolutePath();
    const QString staging = StagingCopy::stagingBundlePath(QFileInfo(bundle).fileName());
    // While a journal is unresolved the staging copy is the only old bundle left: it is used as it is,
    // and the updater restores from it at its start.
    const bool unresolved = QFileInfo::exists(
        InstallRecovery::journalPath(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)));
    if (!unresolved && !StagingCopy::refresh(bundle, staging))
        return false;
    return QProcess::startDetached(updaterPath(staging), arguments(responseJson));
}
