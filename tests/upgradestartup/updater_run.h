#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

// One run of the real updater program in a private per-user folder, with its log read back from the
// data-center library's log file.
class UpdaterRun
{
public:
    UpdaterRun();
    ~UpdaterRun();

    QString appDataPath() const;   // what the client passes as stand_app_data_path
    QString appFolder() const;     // the updater's per-user folder derived from it
    QString tempPath() const;
    QString logFile() const;
    QStringList baseArguments() const;

    QProcessEnvironment &environment() { return env; }
    void useAppDCVariant(const QString &variant);
    // NAME=value entries for the scripted library's VUMO_APPDC_SCRIPT_<NAME> settings.
    void script(const QStringList &entries);
    void writeLanguageSetting(int language);

    void start(const QStringList &extraArguments);
    bool waitForLogLine(const QString &line, int timeoutMs = 60000);
    bool waitForExit(int timeoutMs = 60000);
    int exitCode() const { return process.exitCode(); }
    bool crashed() const { return process.exitStatus() == QProcess::CrashExit; }
    qint64 processId() const { return process.processId(); }
    QByteArray standardError() { return process.readAllStandardError(); }

    // Log lines without the library's time stamp and level.
    QStringList logLines() const;

private:
    QTemporaryDir root;
    QProcessEnvironment env;
    QProcess process;
};
