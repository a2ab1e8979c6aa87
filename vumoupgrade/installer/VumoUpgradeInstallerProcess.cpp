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

// Forks, execs program in the child and waits for it, logging under the caller's signature. False
// when fork failed; status is the wait status, or -1 when waiting failed.
bool forkExecAndWait(const char *signature, const QString &program, const QStringList &args, int *status)
{
    const QByteArray failureLine = QByteArray("[") + VumoLogModule::Installer + "][" + signature + "] execv error\n";
    const VumoChildExec child(program, args, failureLine);
    const pid_t pid = fork();
    if (pid < 0) {
        VUMO_LOG_AS(VumoLogModule::Installer, signature, "fork error");
        return false;
    }
    if (pid == 0)
        child.execInChild();

    VUMO_LOG_AS(VumoLogModule::Installer, signature, "wait for finish..., pid:%d", int(pid));
    pid_t waited;
    do {
        waited = waitpid(pid, status, 0);
    } while (waited < 0 && errno == EINTR);
    VUMO_LOG_AS(VumoLogModule::Installer, signature, "Wait result is %d\n", int(waited));
    if (waited < 0)
        *status = -1;
    return true;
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

    if (!VumoUpgradePrograms::forksPrograms(version)) {
        const int result = QProcess::execute(program, args);
        VUMO_LOG(VumoLogModule::Installer, "result %d", result);
        return result;
    }
    int status = 0;
    return forkExecAndWait(__PRETTY_FUNCTION__, program, args, &status) ? ProgramForkedAndEnded : ProgramFailed;
}

int VumoUpgradeInstaller::executeForExitCode(const QString &program, const QStringList &args)
{
    VUMO_LOG(VumoLogModule::Installer, "program name:%s, arguments:%s", VUMO_UTF8(program),
             VUMO_UTF8(args.join(QLatin1Char(' '))));
    int result;
    if (VumoUpgradePrograms::forksPrograms()) {
        int status = -1;
        // The child ends with 127 when execv failed, as a shell reports a program it cannot run.
        if (!forkExecAndWait(__PRETTY_FUNCTION__, program, args, &status) || status < 0 || !WIFEXITED(status))
            result = ProgramFailed;
        else
            result = WEXITSTATUS(status) == 127 ? ProgramCannotStart : WEXITSTATUS(status);
    } else {
        result = QProcess::execute(program, args);
    }
    VUMO_LOG(VumoLogModule::Installer, "exit code:%d, success:%s (only exit code 0 is success)", result,
             vumoBoolText(result == 0));
    return result;
}

void VumoUpgradeInstaller::killProcess(const QString &name)
{
    if (name.isEmpty())
        return;
    VUMO_LOG(VumoLogModule::Installer, "name:%s", VUMO_UTF8(name));
    const QString killall = VumoUpgradePrograms::killall();
    const int code = VumoUpgradePrograms::elevatesThroughPrompt()
        ? executeAsAdminByAppleScript(killall, killArguments(name))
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
