#include "updater_run.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QThread>

UpdaterRun::UpdaterRun() : env(QProcessEnvironment::systemEnvironment())
{
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("en_US.UTF-8"));
    env.remove(QStringLiteral("LC_ALL"));
    env.remove(QStringLiteral("LC_MESSAGES"));
    env.remove(QStringLiteral("LANGUAGE"));
    // The run may get as far as closing the client: nothing is killed or opened for real.
    env.insert(QStringLiteral("VUMO_UPGRADE_KILLALL"), QStringLiteral("/bin/true"));
    env.insert(QStringLiteral("VUMO_UPGRADE_OPEN"), QStringLiteral("/bin/true"));
    env.insert(QStringLiteral("VUMO_UPGRADE_OS_VERSION"), QStringLiteral("10.14"));
    QDir().mkpath(appDataPath());
    QDir().mkpath(tempPath());
}

UpdaterRun::~UpdaterRun()
{
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(10000);
    }
}

QString UpdaterRun::appDataPath() const { return root.path() + QStringLiteral("/data/AppData"); }
QString UpdaterRun::appFolder() const { return root.path() + QStringLiteral("/data/TamoVideoConference"); }
QString UpdaterRun::tempPath() const { return root.path() + QStringLiteral("/temp"); }
QString UpdaterRun::logFile() const { return appFolder() + QStringLiteral("/logs/upgrade/vumo_appdc.log"); }

QStringList UpdaterRun::baseArguments() const
{
    return {QStringLiteral("-stand_app_data_path=") + appDataPath(),
            QStringLiteral("-stand_temp_path=") + tempPath()};
}

void UpdaterRun::useAppDCVariant(const QString &variant)
{
    env.insert(QStringLiteral("LD_LIBRARY_PATH"), QStringLiteral(VUMO_APPDC_VARIANTS_DIR "/") + variant);
}

void UpdaterRun::script(const QStringList &entries)
{
    for (const QString &entry : entries)
        env.insert(QStringLiteral("VUMO_APPDC_SCRIPT_") + entry.section(QLatin1Char('='), 0, 0),
                   entry.section(QLatin1Char('='), 1));
}

void UpdaterRun::writeLanguageSetting(int language)
{
    const QString file = appFolder() + QStringLiteral("/.settings/TamoVideoConference/TamoVideoConference.ini");
    QSettings settings(file, QSettings::IniFormat);
    settings.setValue(QStringLiteral("accessibility/language"), language);
}

void UpdaterRun::start(const QStringList &extraArguments)
{
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(VUMO_UPDATER_PATH), baseArguments() + extraArguments);
    process.waitForStarted(30000);
}

bool UpdaterRun::waitForLogLine(const QString &line, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        const bool exited = process.state() == QProcess::NotRunning;
        if (logLines().contains(line))
            return true;
        if (exited)
            return false;
        QThread::msleep(20);
    }
    return false;
}

bool UpdaterRun::waitForExit(int timeoutMs) { return process.waitForFinished(timeoutMs); }

QStringList UpdaterRun::logLines() const
{
    QFile file(logFile());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    static const QRegularExpression prefix(QStringLiteral("^\\S+ \\S+ \\S+ "));
    QStringList lines;
    for (const QByteArray &raw : file.readAll().split('\n')) {
        if (!raw.isEmpty())
            lines << QString::fromUtf8(raw).remove(prefix);
    }
    return lines;
}
