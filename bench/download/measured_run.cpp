#include "measured_run.h"

#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <stdexcept>
#include <sys/wait.h>
#include <time.h>

#include "vumo_test/child_process.h"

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
    vumo::test::ChildSpec spec{QFile::encodeName(program).toStdString()};
    for (const QString &argument : arguments)
        spec.args.push_back(argument.toLocal8Bit().toStdString());

    MeasuredRun run;
    QElapsedTimer timer;
    timer.start();
    vumo::test::ChildProcess child;
    try {
        child = vumo::test::ChildProcess::spawn(spec);
    } catch (const std::runtime_error &) {
        return run;
    }
    // The high-water mark only rises, so polling it every 2 ms misses at most the last moments.
    const struct timespec pollInterval {0, 2'000'000};
    for (;;) {
        const long peak = highWaterKib(child.pid());
        if (const std::optional<int> status = child.exitStatus()) {
            run.seconds = timer.nsecsElapsed() / 1e9;
            run.succeeded = WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
            return run;
        }
        run.peakKib = std::max(run.peakKib, peak);
        nanosleep(&pollInterval, nullptr);
    }
}
