#include "installer/VumoChildExec.h"

#include <unistd.h>

#include "vumo_posix/write_all.h"

VumoChildExec::VumoChildExec(const QString &program, const QStringList &args, const QByteArray &failureLine)
    : failureLine(failureLine)
{
    words << program.toUtf8();
    for (const QString &arg : args)
        words << arg.toUtf8();
    argv.reserve(size_t(words.size()) + 1);
    for (QByteArray &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
}

void VumoChildExec::execInChild() const noexcept
{
    execv(argv.front(), argv.data());
    vumo::posix::writeAll(STDERR_FILENO, failureLine.constData(), size_t(failureLine.size()));
    _exit(127);
}
