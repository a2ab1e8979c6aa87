#include "UpgradeLauncher.h"

#include "InstallRecovery.h"
#include "StagingCopy.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QString percentEncoded(const QString &value) { return QString::fromLatin1(value.toUtf8().toPercentEncoding()); }

// The session's runtime folder only as the base-directory rules describe it: a folder (not a link) of
// this user with mode 0700. Anything else named there (/tmp, another user's folder) would let another
// local user plant or block the package folder.
bool isPrivateRuntimeFolder(const QString &path)
{
    struct stat status {};
    return !path.isEmpty() && lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISDIR(status.st_mode)
        && status.st_uid == geteuid() && (status.st_mode & 07777) == 0700;
}

// Never the shared /tmp; the user's cache is the fallback where there is no private runtime folder.
QString perUserTempPath()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (isPrivateRuntimeFolder(runtime))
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

QString UpgradeLauncher::packageManager() const
{
    QFile marker(contents + QStringLiteral("/Resources/package-manager"));
    if (!marker.open(QIODevice::ReadOnly))
        return QString();
    const QString name = QString::fromUtf8(marker.readLine(64)).trimmed();
    return name.isEmpty() ? QStringLiteral("the package manager") : name;
}

bool UpgradeLauncher::launch(const QString &responseJson) const
{
    // The package manager owns every file of such a bundle; the updater would fight it, and as a
    // user it could not write there anyway.
    const QString manager = packageManager();
    if (!manager.isEmpty()) {
        qWarning().noquote() << QStringLiteral("TamoVideoConference: this installation is updated by %1; "
                                               "the updater is not started").arg(manager);
        return false;
    }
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
