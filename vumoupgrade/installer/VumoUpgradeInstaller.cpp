#include "installer/VumoUpgradeInstaller.h"
#include "installer/VumoUpgradeInstaller_p.h"

#include "VumoLog.h"
#include "installer/VumoProcessKiller.h"
#include "installer/VumoUpgradePrograms.h"
#include "VumoAppName.h"

#include <vumo_upgrade/VumoOwnThread.h>

VumoUpgradeInstaller::VumoUpgradeInstaller(QObject *parent)
    : QObject(parent), d(new VumoUpgradeInstallerPrivate(this))
{
    // Lets installFinished cross threads whatever way a receiver connects to it.
    qRegisterMetaType<VumoUpgradeInstaller::InstallCode>("VumoUpgradeInstaller::InstallCode");
}

VumoUpgradeInstaller::~VumoUpgradeInstaller() = default;

void VumoUpgradeInstaller::rollback() {}

void VumoUpgradeInstaller::setRequest(const VumoInstallRequest &request)
{
    setCaller(request.caller);
    setInstalledApplicationDirPath(request.installedAppDirPath);
    setPkgMd5(request.packageMd5);
    setPkgFileName(request.packageFileName);
    setAnswerProof(request.answerProof);
    setProcessesShouldKill(request.processesShouldKill);
}

void VumoUpgradeInstaller::setPackagePath(const QString &path)
{
    VUMO_LOG(VumoLogModule::Installer, "path:%s", VUMO_UTF8(path));
    d->packagePath = path;
}

QString VumoUpgradeInstaller::packagePath() const { return d->packagePath; }

void VumoUpgradeInstaller::setCaller(QString caller)
{
    VUMO_LOG(VumoLogModule::Installer, "caller:%s", VUMO_UTF8(caller));
    d->request.caller = caller;
}

QString VumoUpgradeInstaller::caller() const { return d->request.caller; }

void VumoUpgradeInstaller::setPkgMd5(const QString &md5)
{
    VUMO_LOG(VumoLogModule::Installer, "md5:%s", VUMO_UTF8(md5));
    d->request.packageMd5 = md5;
}

QString VumoUpgradeInstaller::packageMd5() const { return d->request.packageMd5; }

void VumoUpgradeInstaller::setPkgFileName(const QString &name)
{
    VUMO_LOG(VumoLogModule::Installer, "name:%s", VUMO_UTF8(name));
    d->request.packageFileName = name;
}

QString VumoUpgradeInstaller::packageFileName() const { return d->request.packageFileName; }

void VumoUpgradeInstaller::setAnswerProof(const VumoAnswerProof &proof) { d->request.answerProof = proof; }

VumoAnswerProof VumoUpgradeInstaller::answerProof() const { return d->request.answerProof; }

void VumoUpgradeInstaller::setInstalledApplicationDirPath(const QString &path)
{
    VUMO_LOG(VumoLogModule::Installer, "path:%s", VUMO_UTF8(path));
    d->request.installedAppDirPath = path;
}

QString VumoUpgradeInstaller::installedApplicationDirPath() const { return d->request.installedAppDirPath; }

void VumoUpgradeInstaller::setProcessesShouldKill(const QStringList &names)
{
    VUMO_LOG(VumoLogModule::Installer, "process:%s", VUMO_UTF8(names.join(QLatin1Char(','))));
    d->request.processesShouldKill = names;
}

void VumoUpgradeInstaller::killProcessShouldBeKilled()
{
    for (const QString &name : qAsConst(d->request.processesShouldKill))
        killProcess(name);
}

void VumoUpgradeInstaller::killProcessShouldBeKilledThen(std::function<void()> done)
{
    VumoProcessKiller::killThen(this, d->request.processesShouldKill, std::move(done));
}

void VumoUpgradeInstaller::setErrorProcessesShouldKill(const QString &processes)
{
    VUMO_LOG(VumoLogModule::Installer, "error process:%s", VUMO_UTF8(processes));
    d->errorProcesses = processes;
}

// Error processes are named by Windows process ids, so none of them can run here and nothing is killed.
void VumoUpgradeInstaller::killErrorProcessesShouldKill()
{
    VUMO_LOG(VumoLogModule::Installer, "entry");
    isProcessRunningByWinPID(d->errorProcesses);
}

void VumoUpgradeInstaller::done() { d->isDone = true; }

bool VumoUpgradeInstaller::isDone() const { return d->isDone; }

void VumoUpgradeInstaller::activeAbort(bool active)
{
    VUMO_ASSERT_OWN_THREAD(this);
    d->abortRequested = active;
}

bool VumoUpgradeInstaller::isAbortActived() const { return d->abortRequested; }

bool VumoUpgradeInstaller::runAppProcess()
{
    VUMO_LOG(VumoLogModule::Installer, "entry");
    const QString path = QStringLiteral("%1/Contents/MacOS/%2").arg(d->request.installedAppDirPath, kVumoAppName);
    const int result = executeForExitCode(VumoUpgradePrograms::open(), {QStringLiteral("-a"), path});
    VUMO_LOG(VumoLogModule::Installer, "result:%d, success:%s (only exit code 0 is success)", result,
             vumoBoolText(result == 0));
    return result == 0;
}
