#include "measured_run.h"

#include <QElapsedTimer>
#include <QFile>

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <vector>

extern char **environ;

namespace {

// VmHWM of a running process in KiB, 0 once it is gone. Read from /proc rather than taken from
// wait4: exec hands the spawning process's own high-water mark down to the child's ru_maxrss.
long highWaterKib(pid_t pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').front().toLong();
    }
    return 0;
}

} // namespace

MeasuredRun runMeasured(const QString &program, const QStringList &arguments)
{
    std::vector<QByteArray> storage{QFile::encodeName(program)};
    for (const QString &argument : arguments)
        storage.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &item : storage)
        argv.push_back(item.data());
    argv.push_back(nullptr);

    MeasuredRun run;
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return run;
    // The high-water mark only rises, so polling it every 2 ms misses at most the last moments.
    const struct timespec pollInterval {0, 2'000'000};
    int status = 0;
    for (;;) {
        const long peak = highWaterKib(pid);
        const pid_t waited = waitpid(pid, &status, WNOHANG);
        if (waited == pid)
            break;
        if (waited < 0 && errno != EINTR)
            return run;
        run.peakKib = std::max(run.peakKib, peak);
        nanosleep(&pollInterval, nullptr);
    }
    run.seconds = timer.nsecsElapsed() / 1e9;
    run.succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}
