#include "installer/VumoUpgradeInstaller.h"

#include "VumoLog.h"
#include "installer/VumoAdminCommand.h"
#include "installer/VumoChildExec.h"
#include "installer/VumoUpgradePrograms.h"
#ifdef Q_OS_MACOS
#include "wordings/VumoWordings.h"
#endif

#include <QProcess>

#include <cerrno>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The psmisc killall reads a name that begins with "-" as options ("-uroot" kills every process of
// root), so the names follow an end-of-options marker.
QStringList killArguments(const QString &name)
{
#ifdef Q_OS_MACOS
    return {QStringLiteral("-9"), name};
#else
    return {QStringLiteral("-9"), QStringLiteral("--"), name};
#endif
}

} // namespace

int VumoUpgradeInstaller::executeAsAdminByAppleScript(const QString &program, const QStringList &args)
{
#ifdef Q_OS_MACOS
    const QString commandLine = VumoAdminCommand::appleScriptCommandLine(
        VumoUpgradePrograms::adminRunner(), program, args, VumoWordings::m_title_app_upgrade_request_privileges);
#else
    const QString commandLine = VumoAdminCommand::shellCommandLine(VumoUpgradePrograms::adminRunner(), program, args);
#endif
    const QByteArray script = commandLine.toUtf8();
    const int code = std::system(script.constData());
    VUMO_LOG(VumoLogModule::Installer, "system call, script:%s, code:%d", script.constData(), code);
    return code;
}

int VumoUpgradeInstaller::processExecute(const QString &program, const QStringList &args)
{
    const QString version = VumoUpgradePrograms::osVersion();
    VUMO_LOG(VumoLogModule::Installer, "program name:%s, arguments:%s, mac version:%s", VUMO_UTF8(program),
             VUMO_UTF8(args.join(QLatin1Char(' '))), VUMO_UTF8(version));

    if (!VumoUpgradePrograms::isNewerThan1014(version)) {
        const int result = QProcess::execute(program, args);
        VUMO_LOG(VumoLogModule::Installer, "result %d", result);
        return result;
    }

    const QByteArray failureLine =
        QByteArray("[") + VumoLogModule::Installer + "][" + __PRETTY_FUNCTION__ + "] execv error\n";
    const VumoChildExec child(program, args, failureLine);
    const pid_t pid = fork();
    if (pid < 0) {
        VUMO_LOG(VumoLogModule::Installer, "fork error");
        return -1;
    }
    if (pid == 0)
        child.execInChild();

    VUMO_LOG(VumoLogModule::Installer, "wait for finish..., pid:%d", int(pid));
    int status = 0;
    pid_t waited;
    do {
        waited = waitpid(pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    VUMO_LOG(VumoLogModule::Installer, "Wait result is %d\n", int(waited));
    return 1;
}

void VumoUpgradeInstaller::killProcess(const QString &name)
{
    if (name.isEmpty())
        return;
    VUMO_LOG(VumoLogModule::Installer, "name:%s", VUMO_UTF8(name));
    const QString killall = VumoUpgradePrograms::killall();
    const int code = VumoUpgradePrograms::isNewerThan1014() ? executeAsAdminByAppleScript(killall, killArguments(name))
                                                            : processExecute(killall, killArguments(name));
    VUMO_LOG(VumoLogModule::Installer, "return code:%d", code);
}

bool VumoUpgradeInstaller::isProcessRunning(const QString &name)
{
    if (name.isEmpty())
        return false;
    VUMO_LOG(VumoLogModule::Installer, "name:%s", VUMO_UTF8(name));
    return false;
}

bool VumoUpgradeInstaller::isProcessRunningByWinPID(const QString &pid)
{
    Q_UNUSED(pid);
    VUMO_LOG(VumoLogModule::Installer, "entry");
    return false;
}
