#pragma once

#include "installer/VumoInstallRequest.h"

#include <functional>

#include <vumo_upgrade/VumoOnlineVersionInfo.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QVector>

class VumoUpgradeInstallerPrivate;

// Base of the package installers: the facts handed over before an install, the abort request, the
// result signals, and the process and file utilities the installers and the controller share.
class VumoUpgradeInstaller : public QObject
{
    Q_OBJECT
public:
    enum InstallCode {
        InstallSucceeded = 300,
        InstallAborted = 301,
        RollbackFailed = 302,
        RollbackSucceeded = 303,
        BackupAppFailed = 304,
        MakeTempDirFailed = 400,
        HashCompareFailed = 401,
        PackageNotExist = 402,
        DiskSizeNotEnough = 403,
        DecompressFailed = 404,
        DetachProcessFailed = 500,
        ChmodAppFailed = 501,
        ChmodUpgradeAppFailed = 502,
        RunAppProcessFailed = 503,
    };
    Q_ENUM(InstallCode)

    // The second argument of installFinished, read with the code; elsewhere it is a program's exit code
    // (DetachProcessFailed) or minus the index of a bundle program (ChmodAppFailed).
    enum SubCode {
        NoSubCode = -1,          // the code says it all
        SubCodeSucceeded = 0,    // with InstallSucceeded and RollbackSucceeded
        DecompressDiskFull = -1, // DecompressFailed: the disk filled up
        DecompressDamaged = -2,  // DecompressFailed: anything else
        UnopenablePackage = -3,  // DetachProcessFailed: the desktop has no opener for the package kind
    };

    // What processExecute and executeForExitCode answer instead of an exit code; QProcess::execute's own
    // -1 and -2.
    enum ProgramResult {
        ProgramFailed = -1,       // it crashed, or fork failed
        ProgramCannotStart = -2,  // no such program, or not runnable
        ProgramForkedAndEnded = 1 // processExecute on a system that forks: the exit code is not read
    };

    explicit VumoUpgradeInstaller(QObject *parent = nullptr);
    ~VumoUpgradeInstaller() override;

    virtual void install(const QString &packagePath, QVector<Vumo::Upgrade::VumoOnlineVersionInfo> versions) = 0;
    virtual void abort() = 0;
    virtual bool canCancel() const = 0;
    virtual void rollback();

    // The whole hand-over in one call, through the setters below in the order the log has always shown.
    void setRequest(const VumoInstallRequest &request);

    void setPackagePath(const QString &path);
    QString packagePath() const;
    void setCaller(QString caller);
    QString caller() const;
    void setPkgMd5(const QString &md5);
    QString packageMd5() const;
    void setPkgFileName(const QString &name);
    QString packageFileName() const;
    // The answer's signature and the package's SHA-256, checked where the package MD5 is.
    void setAnswerProof(const VumoAnswerProof &proof);
    VumoAnswerProof answerProof() const;
    void setInstalledApplicationDirPath(const QString &path);
    QString installedApplicationDirPath() const;

    void setProcessesShouldKill(const QStringList &names);
    void killProcessShouldBeKilled();
    // The same off the GUI thread; done runs on this object's thread afterwards, unless it is gone.
    void killProcessShouldBeKilledThen(std::function<void()> done);
    void setErrorProcessesShouldKill(const QString &processes);
    void killErrorProcessesShouldKill();

    void done();
    bool isDone() const;
    void activeAbort(bool active);
    bool isAbortActived() const;

    // Starts the installed application again; true only when its opening program exited with 0.
    bool runAppProcess();

    // Makes target an exact copy of the backup bundle, logging under module: up to five tries, each
    // copying into a new folder beside target that replaces it in one rename only when complete, so a
    // failed try leaves target as it was. Refuses, touching nothing, when the backup is missing or
    // either folder holds the other. Safe on worker threads.
    bool restoreWholeBundle(const char *module, const QString &backup, const QString &target);

    // Starts program with args as administrator in the background; the status of system().
    static int executeAsAdminByAppleScript(const QString &program, const QStringList &args);
    // Runs program (a path) with args and waits. Forked (VumoUpgradePrograms::forksPrograms): 1 once the
    // child ended, -1 when fork failed. Otherwise the exit code, -2 when the program cannot start, -1
    // when it crashed.
    static int processExecute(const QString &program, const QStringList &args);
    // Runs program (a path) with args and waits, forked or not: its exit code, -2 when it cannot start,
    // -1 when it crashed. Only 0 means it did its work.
    static int executeForExitCode(const QString &program, const QStringList &args);
    static void killProcess(const QString &name);
    static bool isProcessRunning(const QString &name);
    static bool isProcessRunningByWinPID(const QString &pid);
    // Copies files (never overwriting) and folders; names filter files at every depth. Links are copied
    // as links, never followed.
    static bool copyFolder(const QString &from, const QString &to, const QStringList &names, bool namesAreExcluded,
                           bool continueOnError);
    // The raw digest of the whole file; empty when it cannot be opened or read.
    static QByteArray getFileChecksum(const QString &path, QCryptographicHash::Algorithm algorithm);
    // The same for the file open as fd, read from its start whatever its offset.
    static QByteArray getFileChecksum(int fd, QCryptographicHash::Algorithm algorithm);

signals:
    void installBegin();
    void installFinished(VumoUpgradeInstaller::InstallCode code, int subCode);

private:
    QSharedPointer<VumoUpgradeInstallerPrivate> d;
};
