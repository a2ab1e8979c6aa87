#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include "installer/VumoUpgradeInstaller.h"

// What the tests of the installer share: the recording stand-in's records, the data-center log file,
// and environment overrides that undo themselves.
namespace InstallerTest {

QString recorderPath();

// Writes content to path, making its folders; a failure fails the calling test.
void writeFile(const QString &path, const QByteArray &content);
// The file's bytes, empty when it cannot be read.
QByteArray readFile(const QString &path);

// A second local user (uid 65534) who renames replacement over folder/name as soon as the installer has
// read that file and closed it. Becoming another user needs root: start() is false without it.
class PackageSwapper
{
public:
    ~PackageSwapper();
    bool start(const QString &folder, const QString &name, const QString &replacement);
    // Whether the swap happened; ends the swapper when it is still waiting.
    bool finish();

private:
    QProcess *process = nullptr;
};

// Only the concrete installers know how to install; the base's own members are what such tests drive.
class PlainInstaller : public VumoUpgradeInstaller
{
public:
    void install(const QString &, QVector<Vumo::Upgrade::VumoOnlineVersionInfo>) override {}
    void abort() override {}
    bool canCancel() const override { return true; }
};

// Records written by the recording stand-in, one argument vector each.
class RecordFile
{
public:
    explicit RecordFile(const QString &path) : filePath(path) {}
    QString path() const { return filePath; }
    bool exists() const;
    QList<QStringList> records() const;
    // Polls until at least count records are complete (generous: the runner starts in the background).
    bool waitForRecords(int count) const;

private:
    QString filePath;
};

// The log lines that reach the data-center library, read back from its file.
class LogFile
{
public:
    // Points the library's log at a private folder on first use.
    static LogFile &instance();
    qint64 mark() const;
    QString textSince(qint64 mark) const;
    // Logs a unique marker line and returns the messages logged since mark, up to that marker, without
    // their time stamps and levels.
    QStringList messagesUntilMarker(qint64 mark) const;

private:
    LogFile();
    QString filePath;
};

// Log line of the installer base: "[Upgrade Installer][<signature>] <text>".
QString installerLine(const char *signature, const QString &text);

class ScopedEnv
{
public:
    ScopedEnv(const char *name, const QByteArray &value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    QByteArray name;
    QByteArray previous;
    bool wasSet;
};

// Sends this process's stderr (and so that of its children) to a file while it lives.
class StderrCapture
{
public:
    StderrCapture();
    ~StderrCapture();
    StderrCapture(const StderrCapture &) = delete;
    StderrCapture &operator=(const StderrCapture &) = delete;
    QByteArray text() const;

private:
    QString filePath;
    int savedFd;
};

} // namespace InstallerTest
